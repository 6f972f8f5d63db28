#include "SmsLibraryWindows.h"

#include "TFEditSMSType.h"
#include "TFEditSmsLib.h"
#include "TFManSmsLib.h"
#include "TFSmsImport.h"

#include "app/ui/WindowRegistry.h"

void registerSmsLibraryWindows()
{
    WindowRegistry::add(QStringLiteral("TFManSmsLib"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFManSmsLib(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditSmsLib"), [](QWidget *parent, const QVariantMap &args) {
        return new TFEditSmsLib(args.value(QStringLiteral("smsId")).toLongLong(),
                                args.value(QStringLiteral("classId")).toLongLong(), parent);
    });
    WindowRegistry::add(QStringLiteral("TFEditSMSType"), [](QWidget *parent, const QVariantMap &args) {
        return new TFEditSMSType(args.value(QStringLiteral("classId")).toLongLong(), parent);
    });
    WindowRegistry::add(QStringLiteral("TFSmsImport"), [](QWidget *parent, const QVariantMap &args) {
        return new TFSmsImport(args.value(QStringLiteral("classId")).toLongLong(), parent);
    });
}
