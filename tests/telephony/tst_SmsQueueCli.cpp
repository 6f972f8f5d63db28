/*
 * Runs the command-line tool as a separate process against a fresh test home, then checks both
 * what it prints and what it leaves in the database. One case points the sender at a port that is
 * missing or already held open, and expects a named error, exit code 1 and an untouched queue.
 * Another case claims rows directly through SmsQueue, then lists and resolves them with the tool's
 * unknown and settle commands. The last case feeds settle bad arguments and compares a snapshot of
 * the queue, claims, log and customer dates taken before and after.
 */
#include "CliRun.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"

#include <QProcess>
#include <QSerialPort>
#include <QSqlRecord>
#include <QtTest>

// The command-line sender as a user runs it: the real tool on a program home, told why the phone cannot be
// used, and leaving the queue as it was.
class tst_SmsQueueCli : public QObject
{
    Q_OBJECT
private slots:
    void phonePortProblemsAreNamed_data();
    void phonePortProblemsAreNamed();
    void undecidedRowsListedAndSettled();
    void badSettleChangesNothing_data();
    void badSettleChangesNothing();

private:
    // The queue, its claims and the log as one text, to show that nothing changed.
    static QString snapshot();
};

// Each row pairs whether the port is held open by another handle with the message prefix the tool
// must print right before the port path.
void tst_SmsQueueCli::phonePortProblemsAreNamed_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << false << QStringLiteral("手机端口不存在：");
    QTest::newRow("held by another program") << true << QStringLiteral("手机端口被其他程序占用：");
}

// For the held row the test opens the simulated phone's device itself and passes that path, so the
// tool's own open fails; otherwise the path names a file in the home that is never created.
void tst_SmsQueueCli::phonePortProblemsAreNamed()
{
    QFETCH(bool, held);
    QFETCH(QString, said);
    TestHome home;
    // One message is queued first, so the later count of 1 shows that the failed run neither
    // removed, claimed nor logged it.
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
    // The tool gets this test's home through --home, so it works on the same database that this
    // process inspects afterwards.
    cli.start(QStringLiteral(TANGYUE_CLI),
              {QStringLiteral("--home"), home.path(), QStringLiteral("sms-queue"), QStringLiteral("run"),
               QStringLiteral("--once"), QStringLiteral("--port"), port});
    QVERIFY(cli.waitForFinished(120000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // Failure texts carry both streams, so a wrong exit code shows everything the tool said.
    QVERIFY2(cli.exitCode() == 1, qPrintable(out + err));
    // The prefix must be followed directly by the path, e.g. the missing-port prefix and then the
    // no-such-tty path inside the home.
    QVERIFY2(err.contains(said + port), qPrintable(err));
    // The generic initialisation error must not appear: the port problem has to be reported by its
    // own message.
    QVERIFY2(!(out + err).contains(QStringLiteral("初始化出错！")), qPrintable(out + err));

    // Nothing changed: the message waits, unclaimed, and nothing was logged or sent.
    QCOMPARE(SmsQueue::count(), 1);
    // No row may be left claimed and unsettled, which shows the tool failed before it claimed
    // anything.
    QCOMPARE(SmsQueue::unknownState().size(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")).toInt(), 0);
    QVERIFY(phone.sent().isEmpty());
}

// Each query's rows become pipe-joined lines, and a "--" line closes each table, so a row moving
// between tables changes the text even when the line total stays the same; ORDER BY keeps equal
// states equal.
QString tst_SmsQueueCli::snapshot()
{
    QStringList rows;
    for (const char *sql : {"SELECT ReadySmsId, MobileNo, SmsInfo FROM Ready_sms ORDER BY ReadySmsId",
                            "SELECT ReadySmsId, ClaimTime FROM S_SmsSending ORDER BY ReadySmsId",
                            "SELECT SmsLogId, isOk, MobileNo, SmsInfo FROM S_SmsLog ORDER BY SmsLogId",
                            "SELECT CustomId, LastSmsDate FROM S_CustomInfo ORDER BY CustomId"}) {
        QSqlQuery q = Sql::exec(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList values;
            // Every column is turned into text, so a change in any column, such as a claim time,
            // shows up.
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows << QStringLiteral("--");
    }
    return rows.join(QLatin1Char('\n'));
}

// Rows a stopped sender left in doubt: listed, then settled one way or the other by the operator.
void tst_SmsQueueCli::undecidedRowsListedAndSettled()
{
    TestHome home;
    // A customer with the first number lets the test see that settling as sent stamps that
    // customer's LastSmsDate.
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo) VALUES ('a', ?)"),
             {QStringLiteral("13811111111")});
    SmsQueue::enqueue({{QStringLiteral("到了吗"), QStringLiteral("13811111111"), {}, QStringLiteral("张三"), {}, true},
                       {QStringLiteral("再发"), QStringLiteral("13822222222"), {}, QStringLiteral("李四"), {}, true},
                       {QStringLiteral("等着"), QStringLiteral("13833333333"), {}, QStringLiteral("王五"), {}, true}});
    QList<qint64> ids;
    for (QSqlQuery q = Sql::exec(QStringLiteral("SELECT ReadySmsId FROM Ready_sms ORDER BY ReadySmsId")); q.next();)
        ids.append(q.value(0).toLongLong());
    QCOMPARE(ids.size(), 3);
    // Claiming without sending leaves the first two rows as a stopped sender would, claimed and
    // unsettled; the third stays simply waiting.
    QVERIFY(SmsQueue::claim(ids[0]));
    QVERIFY(SmsQueue::claim(ids[1]));

    CliResult r = runCliIn(home.path(), {QStringLiteral("sms-queue"), QStringLiteral("unknown")});
    QCOMPARE(r.exitCode, 0);
    // Only the two claimed rows are listed, in id order, each as id, number, name and text
    // separated by two spaces; the unclaimed third must not appear.
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("%1  13811111111  张三  到了吗").arg(ids[0]),
                          QStringLiteral("%1  13822222222  李四  再发").arg(ids[1])}));

    // The verdict "sent" removes the row and logs it; the verdict "resend" drops only the claim,
    // as the checks below show.
    r = runCliIn(home.path(), {QStringLiteral("sms-queue"), QStringLiteral("settle"), QString::number(ids[0]),
                               QStringLiteral("sent")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = runCliIn(home.path(), {QStringLiteral("sms-queue"), QStringLiteral("settle"), QString::number(ids[1]),
                               QStringLiteral("resend")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The first is logged as sent, as a send would have logged it; the second waits to go again.
    QSqlQuery log = Sql::exec(QStringLiteral("SELECT isOk, MobileNo, SmsInfo, CustomName FROM S_SmsLog"));
    QVERIFY(log.next());
    QCOMPARE(log.value(0).toString(), QStringLiteral("是"));
    QCOMPARE(log.value(1).toString(), QStringLiteral("13811111111"));
    QCOMPARE(log.value(2).toString(), QStringLiteral("到了吗"));
    QCOMPARE(log.value(3).toString(), QStringLiteral("张三"));
    QVERIFY(!log.next());
    // There is only one customer row, so a non-empty LastSmsDate shows that the sent verdict
    // stamped it.
    QVERIFY(!Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo")).toString().isEmpty());
    QVERIFY(!SmsQueue::load(ids[0]));
    // Two rows are sendable: the resent second row and the never-claimed third.
    QCOMPARE(SmsQueue::sendableCount(), 2);
    QVERIFY(SmsQueue::unknownState().isEmpty());
    r = runCliIn(home.path(), {QStringLiteral("sms-queue"), QStringLiteral("unknown")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QString());
}

void tst_SmsQueueCli::badSettleChangesNothing_data()
{
    QTest::addColumn<QStringList>("args"); // after "sms-queue settle"; "UNCLAIMED" and "CLAIMED" stand for ids
    QTest::addColumn<QString>("said");
    const QString notUnknown = QStringLiteral("不是发送状态未知的短信");
    // These three fail the same check, that the row must be claimed and unsettled; an id with no
    // row, such as 987654, gets the same message as a row never claimed.
    QTest::newRow("row never handed to the phone")
        << QStringList{QStringLiteral("UNCLAIMED"), QStringLiteral("sent")} << notUnknown;
    QTest::newRow("resend of a waiting row")
        << QStringList{QStringLiteral("UNCLAIMED"), QStringLiteral("resend")} << notUnknown;
    QTest::newRow("no such row") << QStringList{QStringLiteral("987654"), QStringLiteral("sent")} << notUnknown;
    QTest::newRow("not a number") << QStringList{QStringLiteral("x1"), QStringLiteral("sent")}
                                  << QStringLiteral("短信序号不正确：x1");
    QTest::newRow("negative") << QStringList{QStringLiteral("-3"), QStringLiteral("sent")}
                              << QStringLiteral("短信序号不正确：-3");
    // With a claimed id, the only thing wrong is the verdict or the argument count, so these cases
    // reach the usage message.
    QTest::newRow("unknown verdict") << QStringList{QStringLiteral("CLAIMED"), QStringLiteral("maybe")}
                                     << QStringLiteral("用法：sms-queue settle");
    QTest::newRow("verdict missing") << QStringList{QStringLiteral("CLAIMED")}
                                     << QStringLiteral("用法：sms-queue settle");
    QTest::newRow("too many") << QStringList{QStringLiteral("CLAIMED"), QStringLiteral("sent"), QStringLiteral("x")}
                              << QStringLiteral("用法：sms-queue settle");
}

void tst_SmsQueueCli::badSettleChangesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    TestHome home;
    SmsQueue::enqueue({{QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, {}, true},
                       {QStringLiteral("b"), QStringLiteral("13822222222"), {}, {}, {}, true}});
    // nextSendable returns the first waiting row; once that row is claimed it is skipped, so the
    // second call returns the other row.
    const qint64 claimed = SmsQueue::nextSendable()->id;
    QVERIFY(SmsQueue::claim(claimed));
    const qint64 unclaimed = SmsQueue::nextSendable()->id;
    // UNCLAIMED is replaced before CLAIMED because CLAIMED is part of UNCLAIMED; the other order
    // would leave "UN" in front of an id.
    args.replaceInStrings(QStringLiteral("UNCLAIMED"), QString::number(unclaimed));
    args.replaceInStrings(QStringLiteral("CLAIMED"), QString::number(claimed));
    const QString before = snapshot();

    const CliResult r =
        runCliIn(home.path(), QStringList{QStringLiteral("sms-queue"), QStringLiteral("settle")} + args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Any parse or check failure must happen before a write: the whole snapshot text must match
    // character for character.
    QCOMPARE(snapshot(), before);
}

QTEST_GUILESS_MAIN(tst_SmsQueueCli)
#include "tst_SmsQueueCli.moc"
