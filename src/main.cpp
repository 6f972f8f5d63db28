#include "app/ui/HomeInfoWindow.h"
#include "app/ui/MessageBoxPrompt.h"
#include "common/AppHome.h"
#include "data/DataModule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tangyue-crm"));
    QApplication::setApplicationDisplayName(DataModule::productName());
    QApplication::setApplicationVersion(DataModule::programVersion());

    MessageBoxPrompt prompt;
    Prompt::install(&prompt);

    QStringList args = QApplication::arguments();
    const QString home = AppHome::resolve(&args);
    if (!AppHome::setHome(home)) {
        Prompt::error(QStringLiteral("无法建立程序目录：") + home);
        return 1;
    }
    if (!DataModule::instance().open(AppHome::path()))
        return 1;

    HomeInfoWindow window;
    window.show();
    return app.exec();
}
