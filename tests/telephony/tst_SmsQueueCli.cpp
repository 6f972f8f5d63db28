#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"

#include <QProcess>
#include <QSerialPort>
#include <QtTest>

// The command-line sender as a user runs it: the real tool on a program home, told why the phone cannot be
// used, and leaving the queue as it was.
class tst_SmsQueueCli : public QObject
{
    Q_OBJECT
private slots:
    void phonePortProblemsAreNamed_data();
    void phonePortProblemsAreNamed();
};

void tst_SmsQueueCli::phonePortProblemsAreNamed_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << false << QStringLiteral("手机端口不存在：");
    QTest::newRow("held by another program") << true << QStringLiteral("手机端口被其他程序占用：");
}

void tst_SmsQueueCli::phonePortProblemsAreNamed()
{
    QFETCH(bool, held);
    QFETCH(QString, said);
    TestHome home;
    QCOMPARE(SmsQueue::enqueue({{QStringLiteral("您好"), QStringLiteral("13812345678"), QStringLiteral("组"),
                                 QStringLiteral("张三"), QStringLiteral("移动"), true}})
                 .queued,
             1);

    SimSmsPhone phone;
    QVERIFY(phone.isValid());
    // The running main program has the phone open.
    QSerialPort mainProgram(phone.devicePath());
    QString port = home.file(QStringLiteral("no-such-tty"));
    if (held) {
        QVERIFY(mainProgram.open(QIODevice::ReadWrite));
        port = phone.devicePath();
    }

    QProcess cli;
    cli.start(QStringLiteral(TANGYUE_CLI),
              {QStringLiteral("--home"), home.path(), QStringLiteral("sms-queue"), QStringLiteral("run"),
               QStringLiteral("--once"), QStringLiteral("--port"), port});
    QVERIFY(cli.waitForFinished(120000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QVERIFY2(cli.exitCode() == 1, qPrintable(out + err));
    QVERIFY2(err.contains(said + port), qPrintable(err));
    QVERIFY2(!(out + err).contains(QStringLiteral("初始化出错！")), qPrintable(out + err));

    // Nothing changed: the message waits, unclaimed, and nothing was logged or sent.
    QCOMPARE(SmsQueue::count(), 1);
    QCOMPARE(SmsQueue::unknownState().size(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")).toInt(), 0);
    QVERIFY(phone.sent().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SmsQueueCli)
#include "tst_SmsQueueCli.moc"
