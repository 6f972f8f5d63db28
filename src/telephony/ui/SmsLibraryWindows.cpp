/*
 * Registers the message library's windows with WindowRegistry by name, each factory reading its
 * ids from the argument map. It also runs the library in choose mode for a composer.
 */
#include "SmsLibraryWindows.h"

#include "TFEditSMSType.h"
#include "TFEditSmsLib.h"
#include "TFManSmsLib.h"
#include "TFSmsImport.h"

#include "app/ui/WindowRegistry.h"

#include <QDialog>

void registerSmsLibraryWindows()
{
    WindowRegistry::add(QStringLiteral("TFManSmsLib"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFManSmsLib(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditSmsLib"), [](QWidget *parent, const QVariantMap &args) {
        // A missing argument gives an invalid QVariant, whose toLongLong() is 0.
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

std::optional<QString> chooseSmsLibraryText(QWidget *composer)
{
    // Yields null when the name is not registered or the window is not a QDialog, and the caller
    // then gets nothing.
    auto *lib = qobject_cast<QDialog *>(
        WindowRegistry::create(QStringLiteral("TFManSmsLib"), {{QStringLiteral("choose"), true}}, composer));
    if (!lib)
        return std::nullopt;
    lib->setWindowModality(Qt::WindowModal);
    std::optional<QString> text;
    // The chosen text is read from the dialog's "chosenText" property before the dialog is
    // deleted. A rejected dialog leaves the optional empty.
    if (lib->exec() == QDialog::Accepted)
        text = lib->property("chosenText").toString();
    delete lib;
    return text;
}
