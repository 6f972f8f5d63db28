/*
 * Tests TimedBackup, which on each tick compares the clock with BackupSchedule, checks the mail
 * setup with prompts, zips the data and queues a backup mail, then emits delivered or failed. A
 * ManualClock installed through ScopedClock fixes the time, SmtpTestServer instances act as the
 * relay, and lastTime reads the stored last backup time back. The first test follows one queued
 * mail across a refusing and an accepting server and then a week of ticks; the second checks that
 * each setup problem ends the tick at its prompt with nothing zipped or queued.
 */
#include "../mail/MailParse.h"
#include "../mail/SmtpTestServer.h"

#include "app/BackupSchedule.h"
#include "app/CompanyInfo.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"
#include "mail/StartMailRun.h"
#include "shell/MailBackup.h"
#include "shell/TimedBackup.h"

#include "ManualClock.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

namespace {
// 2024-05-15 is a Wednesday.
QDateTime at(int day, int hour, int minute = 0)
{
    // Year and month are fixed; only day, hour and minute vary between calls.
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

MailAccount relayAccount(const SmtpTestServer &server)
{
    // Plain relay on the loopback address at the test server's port, with no login and a zero
    // interval; it is saved and a copy is returned so the port can be changed later.
    MailAccount a;
    a.emailAddress = QStringLiteral("shop@shop.test");
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = server.portText();
    a.needsAuth = false;
    a.intervalSeconds = QStringLiteral("0");
    MailAccountStore::save(a);
    return a;
}

QDateTime lastTime()
{
    return BackupSchedule::read().lastTime;
}

QString sha256(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty string, which never matches an attachment hash.
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
               : QString();
}
} // namespace

class tst_TimedBackup : public QObject
{
    Q_OBJECT
private slots:
    void lastTimeOnlyWhenDelivered();
    void questionsBeforeAnything_data();
    void questionsBeforeAnything();
};

// Wednesdays at 3:00, the program started on Wednesday at 8:00 and left in the tray for a week.
void tst_TimedBackup::lastTimeOnlyWhenDelivered()
{
    TestHome home;
    ManualClock clock(at(15, 8));
    ScopedClock scoped(clock);
    SmtpTestServer::Config refusing;
    refusing.refuseRcpt = {QStringLiteral("boss@example.com")};
    SmtpTestServer refuser(refusing);
    QVERIFY(refuser.port());
    MailAccount account = relayAccount(refuser);
    CompanyInfo::setBackupAddress(QStringLiteral("boss@example.com"));
    QVERIFY(BackupSchedule::write({true, 3, 3, {}}));
    // The last time as stored before any delivery; a failed run must leave it exactly so.
    const QDateTime never = lastTime();

    TimedBackup timed;
    timed.setUserName([] { return QStringLiteral("张三"); });
    timed.reload();
    QVERIFY(timed.isRunning());
    QSignalSpy delivered(&timed, &TimedBackup::delivered);
    QSignalSpy failed(&timed, &TimedBackup::failed);

    // The server refuses the recipient: the mail stays waiting, LastTime stays, the timer runs again.
    timed.tick();
    QVERIFY(timed.busy());
    QVERIFY(!timed.isRunning());
    QVERIFY(failed.wait(60000));
    QCOMPARE(delivered.size(), 0);
    QCOMPARE(lastTime(), never);
    // After the failure the timer runs again, and the mail stays in the queue with its archive
    // kept on disk.
    QVERIFY(timed.isRunning());
    QCOMPARE(MailQueue::waitingCount(), 1);
    const QString zip = MailBackup::archivePath(QStringLiteral("张三"), QDate(2024, 5, 15));
    QVERIFY(QFile::exists(zip));
    // The mail run must finish before the server is replaced, so the next tick starts a run of its
    // own.
    QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 20000);

    // Ten minutes later, through a server that takes it: the same mail goes out, not a second one.
    SmtpTestServer server;
    QVERIFY(server.port());
    // Only the port changes; saving again points the same account at the accepting server.
    account.port = server.portText();
    MailAccountStore::save(account);
    clock.setNow(at(15, 8, 10));
    timed.tick();
    // On timeout the message of the latest failure is shown when there were more failures than the
    // first.
    QVERIFY2(delivered.wait(60000), qPrintable(failed.size() > 1 ? failed.last().first().toString() : QString()));
    // The stored time becomes the clock time of the delivering tick, not the scheduled hour.
    QCOMPARE(lastTime(), at(15, 8, 10));
    QCOMPARE(MailQueue::waitingCount(), 0);
    // One message on the accepting server: the waiting mail was resent and no second backup was
    // queued.
    QCOMPARE(server.messageCount(), 1);
    QCOMPARE(server.envelope(1).value(QStringLiteral("to")).toArray().first().toString(),
             QStringLiteral("boss@example.com"));
    const QJsonObject mail = parseWithPython(server.message(1));
    QString subject;
    for (const QJsonValue &h : mail.value(QStringLiteral("headers")).toArray())
        if (h.toArray().at(0).toString() == QLatin1String("Subject"))
            subject = h.toArray().at(1).toString();
    // The date in the subject has no zero padding for month or day.
    QCOMPARE(subject, QStringLiteral("2024-5-15备份"));
    bool attached = false;
    for (const QJsonValue &part :
         mail.value(QStringLiteral("tree")).toObject().value(QStringLiteral("children")).toArray())
        if (part.toObject().value(QStringLiteral("filename")).toString() == QFileInfo(zip).fileName())
            attached = part.toObject().value(QStringLiteral("sha256")).toString() == sha256(zip);
    QVERIFY2(attached, "the zip is not attached as it is on disk");
    QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 20000);

    // Not again that day, never on the other days, and again on the next Wednesday: the timer never stops.
    for (const QDateTime &now : {at(15, 9), at(15, 23, 50), at(16, 3), at(20, 12), at(21, 23, 59), at(22, 2, 50)}) {
        clock.setNow(now);
        timed.tick();
        QVERIFY2(!timed.busy(), qPrintable(now.toString()));
        QVERIFY(timed.isRunning());
    }
    QCOMPARE(MailQueue::waitingCount(), 0);
    clock.setNow(at(22, 3));
    // At the scheduled hour a week later a new run starts and a second message arrives.
    timed.tick();
    QVERIFY(timed.busy());
    QVERIFY(delivered.wait(60000));
    QCOMPARE(lastTime(), at(22, 3));
    QCOMPARE(server.messageCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 20000);
    QVERIFY(home.prompt().boxes().isEmpty());
}

void tst_TimedBackup::questionsBeforeAnything_data()
{
    // Whether a mail account exists, the backup recipient, and the only box expected; the third
    // row's recipient differs from the sender only in letter case and still triggers the
    // same-address warning.
    QTest::addColumn<bool>("account");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("box");
    QTest::newRow("no account") << false << "boss@example.com"
                                << "定时备份需要先进行邮件设置！";
    QTest::newRow("no backup address") << true << ""
                                       << "您没有填写备份邮箱！";
    QTest::newRow("same address, no") << true << "Shop@shop.test"
                                      << "发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？";
}

// Nothing is zipped or queued when the mail cannot go out or the user says no; the next tick asks again.
void tst_TimedBackup::questionsBeforeAnything()
{
    QFETCH(bool, account);
    QFETCH(QString, recipient);
    QFETCH(QString, box);
    TestHome home;
    // No answers every question, so the same-address row stops at its warning like the other two.
    home.prompt().setDefaultAnswer(Prompt::No);
    ManualClock clock(at(15, 8));
    ScopedClock scoped(clock);
    if (account) {
        MailAccount a;
        a.emailAddress = QStringLiteral("shop@shop.test");
        a.smtpHost = QStringLiteral("127.0.0.1");
        MailAccountStore::save(a);
    }
    CompanyInfo::setBackupAddress(recipient);
    QVERIFY(BackupSchedule::write({true, 0, 3, {}}));
    TimedBackup timed;
    timed.reload();
    QSignalSpy failed(&timed, &TimedBackup::failed);
    timed.tick();
    // Exactly one failure and exactly one box per row.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(home.prompt().texts(), QStringList{box});
    QVERIFY(!timed.busy());
    QVERIFY(timed.isRunning());
    QCOMPARE(MailQueue::waitingCount(), 0);
    // The TEMP folder under the home is absent or empty, so no archive was made.
    QVERIFY(!QDir(home.file(QStringLiteral("TEMP"))).exists() || QDir(home.file(QStringLiteral("TEMP"))).isEmpty());
    // The stored last time keeps its never-delivered value.
    QCOMPARE(lastTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
}

QTEST_MAIN(tst_TimedBackup)
#include "tst_TimedBackup.moc"
