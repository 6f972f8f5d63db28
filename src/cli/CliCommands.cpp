#include "cli/CliCommands.h"

#include "common/AppHome.h"
#include "common/Pinyin.h"
#include "data/DataModule.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace CliCommands {
namespace {

struct Command {
    QString usage;
    Handler handler;
};

QMap<QString, Command> &commands()
{
    static QMap<QString, Command> map;
    return map;
}

void registerCore()
{
    add(QStringLiteral("db-info"), QStringLiteral("db-info                 home, database file and schema version"),
        [](Context &c) {
            if (!c.openDatabase())
                return 1;
            const DataModule &dm = DataModule::instance();
            c.out << "home: " << dm.getApplicationPath() << Qt::endl;
            c.out << "database: " << dm.databasePath() << Qt::endl;
            c.out << "version: " << dm.databaseVersion() << Qt::endl;
            return 0;
        });
    add(QStringLiteral("pinyin"), QStringLiteral("pinyin TEXT             pinyin initials of TEXT"), [](Context &c) {
        if (c.args.isEmpty()) {
            c.err << "用法：tangyue-cli pinyin TEXT" << Qt::endl;
            return 1;
        }
        c.out << Pinyin::initials(c.args.join(QLatin1Char(' '))) << Qt::endl;
        return 0;
    });
}

void usage(QTextStream &out)
{
    out << "用法：tangyue-cli [--home DIR] COMMAND [ARGS]\n       tangyue-cli --version\ncommands:\n";
    for (const Command &c : commands())
        out << "  " << c.usage << '\n';
    out.flush();
}

} // namespace

void add(const QString &name, const QString &usageText, Handler handler)
{
    commands().insert(name, Command{usageText, std::move(handler)});
}

void registerAll(); // defined in CliRegistry.cpp: every subsystem's commands

int run(QStringList arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    arguments.removeFirst();
    // The home comes first: every file a command reads or writes (database, settings, key files) derives
    // from it, including those reached without opening the database.
    const QString home = AppHome::resolve(&arguments);
    if (home.isEmpty()) {
        err << "--home 后面缺少程序目录。" << Qt::endl;
        return 1;
    }
    AppHome::choose(home);
    registerCore();
    registerAll();
    if (arguments.contains(QLatin1String("--version"))) {
        out << DataModule::programVersion() << Qt::endl;
        return 0;
    }
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("help")) {
        usage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 1 : 0;
    }
    const QString name = arguments.takeFirst();
    auto it = commands().find(name);
    if (it == commands().end()) {
        err << "未知命令：" << name << Qt::endl;
        usage(err);
        return 1;
    }
    Context ctx{arguments, out, err, [home, &err]() {
                    if (!AppHome::setHome(home)) {
                        err << "无法建立程序目录：" << home << Qt::endl;
                        return false;
                    }
                    // A home without a database gets a new one, as the window's first start does; say so, so a
                    // mistyped --home is not taken for an empty shop.
                    const QDir dir(AppHome::path());
                    const bool missing = !QFile::exists(dir.filePath(DataModule::databaseFileName())) &&
                                         !QFile::exists(dir.filePath(DataModule::templateFileName()));
                    if (!DataModule::instance().open(AppHome::path()))
                        return false;
                    if (missing)
                        err << "数据库文件不存在，已新建：" << DataModule::instance().databasePath() << Qt::endl;
                    return true;
                }};
    int rc = it->handler(ctx);
    out.flush();
    // A result that never reached its reader (a full disk, a closed pipe) is no success.
    if (rc == 0 && out.status() != QTextStream::Ok) {
        err << "无法写出结果。" << Qt::endl;
        rc = 1;
    }
    err.flush();
    return rc;
}

} // namespace CliCommands
