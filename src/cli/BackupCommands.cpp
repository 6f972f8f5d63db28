/*
 * The command-line "backup" and "restore" commands. Backup parses its flags, opens the database to
 * check that it is usable, closes that connection and writes a zip. Restore is guarded by "--yes"
 * and never opens the database. Both report progress on stderr through progressLines, and both
 * return 0 on success or 1 with a message on stderr otherwise.
 */
#include "cli/CliCommands.h"

#include "app/BackupArchive.h"
#include "app/BackupRestore.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "data/Db.h"

#include <QDir>
#include <QFileInfo>

namespace CliCommands {
namespace {

// Progress on stderr in steps of ten per cent, so that a script's log stays short.
BackupArchive::Progress progressLines(QTextStream &err, const QString &what)
{
    // err is captured by reference, so the callback must not outlive the stream. The callback
    // always returns true.
    return [&err, what, last = -1](qint64 done, qint64 total) mutable {
        // A total of zero or less reports 0%, which avoids dividing by zero.
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        // Because integer division truncates, -1 / 10 is 0, so the first call at 0% would match
        // the decade of "last". The last < 0 test makes sure the first call always prints. After
        // that a line is printed only when a new decade is reached, for example 9% stays silent
        // and 10% prints.
        if (percent / 10 != last / 10 || last < 0) {
            err << what << ' ' << percent << '%' << Qt::endl;
            last = percent;
        }
        return true;
    };
}

QString loginName()
{
    // Falls back to "cli" when USER is unset or empty. The name becomes part of the default backup
    // file name.
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("cli") : user;
}

int backup(Context &c)
{
    BackupArchive::Options options;
    QStringList args = c.args;
    // removeAll removes every "--no-data", so repeating the flag is harmless. Data is included
    // only when the flag is absent.
    options.includeData = args.removeAll(QStringLiteral("--no-data")) == 0;
    const qsizetype to = args.indexOf(QStringLiteral("--to"));
    if (to >= 0) {
        options.target = args.value(to + 1);
        // This removes "--to" and its value. If "--to" is the last argument, only it is removed,
        // the target is empty and the error below is printed.
        args.remove(to, qMin<qsizetype>(2, args.size() - to));
        if (options.target.isEmpty()) {
            c.err << "--to 后面缺少备份文件名。" << Qt::endl;
            return 1;
        }
    }
    // Anything left over after both options are taken out is an unknown argument.
    if (!args.isEmpty()) {
        c.err << "用法：tangyue-cli backup [--to FILE.zip] [--no-data]" << Qt::endl;
        return 1;
    }
    if (options.target.isEmpty())
        options.target = QDir(BackupArchive::defaultFolder())
                             .filePath(BackupArchive::defaultFileName(loginName(), Clock::current().today()));
    // Opening the database first means one that cannot be opened ends the command with exit code 1
    // before any file is written.
    if (!c.openDatabase())
        return 1;
    Db::closeConnection(); // the backup reads through a connection of its own
    const BackupArchive::Result r = BackupArchive::create(options, progressLines(c.err, QStringLiteral("备份")));
    if (!r.ok) {
        c.err << r.error;
        if (!r.detail.isEmpty())
            c.err << ' ' << r.detail;
        c.err << Qt::endl;
        return 1;
    }
    // On success stdout gets exactly the written file and its size in bytes, for a script to read.
    c.out << r.file << ' ' << r.bytes << Qt::endl;
    return 0;
}

int restore(Context &c)
{
    QStringList args = c.args;
    // "--yes" may stand anywhere and may be repeated. Exactly one other argument, the zip, must
    // remain.
    const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
    if (args.size() != 1) {
        c.err << "用法：tangyue-cli restore FILE.zip --yes" << Qt::endl;
        return 1;
    }
    // The path is made absolute up front, so a relative name still works after setHome below.
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        c.err << "文件不存在：" << args.first() << Qt::endl;
        return 1;
    }
    if (!yes) {
        c.err << "恢复数据操作将覆盖目前的数据库。确定要恢复时请加上 --yes 再运行一次。" << Qt::endl;
        return 1;
    }
    // The database is not opened here: a restore must work also on a home whose database no longer opens.
    if (!AppHome::setHome(AppHome::path())) {
        c.err << "无法建立程序目录：" << AppHome::path() << Qt::endl;
        return 1;
    }
    const BackupRestore::Result r = BackupRestore::restore(file, progressLines(c.err, QStringLiteral("恢复")));
    // The path of the copy of the current database is printed even when the restore then fails, so
    // the operator can recover from it.
    if (!r.safetyCopy.isEmpty())
        c.err << "当前数据库已备份到：" << r.safetyCopy << Qt::endl;
    if (!r.ok) {
        c.err << r.message << Qt::endl;
        return 1;
    }
    c.out << r.message << Qt::endl;
    return 0;
}

} // namespace

void registerBackupCommands()
{
    // Registers both commands under their names, with the help text shown in the command list.
    add(QStringLiteral("backup"),
        QStringLiteral("backup [--to FILE.zip] [--no-data]  back up the database (and Data, Record) into a zip"),
        backup);
    add(QStringLiteral("restore"),
        QStringLiteral("restore FILE.zip --yes  replace the database (and Data, Record) with a backup; the "
                       "current database is kept in BackLast first"),
        restore);
}

} // namespace CliCommands
