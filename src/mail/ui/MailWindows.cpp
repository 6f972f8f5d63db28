#include "mail/ui/MailWindows.h"

#include "app/ui/WindowRegistry.h"
#include "mail/SmtpClient.h"
#include "mail/ui/TFEmailSetup.h"
#include "mail/ui/TFManEmailAcount.h"

void registerMailWindows()
{
    // The editor's "测试" runs the sender's own SMTP dialogue.
    SmtpClient::installProbeRunner();
    WindowRegistry::add(QStringLiteral("TFManEmailAcount"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManEmailAcount(parent); });
    // args: "id" of the account to edit; none for a new account
    WindowRegistry::add(QStringLiteral("TFEmailSetup"), [](QWidget *parent, const QVariantMap &args) {
        return new TFEmailSetup(args.value(QStringLiteral("id")).toInt(), parent);
    });
}
