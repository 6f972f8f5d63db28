#include "cli/CliCommands.h"
#include "shell/CoreModules.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tangyue-cli"));
    // The same hooks as the program: saves made from here write their reminders to the planner.
    registerCoreModules();
    return CliCommands::run(QCoreApplication::arguments());
}
