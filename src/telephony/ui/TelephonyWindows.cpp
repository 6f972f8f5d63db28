/*
 * Registers the telephony windows with WindowRegistry under their class names, each as a factory
 * that takes the parent and an argument map. It also plugs the phone-link test and the phonebook
 * download into ShellServices for the main window. registerTelephonyWindows calls the
 * message-library and phonebook registrations too, so one call sets all of them up. testPhoneLink
 * waits for DeviceHub's link attempt in a local event loop.
 */
#include "TelephonyWindows.h"

#include "PhonebookDownloadDialog.h"
#include "SmsLibraryWindows.h"
#include "TFAutoGen.h"
#include "TFComSetup.h"
#include "TFDownPBDLG.h"
#include "TFGroupSend.h"
#include "TFLogQry.h"
#include "TFManPB.h"
#include "TFRecieveSms.h"
#include "TFSendOneSms.h"
#include "TFSmsState.h"
#include "TFTestIncall.h"
#include "TfrmEditPb.h"
#include "app/ShellServices.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "telephony/DeviceHub.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

void registerTelephonyWindows()
{
    // "测试手机连接(&T)" of the main menu.
    ShellServices::instance().openPhoneLink = [] { return testPhoneLink(QApplication::activeWindow()); };
    WindowRegistry::add(QStringLiteral("TFSmsState"), [](QWidget *parent, const QVariantMap &) -> QWidget * {
        // One window for the run: the QPointer turns null if the window is destroyed, and the next
        // request then creates a new one. Later requests get the existing window whatever parent
        // they pass.
        static QPointer<TFSmsState> instance;
        if (!instance)
            instance = new TFSmsState(parent);
        return instance;
    });
    WindowRegistry::add(QStringLiteral("TFComSetup"),
                        [](QWidget *parent, const QVariantMap &) -> QWidget * { return new TFComSetup(parent); });
    WindowRegistry::add(QStringLiteral("TFSendOneSms"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFSendOneSms(args, parent);
    });
    WindowRegistry::add(QStringLiteral("TFAutoGen"),
                        [](QWidget *parent, const QVariantMap &) -> QWidget * { return new TFAutoGen(parent); });
    WindowRegistry::add(QStringLiteral("TFLogQry"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFLogQry(args, parent);
    });
    WindowRegistry::add(QStringLiteral("TFRecieveSms"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFRecieveSms(args, parent);
    });
    WindowRegistry::add(QStringLiteral("TFGroupSend"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFGroupSend(args, parent);
    });
    WindowRegistry::add(QStringLiteral("TFTestIncall"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        // A missing argument becomes an empty string or 0.
        return new TFTestIncall(args.value(QStringLiteral("port")).toString(),
                                args.value(QStringLiteral("rate")).toInt(),
                                args.value(QStringLiteral("kind")).toString(), parent);
    });
    registerSmsLibraryWindows();
    registerPhonebookWindows();
}

void registerPhonebookWindows()
{
    // "手机号码簿(&P)" of the main menu: the main window links the phone, then this reads the phonebook.
    ShellServices::instance().downloadPhoneBook = [](const QString &memory) {
        // The memory name is passed through unchanged to downloadPhonebook.
        return downloadPhonebook(QApplication::activeWindow(), memory);
    };
    WindowRegistry::add(QStringLiteral("TFDownPBDLG"),
                        [](QWidget *parent, const QVariantMap &) -> QWidget * { return new TFDownPBDLG(parent); });
    WindowRegistry::add(QStringLiteral("TFManPB"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TFManPB(args, parent);
    });
    WindowRegistry::add(QStringLiteral("TfrmEditPb"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        return new TfrmEditPb(args, parent);
    });
}

// The nested event loop keeps events flowing until runLinkCom's callback stores the result and
// quits it. The wait cursor is set just for the length of that wait. The callback's context is the
// local QObject, which lives only for this call.
bool testPhoneLink(QWidget *parent)
{
    DeviceHub::LinkResult result;
    QEventLoop loop;
    QObject context;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DeviceHub::instance().runLinkCom(&context, [&](const DeviceHub::LinkResult &r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    QApplication::restoreOverrideCursor();
    // A failure with no warning text shows nothing here.
    if (!result.ok && !result.warning.isEmpty())
        Prompt::warning(result.warning);
    return result.ok;
}
