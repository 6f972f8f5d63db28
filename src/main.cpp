#include "WindowModules.h"
#include "app/ShellQueries.h"
#include "app/SingleInstance.h"
#include "app/ui/MessageBoxPrompt.h"
#include "app/ui/TFLogin.h"
#include "app/ui/TFLogo.h"
#include "common/AppHome.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "shell/CoreModules.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/TFMainFrm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <QByteArray>
#include <cstdio>

namespace {
// --help and --version are answered on the terminal before any window system is touched, so that they
// work without a display.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

int answerFromCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tangyue-crm"));
    QCoreApplication::setApplicationVersion(DataModule::programVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(DataModule::productName());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("程序目录（数据库、设置和备份所在的目录）。"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("install"), QStringLiteral("安装后第一次启动。")});
    parser.process(app); // prints the help or the version and ends the program
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv))
        return answerFromCommandLine(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tangyue-crm"));
    QApplication::setApplicationDisplayName(DataModule::productName());
    QApplication::setApplicationVersion(DataModule::programVersion());
    QApplication::setQuitOnLastWindowClosed(false); // the main window hides to the tray
    QtTranslations::install(&app);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    // Dates are always written yyyy-M-d by the program itself: the system's settings are left alone.
    QStringList args = QApplication::arguments();
    const QString home = AppHome::resolve(&args);
    if (home.isEmpty()) {
        Prompt::error(QStringLiteral("--home 后面缺少程序目录。"));
        return 1;
    }
    if (!AppHome::setHome(home)) {
        Prompt::error(QStringLiteral("无法建立程序目录：") + home);
        return 1;
    }
    bool install = false;
    for (const QString &a : args.mid(1))
        install = install || a.compare(QStringLiteral("/install"), Qt::CaseInsensitive) == 0 ||
                  a.compare(QStringLiteral("--install"), Qt::CaseInsensitive) == 0;

    // A second copy on the same home asks the first to come to the front and ends at once: a message box
    // of its own would wait for an answer nobody sees behind the first copy's windows.
    SingleInstance instance(AppHome::path());
    if (!instance.acquire()) {
        std::fprintf(stderr, "tangyue-crm already runs on %s: it was asked to come to the front.\n",
                     qPrintable(AppHome::path()));
        return 0;
    }
    if (!DataModule::instance().open(AppHome::path()))
        return 1;
    registerCoreModules();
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

    // Until the main window shows, a second start brings the log-in window forward.
    QObject::connect(&instance, &SingleInstance::raiseRequested, &login, [&login] {
        if (login.isVisible()) {
            login.raise();
            login.activateWindow();
        }
    });
    QObject::connect(&instance, &SingleInstance::raiseRequested, &mainForm, [&mainForm] {
        if (mainForm.getUserName().isEmpty())
            return;
        mainForm.showFromTray();
    });

    if (login.exec() != QDialog::Accepted) {
        delete logo;
        return 0;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mainForm.placeOnScreen(screen->availableGeometry());
    mainForm.show();
    delete logo;
    mainForm.createPersistent(QStringLiteral("TFMySch"));
    mainForm.createPersistent(QStringLiteral("TFSmsState"));
    QTimer::singleShot(0, &mainForm, &TFMainFrm::checkVersion);

    QObject::connect(&mainForm, &TFMainFrm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager &) { mainForm.endSession(); });
    return app.exec();
}
