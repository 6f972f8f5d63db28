#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// The command-line tool's sub-commands. Each subsystem adds its own through add() from registerAll().
namespace CliCommands {

struct Context {
    QStringList args; // after the sub-command name
    QTextStream &out;
    QTextStream &err;
    // Opens the database of the home (creating and upgrading it as the program does); false on failure.
    std::function<bool()> openDatabase;
};

using Handler = std::function<int(Context &)>;

void add(const QString &name, const QString &usage, Handler handler);
int run(QStringList arguments);

// The one goods whose barcode or article number is the code; nothing (after saying why on err) otherwise. The
// goods and sales commands take goods by such a code.
std::optional<qint64> goodsByCode(const QString &code, QTextStream &err);

} // namespace CliCommands
