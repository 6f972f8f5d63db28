/*
 * Answers the main window's look-ups that need no window, reading files in the program home and
 * querying the database directly. A missing file gives defaults rather than an error.
 */
#include "app/ShellQueries.h"

#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/IniFile.h"
#include "data/Sql.h"

#include <QFile>

namespace ShellQueries {

DefaultNode readDefaultNode()
{
    DefaultNode node;
    QFile f(AppHome::filePath(QStringLiteral("nodeid.ini")));
    // A missing file leaves ok and unreadable both false, which is not an error.
    if (!f.exists())
        return node;
    if (!f.open(QIODevice::ReadOnly)) {
        node.unreadable = true;
        return node;
    }
    bool ok = false;
    const int id = QString::fromLatin1(f.readLine(64)).trimmed().toInt(&ok);
    // A first line that is not a number, or is negative, gives the same not-ok result as no file.
    // So does an id with no S_ClassType row.
    if (!ok || id < 0)
        return node;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT nodeName FROM S_ClassType WHERE ClassId = ?"), {id});
    if (!q.next())
        return node;
    node.ok = true;
    node.id = id;
    node.name = q.value(0).toString();
    return node;
}

QList<int> customersByCardNo(const QString &cardNo)
{
    QList<int> ids;
    // The number typed is the customer's number or the serial of an issued card (MyField12, hex in any case).
    const QString n = cardNo.trimmed();
    // Blank serials are skipped, so an empty number never matches a customer through an empty
    // MyField12. Both sides are upper-cased, so "ab12" finds "AB12".
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomNo = ? OR "
                                           "(TRIM(MyField12) <> '' AND UPPER(TRIM(MyField12)) = ?) ORDER BY CustomId"),
                            {n, n.toUpper()});
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

VersionCheck checkVersionReminder(const QDate &today)
{
    VersionCheck check;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo"));
    if (!q.next()) {
        check.kind = VersionCheck::NoRow;
        return check;
    }
    const QDate last = Dates::parseDate(q.value(0).toString().trimmed());
    const auto stamp = [&] {
        Sql::run(QStringLiteral("UPDATE s_DBInfo SET UserDefField1 = ?"), {Dates::toStorage(today)});
    };
    // An empty or unparsable date is replaced by today and nothing is asked, so the next count
    // starts from today.
    if (!last.isValid()) {
        stamp();
        return check;
    }
    // Example: a last check on day D and today D+80 gives 80 days, so the user is asked and today
    // is stored. At D+79 nothing changes.
    const qint64 days = last.daysTo(today);
    if (days >= 80) {
        stamp();
        check.kind = VersionCheck::Ask;
        check.lastCheck = last;
        check.days = days;
    }
    return check;
}

int startCount()
{
    return IniFile(AppHome::filePath(QStringLiteral("StartInfo.ini")))
        .readInteger(QStringLiteral("Start"), QStringLiteral("Count"), 0);
}

int noteStart()
{
    IniFile ini(AppHome::filePath(QStringLiteral("StartInfo.ini")));
    // A missing file or key reads as 0, so the first start returns 1.
    const int n = ini.readInteger(QStringLiteral("Start"), QStringLiteral("Count"), 0) + 1;
    ini.writeInteger(QStringLiteral("Start"), QStringLiteral("Count"), n);
    return n;
}

} // namespace ShellQueries
