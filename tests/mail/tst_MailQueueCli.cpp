/*
 * Runs the mail-queue command-line tool as a separate process on a fresh program home, then checks
 * its exit code, stdout and stderr, what a local SMTP test server received, and what the queue
 * tables hold afterwards. The tests write accounts and queued mails in-process through
 * MailAccountStore and MailQueue before calling runCliIn with home.path(). The tool therefore sees
 * only what was written into that home's database. Each _data function supplies the rows: refusal
 * patterns, failure scenarios or operator verdicts. The column helper reads back one column of the
 * tables so a whole query can be compared against a sorted expected list.
 */
#include "CliRun.h"
#include "SmtpTestServer.h"

#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace {

// Returns the first column of every row the query yields, as strings in row order. A query with no
// rows gives an empty list, which is what the rows expecting nothing left in a table compare
// against.
QStringList column(const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    QSqlQuery q = Sql::exec(sql, values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// The command-line sender as a user runs it: the real tool on a program home, against a local SMTP server.
class TestMailQueueCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the recipient patterns the server refuses and the exit code expected from the
    // run. It also gives the addresses that must arrive and those left in S_EmailWait, both
    // already sorted because they are compared with sorted server data and ORDER BY results.
    void runOnceSendsTheQueue_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("stillWaiting");

        QTest::newRow("both delivered") << QStringList() << 0
                                        << QStringList{QStringLiteral("li@example.com"),
                                                       QStringLiteral("wang@example.com")}
                                        << QStringList();
        // Refusing the li@ pattern fails only the first recipient. Wang's mail still goes out, but
        // the run exits 1 because not every mail it took was sent.
        QTest::newRow("first refused") << QStringList{QStringLiteral("li@")} << 1
                                       << QStringList{QStringLiteral("wang@example.com")}
                                       << QStringList{QStringLiteral("li@example.com")};
    }

    void runOnceSendsTheQueue()
    {
        QFETCH(QStringList, refused);
        QFETCH(int, exitCode);
        QFETCH(QStringList, received);
        QFETCH(QStringList, stillWaiting);

        // The tool is pointed at home.path(), so the account and queue written below must land in
        // that home's database for the process to find them.
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        config.refuseRcpt = refused;
        SmtpTestServer server(config);
        // A zero port fails the test here instead of later as a confusing connection error inside
        // the tool.
        QVERIFY(server.port());
        MailAccount a;
        a.showName = QStringLiteral("棠岳小店");
        a.emailAddress = QStringLiteral("shop@shop.test");
        a.userName = QStringLiteral("shop");
        a.password = QStringLiteral("pw1");
        a.smtpHost = QStringLiteral("127.0.0.1");
        a.port = server.portText();
        MailAccountStore::save(a);

        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"),
                 {QStringLiteral("李四")});
        // In a fresh home the newest CustomId is the row just inserted. Only li's mail carries it,
        // so LastEmailDate later shows whether that mail went out.
        const int customer = Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toInt();
        MailQueue::Content c;
        // ?%? is the salutation slot that each recipient's prefixWord fills, so the two mails
        // differ only in recipient and greeting.
        c.plainMsg = QStringLiteral("?%?，您好！");
        c.sendMsg = QStringLiteral("<p>?%?，您好！</p>");
        MailQueue::Recipient li;
        li.sendToList = QStringLiteral("li@example.com");
        li.subject = QStringLiteral("新品通知");
        li.customId = customer;
        li.prefixWord = QStringLiteral("李先生");
        // Wang starts as a copy of li and keeps the subject, then drops customId, so only li's
        // delivery can stamp the customer.
        MailQueue::Recipient wang = li;
        wang.sendToList = QStringLiteral("wang@example.com");
        wang.customId = QVariant();
        wang.prefixWord = QStringLiteral("王女士");
        MailQueue::enqueue(c, {li, wang});

        const CliResult cli =
            runCliIn(home.path(), {QStringLiteral("mail-queue"), QStringLiteral("run"), QStringLiteral("--once")});
        // On a wrong exit code the tool's stdout and stderr are printed, so the cause shows in the
        // test log.
        QVERIFY2(cli.exitCode == exitCode, qPrintable(cli.out + cli.err));
        const QString out = cli.out;

        // One line a mail, and the server has exactly the delivered ones.
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two queued mails give two output lines whatever their fate. Only the lines starting with
        // 成功 and a space count as delivered.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^成功 "))).size(), received.size());
        QCOMPARE(server.messageCount(), int(received.size()));
        QStringList got;
        // Server messages are numbered from 1. The first envelope recipient of each is collected
        // and sorted, so delivery order does not matter.
        for (int n = 1; n <= server.messageCount(); ++n)
            got << server.envelope(n).value(QStringLiteral("to")).toArray().first().toString();
        got.sort();
        QCOMPARE(got, received);

        // Delivered rows moved to the results; refused ones wait for the next run.
        QCOMPARE(column(QStringLiteral("SELECT SendToList FROM S_EmailWait ORDER BY SendToList")), stillWaiting);
        QCOMPARE(column(QStringLiteral("SELECT SendToList FROM S_EmailResult WHERE isOk = ? ORDER BY SendToList"),
                        {QStringLiteral("成功")}),
                 received);
        // A finished run must leave no mail claimed but undecided, whether the server refused it
        // or not.
        QCOMPARE(MailQueue::unknownState().size(), 0);
        // The customer is stamped only when the mail went out.
        const bool stamped =
            !Sql::scalar(QStringLiteral("SELECT LastEmailDate FROM S_CustomInfo WHERE CustomId = ?"), {customer})
                 .isNull();
        // Expected true only in the both-delivered row, the only one where li's mail reached the
        // server.
        QCOMPARE(stamped, refused.isEmpty());
    }

    // Cron and scripts read the exit code: 0 only when every mail the run took was sent (or there was none),
    // else 1 with the reason on stderr.
    void runExitCodeTellsFailure_data()
    {
        // scenario picks the setup below; an empty string keeps the default of a valid account and
        // three queued mails. once adds --once. received counts the messages the server must hold,
        // and the remaining mails must stay queued.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("once");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("received");
        QTest::newRow("everything sent") << "" << false << 0 << "" << 3;
        QTest::newRow("empty queue") << "empty" << true << 0 << "" << 0;
        QTest::newRow("no account") << "no account" << true << 1 << "没有设置邮件账号" << 0;
        QTest::newRow("server unreachable") << "unreachable" << true << 1 << "连接服务器失败" << 0;
        QTest::newRow("password refused") << "password" << true << 1 << "身份验证失败" << 0;
        // With dieAfter set to 1, one mail arrives before the server fails. The run is expected to
        // end with two mails still queued and the login reason on stderr.
        QTest::newRow("server dies mid-run") << "dies" << false << 1 << "所有邮箱都无法登录" << 1;
        QTest::newRow("database error") << "database" << false << 1 << "数据库出错" << 0;
    }
    void runExitCodeTellsFailure()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, once);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QFETCH(int, received);

        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        if (scenario == QLatin1String("dies"))
            config.dieAfter = 1;
        SmtpTestServer server(config);
        QVERIFY(server.port());
        if (scenario != QLatin1String("no account")) {
            MailAccount a;
            a.emailAddress = QStringLiteral("shop@shop.test");
            a.userName = QStringLiteral("shop");
            a.password = scenario == QLatin1String("password") ? QStringLiteral("wrong") : QStringLiteral("pw1");
            a.smtpHost = QStringLiteral("127.0.0.1");
            a.port = server.portText();
            // An interval of 0 removes the wait between mails in the real process, where no
            // sleeper can be injected, so multi-mail rows finish quickly.
            a.intervalSeconds = QStringLiteral("0");
            if (scenario == QLatin1String("unreachable")) {
                QTcpServer closed; // a port just freed: nothing listens there
                QVERIFY(closed.listen(QHostAddress::LocalHost));
                a.port = QString::number(closed.serverPort());
            }
            MailAccountStore::save(a);
        }
        if (scenario != QLatin1String("empty")) {
            MailQueue::Content c;
            c.plainMsg = QStringLiteral("hi");
            c.sendMsg = QStringLiteral("<p>hi</p>");
            QList<MailQueue::Recipient> rs;
            for (int i = 1; i <= 3; ++i) {
                MailQueue::Recipient r;
                r.sendToList = QStringLiteral("c%1@example.com").arg(i);
                r.subject = QStringLiteral("问候");
                rs << r;
            }
            QVERIFY(MailQueue::enqueue(c, rs));
        }
        // The trigger aborts every insert into S_EmailSending, so the run's write there fails
        // before any mail is sent. The row expects exit 1, the database reason on stderr and all
        // three mails still waiting.
        if (scenario == QLatin1String("database"))
            Sql::run(QStringLiteral("CREATE TRIGGER claim_fails BEFORE INSERT ON S_EmailSending "
                                    "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));

        QStringList args{QStringLiteral("mail-queue"), QStringLiteral("run")};
        if (once)
            args << QStringLiteral("--once");
        const CliResult cli = runCliIn(home.path(), args);
        QVERIFY2(cli.exitCode == exitCode, qPrintable(QString::number(cli.exitCode) + cli.out + cli.err));
        QVERIFY2(cli.err.contains(reason), qPrintable(cli.err));
        QCOMPARE(server.messageCount(), received);
        // Received mails leave the queue and the others wait: 3 minus received, or 0 when nothing
        // was queued.
        QCOMPARE(MailQueue::waitingCount(), scenario == QLatin1String("empty") ? 0 : 3 - received);
        QVERIFY(MailQueue::unknownState().isEmpty());
    }

    // A mail a crash left undecided is listed, and only such a mail takes the operator's verdict.
    void undecidedMailIsSettledByTheOperator_data()
    {
        // verdict is passed to settle. claimed says whether a's mail is claimed first, as a crash
        // mid-send would leave it. waiting, sendable and results are the addresses expected in
        // S_EmailWait, among sendableIds and in S_EmailResult after settling.
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("claimed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("waiting");
        QTest::addColumn<QStringList>("sendable");
        QTest::addColumn<QStringList>("results");
        const QString a = QStringLiteral("a@example.com");
        const QString b = QStringLiteral("b@example.com");
        QTest::newRow("arrived") << "sent" << true << 0 << QStringList{b} << QStringList{b} << QStringList{a};
        QTest::newRow("send again") << "resend" << true << 0 << QStringList{a, b} << QStringList{a, b} << QStringList();
        // Settling a mail that was never claimed must fail with exit 1 and change no table.
        QTest::newRow("not undecided") << "sent" << false << 1 << QStringList{a, b} << QStringList{a, b}
                                       << QStringList();
    }

    void undecidedMailIsSettledByTheOperator()
    {
        QFETCH(QString, verdict);
        QFETCH(bool, claimed);
        QFETCH(int, exitCode);
        QFETCH(QStringList, waiting);
        QFETCH(QStringList, sendable);
        QFETCH(QStringList, results);

        TestHome home;
        MailQueue::Content c;
        c.plainMsg = QStringLiteral("hi");
        c.sendMsg = QStringLiteral("<p>hi</p>");
        MailQueue::Recipient r;
        r.subject = QStringLiteral("问候");
        r.sendToList = QStringLiteral("a@example.com");
        MailQueue::Recipient r2 = r;
        r2.sendToList = QStringLiteral("b@example.com");
        MailQueue::enqueue(c, {r, r2});
        // The listing check below expects this first sendable id to be a's mail. value(0) yields 0
        // if the list were empty.
        const qint64 first = MailQueue::sendableIds().value(0);
        // claim marks the mail as being sent without sending it, which is the undecided state the
        // unknown command lists.
        if (claimed)
            MailQueue::claim(first);

        const CliResult list = runCliIn(home.path(), {QStringLiteral("mail-queue"), QStringLiteral("unknown")});
        QCOMPARE(list.exitCode, 0);
        // Each undecided mail is one line of id, address and subject separated by two spaces. With
        // nothing claimed the listing is empty and still exits 0.
        QCOMPARE(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 claimed ? QStringList{QStringLiteral("%1  a@example.com  问候").arg(first)} : QStringList());

        const CliResult settled = runCliIn(
            home.path(), {QStringLiteral("mail-queue"), QStringLiteral("settle"), QString::number(first), verdict});
        QVERIFY2(settled.exitCode == exitCode, qPrintable(settled.err));
        QCOMPARE(column(QStringLiteral("SELECT SendToList FROM S_EmailWait ORDER BY SendToList")), waiting);
        QStringList ready;
        for (qint64 id : MailQueue::sendableIds())
            ready << MailQueue::load(id)->recipient.sendToList;
        QCOMPARE(ready, sendable);
        QCOMPARE(column(QStringLiteral("SELECT SendToList FROM S_EmailResult")), results);
        // One undecided mail would remain only if settling a claimed mail had failed. Every row
        // here either settles it or never claimed it, so 0 is expected.
        QCOMPARE(MailQueue::unknownState().size(), claimed && exitCode != 0 ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestMailQueueCli)
#include "tst_MailQueueCli.moc"
