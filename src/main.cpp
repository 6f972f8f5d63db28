#include "WindowModules.h"
#include "app/ShellQueries.h"
#include "app/SingleInstance.h"
#include "app/ui/MessageBoxPrompt.h"
#include "app/ui/TFLogin.h"
#include "app/ui/TFLogo.h"
#include "app/ui/TFMainFrm.h"
#include "common/AppHome.h"
#include "common/Prompt.h"
#include "data/DataModule.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tangyue-crm"));
    QApplication::setApplicationDisplayName(DataModule::productName());
    QApplication::setApplicationVersion(DataModule::programVersion());
    QApplication::setQuitOnLastWindowClosed(false); // the main window hides to the tray
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    // Dates are always written yyyy-M-d by the program itself: the system's settings are left alone.
    QStringList args = QApplication::arguments();
    const QString home = AppHome::resolve(&args);
    if (!AppHome::setHome(home)) {
        Prompt::error(QStringLiteral("无法建立程序目录：") + home);
        return 1;
    }
    bool install = false;
    for (const QString &a : args.mid(1))
        install = install || a.compare(QStringLiteral("/install"), Qt::CaseInsensitive) == 0 ||
                  a.compare(QStringLiteral("--install"), Qt::CaseInsensitive) == 0;

    SingleInstance instance(AppHome::path());
    if (!instance.acquire()) {
        Prompt::error(QStringLiteral("系统 已经启动！\r\r系统 已经运行！"));
        return 0;
    }
    if (!DataModule::instance().open(AppHome::path()))
        return 1;
    registerAllWindows();
    ShellQueries::noteStart();

    auto *logo = new TFLogo;
    logo->show();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFMainFrm mainForm;
    mainForm.createPersistent(QStringLiteral("TFSendState"));
    TFLogin login(nullptr, install);
    login.setProgram(QCoreApplication::applicationFilePath(), AppHome::path());
    QObject::connect(&login, &TFLogin::loggedIn, &mainForm,
                     [&mainForm](int, const QString &name) { mainForm.setUserName(name); });
    QApplication::restoreOverrideCursor();

    if (login.exec() != QDialog::Accepted) {
        delete logo;
        return 0;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        mainForm.resize(qMin(1280, avail.width()), qMin(800, avail.height()));
        mainForm.move(avail.center() - mainForm.rect().center());
    }
    mainForm.show();
    delete logo;
    mainForm.createPersistent(QStringLiteral("TFMySch"));
    mainForm.createPersistent(QStringLiteral("TFSmsState"));
    QTimer::singleShot(0, &mainForm, &TFMainFrm::checkVersion);

    QObject::connect(&instance, &SingleInstance::raiseRequested, &mainForm, &TFMainFrm::showFromTray);
    QObject::connect(&mainForm, &TFMainFrm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager &) { mainForm.endSession(); });
    return app.exec();
}
