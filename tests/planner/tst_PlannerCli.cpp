/*
 * Runs the command-line tool in a temporary home and checks its output for "events due" and
 * "reminders" at a given time, plus its refusal of malformed arguments. Each test fills a
 * TestHome's database through EventStore and closes the test's own connection before the run. It
 * then compares exit code, stdout and stderr from runCliIn. The bad-input rows start from a home
 * with no database and check that none appears afterwards.
 */
#include "CliRun.h"
#include "TestHome.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "planner/EventStore.h"

#include <QFile>
#include <QtTest>

namespace {

// Stores a one-hour event starting at a "yyyy-MM-dd HH:mm" time, with its alarm armed unless
// `armed` is false. Returns the id EventStore::add gives it, which the CLI prints as its first
// column.
qint64 addEvent(const QString &start, const QString &description, bool armed = true)
{
    PlannerEvent e;
    e.start = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
    e.end = e.start.addSecs(3600);
    e.description = description;
    e.alarmSet = armed;
    return EventStore::add(e);
}

} // namespace

// tangyue-cli events due: the alarm contract from the command line.
class TestPlannerCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheEventsDueAtATime()
    {
        TestHome home;
        const qint64 a = addEvent("2024-03-10 10:00", "回访 O'Brien");
        // Added after `a` but starting earlier, so it comes first in the expected output: lines
        // follow start time, not insertion order.
        const qint64 b = addEvent("2024-01-02 09:00", "早已过期");
        // Later than the 10:00 event, and not listed when the CLI runs at 09:45.
        addEvent("2024-03-10 10:30", "还没到");
        // Long past but with its alarm off, so it never appears in any due list.
        addEvent("2024-01-01 09:00", "已清除", false);
        Db::closeConnection();

        const CliResult r = runCliIn(home.path(), {"events", "due", "--at", "2024-03-10 09:45"});
        QCOMPARE(r.exitCode, 0);
        // Each line is id, tab, start in "yyyy-MM-dd HH:mm", tab, description; the apostrophe
        // passes through unchanged.
        QCOMPARE(r.out,
                 QStringLiteral("%1\t2024-01-02 09:00\t早已过期\n%2\t2024-03-10 10:00\t回访 O'Brien\n").arg(b).arg(a));

        // At 2024-01-01 00:00 no armed event has come due yet, so stdout is empty while the exit
        // code stays 0.
        const CliResult early = runCliIn(home.path(), {"events", "due", "--at", "2024-01-01 00:00"});
        QCOMPARE(early.exitCode, 0);
        QCOMPARE(early.out, QString());
    }

    // tangyue-cli reminders: the notices window's rows at a time, with the window's own texts.
    void listsTheNoticesAtATime()
    {
        TestHome home;
        PlannerEvent birthday;
        birthday.start = QDateTime(QDate(2024, 3, 10), QTime(0, 0, 1));
        birthday.end = QDateTime(QDate(2024, 3, 10), QTime(0, 0, 30));
        birthday.allDay = true;
        birthday.description = "张三:生日快乐[公历1980-3-10]";
        birthday.repeatCode = PlannerEvent::YearlyDate;
        birthday.repeatRangeEnd = QDateTime(QDate(2054, 12, 30), QTime(0, 0));
        birthday.userFields[0] = "2";
        birthday.userFields[1] = "12";
        EventStore::add(birthday);
        // The newline in this description shows up as a space in the reminders output.
        addEvent("2024-03-10 10:00", "回访 O'Brien\n带报价单");
        addEvent("2024-03-10 13:00", "还没到");
        Db::closeConnection();

        // At 09:50 the 10:00 event is listed with a ten-minute countdown, the 13:00 one is not,
        // and the birthday line carries the today label.
        const CliResult r = runCliIn(home.path(), {"reminders", "--at", "2024-03-10 09:50"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("张三:生日快乐[公历1980-3-10]\t[今日寿星]\n"
                                       "回访 O'Brien 带报价单\t距现在还有 10 分钟\n"));
        // At 23:50 the evening before, only the birthday appears, now with the tomorrow label.
        const CliResult dayBefore = runCliIn(home.path(), {"reminders", "--at", "2024-03-09 23:50"});
        QCOMPARE(dayBefore.exitCode, 0);
        QCOMPARE(dayBefore.out, QStringLiteral("张三:生日快乐[公历1980-3-10]\t[明日寿星]\n"));
    }

    // Each row is an argument list the CLI must reject: a missing or unknown sub-command, --at
    // with no value, text that is not a date, a day that does not exist, a date without a time,
    // another option, or an extra word.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no sub-command") << QStringList{"events"};
        QTest::newRow("unknown sub-command") << QStringList{"events", "list"};
        QTest::newRow("--at without a time") << QStringList{"events", "due", "--at"};
        QTest::newRow("not a date") << QStringList{"events", "due", "--at", "明天"};
        QTest::newRow("no such day") << QStringList{"events", "due", "--at", "2024-02-30 10:00"};
        QTest::newRow("no time") << QStringList{"events", "due", "--at", "2024-03-10"};
        QTest::newRow("other option") << QStringList{"events", "due", "--from", "2024-03-10 10:00"};
        QTest::newRow("reminders --at without a time") << QStringList{"reminders", "--at"};
        QTest::newRow("reminders not a date") << QStringList{"reminders", "--at", "明天"};
        QTest::newRow("reminders no such day") << QStringList{"reminders", "--at", "2024-02-30 10:00"};
        QTest::newRow("reminders other option") << QStringList{"reminders", "--from", "2024-03-10 10:00"};
        QTest::newRow("reminders extra word") << QStringList{"reminders", "due"};
    }

    void badInputChangesNothing()
    {
        QFETCH(QStringList, args);
        // Database::None starts the home with no database, so the file check at the end shows
        // rejection happens before storage is opened.
        TestHome home(TestHome::Database::None);
        const CliResult r = runCliIn(home.path(), args);
        QCOMPARE(r.exitCode, 1);
        // The usage text goes to stderr; the message passes stderr through so a failure shows what
        // was actually printed.
        QVERIFY2(r.err.contains(QStringLiteral("用法：")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Not even a database was made for it.
        QVERIFY(!QFile::exists(home.file(QStringLiteral("RivarUZU.db"))));
    }
};

// Runs without a GUI application, since only a child command and the store are involved.
QTEST_GUILESS_MAIN(TestPlannerCli)
#include "tst_PlannerCli.moc"
