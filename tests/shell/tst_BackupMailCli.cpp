/*
 * Runs the command-line program's backup-mail and backup-schedule commands in a temporary home.
 * Bad arguments and a missing mail account must exit with 1, queue no mail and write no schedule
 * file. With a local SMTP server as the account, backup-mail --if-due sends nothing while no
 * schedule is set. Once backup-schedule 0 0 sets a daily run from 0:00, it sends one backup and
 * records today as the last run. A second --if-due run on the same day sends nothing more.
 */
#include "../mail/SmtpTestServer.h"

#include "app/BackupSchedule.h"
#include "app/CompanyInfo.h"
#include "common/Dates.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"
#include "shell/MailBackup.h"

#include "CliRun.h"

#include <QtTest>

// tangyue-cli backup-mail and backup-schedule: the program's timed backup for a scheduler.
class tst_BackupMailCli : public QObject
{
    Q_OBJECT
private slots:
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void sendsWhenDue();
};

void tst_BackupMailCli::badInputChangesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // backup-mail rejects options it does not know, such as --now.
    QTest::newRow("unknown option") << QStringList{"backup-mail", "--now"} << "用法：backup-mail";
    // With no mail account set up, nothing can be sent.
    QTest::newRow("no account") << QStringList{"backup-mail"} << "请先进行邮件设置！";
    // A day of 8 and an hour of 24 are refused, while 0 0 is accepted in sendsWhenDue. An hour
    // with text after the digits is refused too.
    QTest::newRow("day 8") << QStringList{"backup-schedule", "8", "3"} << "用法：backup-schedule";
    QTest::newRow("hour 24") << QStringList{"backup-schedule", "0", "24"} << "用法：backup-schedule";
    QTest::newRow("hour text") << QStringList{"backup-schedule", "3", "3点"} << "用法：backup-schedule";
}

void tst_BackupMailCli::badInputChangesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestHome home;
    const CliResult r = runCliIn(home.path(), args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(MailQueue::waitingCount(), 0);
    // A refused schedule command must not create the schedule file.
    QVERIFY(!QFile::exists(BackupSchedule::iniPath()));
}

void tst_BackupMailCli::sendsWhenDue()
{
    TestHome home;
    SmtpTestServer server;
    QVERIFY(server.port());
    MailAccount a;
    a.emailAddress = QStringLiteral("shop@shop.test");
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = server.portText();
    a.needsAuth = false;
    MailAccountStore::save(a);
    CompanyInfo::setBackupAddress(QStringLiteral("boss@example.com"));

    // Off: nothing to do.
    CliResult r = runCliIn(home.path(), {QStringLiteral("backup-mail"), QStringLiteral("--if-due")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(server.messageCount(), 0);

    // Every day from 0:00: due now, once.
    r = runCliIn(home.path(), {QStringLiteral("backup-schedule"), QStringLiteral("0"), QStringLiteral("0")});
    QCOMPARE(r.exitCode, 0);
    // Day 0 is reported as every day.
    QVERIFY2(r.out.contains(QStringLiteral("每天")), qPrintable(r.out));
    r = runCliIn(home.path(), {QStringLiteral("backup-mail"), QStringLiteral("--if-due"), QStringLiteral("--user"),
                               QStringLiteral("王五")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(server.messageCount(), 1);
    // The run stores today as the last backup time, and that stops the next --if-due run below
    // from sending again.
    QCOMPARE(BackupSchedule::read().lastTime.date(), QDate::currentDate());
    // The archive name comes from the --user value and today's date.
    QVERIFY(QFile::exists(MailBackup::archivePath(QStringLiteral("王五"), QDate::currentDate())));
    r = runCliIn(home.path(), {QStringLiteral("backup-mail"), QStringLiteral("--if-due")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(server.messageCount(), 1);
    QCOMPARE(MailQueue::waitingCount(), 0);
}

// Only external processes and files are used, so no GUI application is made.
QTEST_GUILESS_MAIN(tst_BackupMailCli)
#include "tst_BackupMailCli.moc"
