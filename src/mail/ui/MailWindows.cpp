#include "mail/ui/MailWindows.h"

#include "app/ui/WindowRegistry.h"
#include "mail/SmtpClient.h"
#include "mail/ui/TFEmailSetup.h"
#include "mail/ui/TFManEmailAcount.h"
#include "mail/ui/TFSendState.h"

void registerMailWindows()
{
    // The status window, the mail run's start and exit hooks, and the editor's "测试" (the sender's own
    // SMTP dialogue).
    installMailSender();
    WindowRegistry::add(QStringLiteral("TFManEmailAcount"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManEmailAcount(parent); });
    // args: "id" of the account to edit; none for a new account
    WindowRegistry::add(QStringLiteral("TFEmailSetup"), [](QWidget *parent, const QVariantMap &args) {
        return new TFEmailSetup(args.value(QStringLiteral("id")).toInt(), parent);
    });
}
