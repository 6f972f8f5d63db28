#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Look-ups of the main window that need no window: the default category for new customers, customers by
// card number, the version reminder and the count of starts for the first-use hint.
namespace ShellQueries {

struct DefaultNode {
    bool ok = false;
    int id = -1;
    QString name;
    bool unreadable = false; // the file exists but cannot be read ("error code:006")
};
// "nodeid.ini" in the home: its first line is the category number.
DefaultNode readDefaultNode();

// CustomId of the customers whose CustomNo is the number or whose issued card has it as its serial.
QList<int> customersByCardNo(const QString &cardNo);

struct VersionCheck {
    enum Kind { NoRow, Nothing, Ask } kind = Nothing;
    QDate lastCheck;
    qint64 days = 0;
};
// Reads s_DBInfo.UserDefField1, the day of the last check for a new version, and stamps today when it is
// missing, unreadable or at least 80 days old.
VersionCheck checkVersionReminder(const QDate &today);

// Counts this start in the home's "StartInfo.ini"; returns the number of starts including this one.
int noteStart();
int startCount();

} // namespace ShellQueries
