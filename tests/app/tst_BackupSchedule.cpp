/*
 * Tests the backup schedule rule and its storage. `evaluate` takes settings (enabled, day, hour,
 * last backup time) and the current time, and returns a verdict. The table rows cover these cases:
 * off, an unset day, due, done, before the hour, another day, Sunday given as 7, and day 0 for
 * every day. A simulated week ticks every ten minutes and feeds each Due back as the new last
 * time, counting backups per day. A last test checks the defaults `read` gives with nothing
 * written, and the Autoback.ini keys that `write` and `writeLastTime` store.
 */
#include "app/BackupSchedule.h"
#include "common/IniFile.h"

#include "TestHome.h"

#include <QFile>
#include <QtTest>

using BackupSchedule::Verdict;
// Declaring the metatype lets a QTest column and QFETCH carry a Verdict.
Q_DECLARE_METATYPE(BackupSchedule::Verdict)

namespace {
// 2024-05-15 is a Wednesday.
QDateTime at(int day, int hour, int minute = 0)
{
    // Year and month are fixed at May 2024, so day 8 and day 15 are Wednesdays, 16 is a Thursday
    // and 19 a Sunday.
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}
} // namespace

class tst_BackupSchedule : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void aWeekInTheTray_data();
    void aWeekInTheTray();
    void iniFile();
};

void tst_BackupSchedule::rule_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<Verdict>("verdict");
    // The epoch stands for "never backed up"; it is also what read() returns when nothing is
    // stored.
    const QDateTime never(QDate(1970, 1, 1), QTime(0, 0));
    QTest::newRow("off") << false << 3 << 3 << never << at(15, 8) << Verdict::Off;
    QTest::newRow("no settings") << true << -1 << 3 << never << at(15, 8) << Verdict::Off;
    QTest::newRow("Wednesday 8:00, never") << true << 3 << 3 << never << at(15, 8) << Verdict::Due;
    // A backup on the previous Wednesday at 3:05 does not count for today, so the backup is due
    // again.
    QTest::newRow("Wednesday 8:00, last Wednesday") << true << 3 << 3 << at(8, 3, 5) << at(15, 8) << Verdict::Due;
    // A backup made today but before the hour does not count; only one at or after 3:00, as in the
    // 3:10 row, makes the day Done.
    QTest::newRow("Wednesday 8:00, today before 3:00") << true << 3 << 3 << at(15, 2, 59) << at(15, 8) << Verdict::Due;
    QTest::newRow("Wednesday 8:00, done at 3:10") << true << 3 << 3 << at(15, 3, 10) << at(15, 8) << Verdict::Done;
    QTest::newRow("Wednesday 2:59") << true << 3 << 3 << never << at(15, 2, 59) << Verdict::BeforeHour;
    QTest::newRow("Wednesday 3:00") << true << 3 << 3 << never << at(15, 3) << Verdict::Due;
    QTest::newRow("Thursday") << true << 3 << 3 << never << at(16, 8) << Verdict::OtherDay;
    // Day 7 matches Sunday the 19th, and hour 0 makes midnight itself due.
    QTest::newRow("Sunday is 7") << true << 7 << 0 << never << at(19, 0) << Verdict::Due;
    // With day 0, Wednesday's 3:10 backup does not cover Thursday, so Thursday at 9:00 is due.
    QTest::newRow("every day, Thursday") << true << 0 << 3 << at(15, 3, 10) << at(16, 9) << Verdict::Due;
    // The hour is 21, so 20:59 is still before it, even though the last backup was the previous
    // day.
    QTest::newRow("every day, before the hour")
        << true << 0 << 21 << at(14, 22) << at(15, 20, 59) << Verdict::BeforeHour;
    QTest::newRow("every day, done") << true << 0 << 21 << at(15, 21, 30) << at(15, 23, 50) << Verdict::Done;
}

void tst_BackupSchedule::rule()
{
    QFETCH(bool, enabled);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(QDateTime, last);
    QFETCH(QDateTime, now);
    QFETCH(Verdict, verdict);
    QCOMPARE(BackupSchedule::evaluate({enabled, day, hour, last}, now), verdict);
}

void tst_BackupSchedule::aWeekInTheTray_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QList<int>>("backupsPerDay"); // Wednesday 15th to Wednesday 22nd
    // Wednesdays only: one backup on the 15th at the first tick (index 0) and one on the 22nd at
    // 3:00 (index 7).
    QTest::newRow("Wednesdays at 3:00") << 3 << QList<int>{1, 0, 0, 0, 0, 0, 0, 1};
    QTest::newRow("every day at 3:00") << 0 << QList<int>{1, 1, 1, 1, 1, 1, 1, 1};
}

// The program started on Wednesday at 8:00 and never restarted: a tick every ten minutes, each backup that
// is due done at once.
void tst_BackupSchedule::aWeekInTheTray()
{
    QFETCH(int, day);
    QFETCH(QList<int>, backupsPerDay);
    // A last backup on the 8th at 3:01 makes the first tick, the 15th at 8:00, due at once.
    BackupSchedule::Settings s{true, day, 3, at(8, 3, 1)};
    QList<int> done(8, 0);
    // Ticks of 600 seconds run from the 15th at 8:00 up to, but not including, midnight on the
    // 23rd, which spans eight calendar days.
    for (QDateTime now = at(15, 8); now < at(23, 0); now = now.addSecs(600)) {
        if (BackupSchedule::evaluate(s, now) == Verdict::Due) {
            s.lastTime = now;
            // Counting days from midnight on the 15th gives the index; for example, the 22nd at
            // 3:00 is 7 days on, so it goes to index 7.
            ++done[int(at(15, 0).daysTo(now))];
            // No simulated backup may happen before 3:00, the hour set in the settings.
            QVERIFY2(now.time().hour() >= 3, qPrintable(now.toString()));
        }
    }
    QCOMPARE(done, backupsPerDay);
}

void tst_BackupSchedule::iniFile()
{
    // A home with no database is enough, because only the ini file is touched.
    TestHome home(TestHome::Database::None);
    // Nothing written yet: off, every day at 3:00, never.
    BackupSchedule::Settings s = BackupSchedule::read();
    QVERIFY(!s.enabled);
    QCOMPARE(s.day, 0);
    QCOMPARE(s.hour, 3);
    QCOMPARE(s.lastTime, QDateTime(QDate(1970, 1, 1), QTime(0, 0)));

    // The last time is left empty here; writeLastTime stores it on its own.
    QVERIFY(BackupSchedule::write({true, 3, 5, {}}));
    QVERIFY(BackupSchedule::writeLastTime(at(15, 5, 7)));
    const IniFile ini(home.file(QStringLiteral("Autoback.ini")));
    // Enabled is stored as the string "1" under section IsAuto.
    QCOMPARE(ini.readString(QStringLiteral("IsAuto"), QStringLiteral("IsNeedAuto")), QStringLiteral("1"));
    QCOMPARE(ini.readInteger(QStringLiteral("AutoBackup"), QStringLiteral("AutoDay")), 3);
    QCOMPARE(ini.readInteger(QStringLiteral("AutoBackup"), QStringLiteral("AutoTime")), 5);
    // LastTime is written without padding the month, day or hour, but with two-digit minutes and
    // seconds.
    QCOMPARE(ini.readString(QStringLiteral("LastBackup"), QStringLiteral("LastTime")),
             QStringLiteral("2024-5-15 5:07:00"));
    // Settings written later keep LastTime.
    QVERIFY(BackupSchedule::write({false, 0, 3, {}}));
    // A read after the second write shows that write() left LastTime in place.
    s = BackupSchedule::read();
    QVERIFY(!s.enabled);
    QCOMPARE(s.lastTime, at(15, 5, 7));
}

QTEST_GUILESS_MAIN(tst_BackupSchedule)
#include "tst_BackupSchedule.moc"
