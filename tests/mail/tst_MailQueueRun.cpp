/*
 * Drives TEmailTrd directly in the test process against a local SMTP test server. It checks
 * delivered bytes, envelopes, account rotation, pauses, stops, failed logins and rejected
 * addresses. Watch records the run's signals and replaces its sleeper, so waits are counted
 * instead of spent. Most tests call execute() on the calling thread, while the last two start the
 * sender as a thread and read runFinished. Accounts are saved through MailAccountStore and mails
 * through MailQueue::enqueue. Results are read back from the queue tables and from the server's
 * recorded messages, envelopes and events.
 */
#include "HostileAddresses.h"
#include "SmtpTestServer.h"

#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/MailBuilder.h"
#include "mail/MailQueue.h"
#include "mail/MessageId.h"
#include "mail/TEmailTrd.h"

#include <QTimeZone>
#include <QtTest>

namespace {

// Pins every input the mail code takes from the machine: a fixed clock, a random source that
// always returns 0, a fixed host name and a fixed IPv4. The delivery test gives this same
// environment to the sender and to its own MailBuilder, so both should produce identical text.
MailEnvironment fixedEnvironment()
{
    MailEnvironment env;
    env.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 3, 5), QTimeZone(8 * 3600)); };
    env.random = [](quint32) { return 0u; };
    env.hostName = QStringLiteral("OFFICEPC");
    env.ipv4 = QStringLiteral("192.168.1.86");
    return env;
}

// Saves an account for the local server whose address is the user name at the test domain, and
// returns it so tests can compare sender fields. Calling it twice adds a second account, which is
// how the rotation and failed-login tests get two. An empty perConnection leaves
// mailsPerConnection empty.
MailAccount addAccount(quint16 port, const QString &user, const QString &password, const QString &perConnection = {})
{
    MailAccount a;
    a.showName = QStringLiteral("棠岳小店");
    a.emailAddress = user + QStringLiteral("@shop.test");
    a.userName = user;
    a.password = password;
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = QString::number(port);
    a.mailsPerConnection = perConnection;
    MailAccountStore::save(a);
    return a;
}

// Everything a run shows, in order.
struct Watch {
    QStringList memo, results, titles;
    QList<int> pausedAfter; // mails delivered when each pause began
    QList<qint64> sleeps;
    // delivered counts successful mailFinished signals, and pausedAfter snapshots it, so a pause
    // that begins after the third delivery records 3.
    int delivered = 0;

    explicit Watch(TEmailTrd &t)
    {
        QObject::connect(&t, &TEmailTrd::memo, [this](const QString &l) { memo << l; });
        QObject::connect(&t, &TEmailTrd::resultChanged, [this](const QString &l) { results << l; });
        QObject::connect(&t, &TEmailTrd::titleChanged, [this](const QString &l) { titles << l; });
        QObject::connect(&t, &TEmailTrd::pauseStarted,
                         [this](const QString &, const QString &) { pausedAfter << delivered; });
        QObject::connect(&t, &TEmailTrd::mailFinished,
                         [this](int, const QString &, bool ok, const QString &) { delivered += ok; });
        // The sleeper records each requested wait in milliseconds instead of blocking, so interval
        // and pause lengths can be checked and runs stay fast.
        t.setSleeper([this](qint64 ms) { sleeps << ms; });
    }
};

// Queues count mails to c1 through cN at the domain, all sharing one content. The body has a line
// starting with a dot after CRLF, so every delivered body must survive SMTP dot handling. Each
// recipient gets its own prefixWord, and each file becomes an attachment with the second member
// left empty.
void queueMails(int count, const QString &domain = QStringLiteral("example.com"), const QStringList &files = {})
{
    MailQueue::Content c;
    c.plainMsg = QStringLiteral("?%?，您好！\r\n.本店新到货品。");
    c.sendMsg = QStringLiteral("<p>?%?，您好！</p>");
    for (const QString &f : files)
        c.attachments << MailQueue::Attachment{f, {}};
    QList<MailQueue::Recipient> rs;
    for (int i = 1; i <= count; ++i) {
        MailQueue::Recipient r;
        r.sendToList = QStringLiteral("c%1@%2").arg(i).arg(domain);
        r.subject = QStringLiteral("新品通知 ###");
        r.prefixWord = QStringLiteral("客户%1").arg(i);
        r.subjectCompany = QStringLiteral("棠岳");
        rs << r;
    }
    MailQueue::enqueue(c, rs);
}

} // namespace

class TestMailQueueRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliveredMailEqualsTheBuiltMessage()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        const MailAccount account = addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"),
                 {QStringLiteral("张三")});
        const int customer = Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toInt();
        // The attachment has a non-ASCII file name and 20000 bytes. The same file is loaded into
        // MailParts below, so both sides encode identical input.
        QFile file(home.file(QStringLiteral("价目表.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, 'p'));
        file.close();
        MailQueue::Content c;
        // The body combines the ?%? slot, a line starting with a dot and a trailing CRLF. The
        // expected message below fills it with prefixWord in the body and subjectSalutation in the
        // subject.
        c.plainMsg = QStringLiteral("?%?：\r\n.点开头的行\r\n");
        c.sendMsg = QStringLiteral("<p>?%?</p>");
        c.attachments = {{file.fileName(), {}}};
        MailQueue::Recipient r;
        r.sendToList = QStringLiteral("zhang@example.com;");
        r.ccList = QStringLiteral("boss@example.com");
        r.subject = QStringLiteral("?%?的账单");
        r.customId = customer;
        r.prefixWord = QStringLiteral("张先生");
        r.subjectSalutation = QStringLiteral("张三");
        MailQueue::enqueue(c, {r});

        TEmailTrd run;
        run.setEnvironment(fixedEnvironment());
        run.setSmtpOptions(SmtpClient::Options());
        Watch watch(run);
        const TEmailTrd::Outcome out = run.execute();
        QCOMPARE(out.delivered, 1);
        QCOMPARE(out.failed, 0);
        QVERIFY(watch.memo.contains(QStringLiteral("发送完成。")));

        MailMessage m;
        m.senderAddress = account.emailAddress;
        m.displayName = account.showName;
        // The raw list, trailing semicolon included, is given to the builder, so it sees the same
        // input the sender did.
        m.toList = r.sendToList;
        m.ccList = r.ccList;
        m.subject = QStringLiteral("张三的账单");
        m.plainText = QStringLiteral("张先生：\r\n.点开头的行\r\n");
        m.htmlText = QStringLiteral("<p>张先生</p>");
        // The expected text comes from a fresh MessageId and builder under the same fixed
        // environment. Any difference in headers, encoding or attachment fails the byte
        // comparison.
        MessageId ids(fixedEnvironment());
        MailBuilder builder(fixedEnvironment(), &ids);
        MailParts parts({file.fileName()}, {});
        QVERIFY(parts.load());
        QCOMPARE(server.message(1), builder.buildText(m, parts));
        const QJsonObject env = server.envelope(1);
        // Two envelope recipients: the To address and the Cc address.
        QCOMPARE(env.value(QStringLiteral("to")).toArray().size(), 2);
        QCOMPARE(env.value(QStringLiteral("from")).toString(), account.emailAddress);

        QCOMPARE(MailQueue::waitingCount(), 0);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult WHERE isOk = ? AND customId = ?"),
                            {QStringLiteral("成功"), customer}),
                 1);
        // The customer's LastEmailDate comes from the run's clock, hence the fixed prefix.
        QVERIFY(Sql::scalar(QStringLiteral("SELECT LastEmailDate FROM S_CustomInfo WHERE CustomId = ?"), {customer})
                    .toString()
                    .startsWith(QStringLiteral("2024-03-05")));
    }

    void refusedMailStaysQueued()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        // The pattern makes the server refuse c1, the first queued mail, and accept c2.
        config.refuseRcpt = {QStringLiteral("c1@")};
        SmtpTestServer server(config);
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        queueMails(2);
        TEmailTrd run;
        Watch watch(run);
        const TEmailTrd::Outcome out = run.execute();
        QCOMPARE(out.delivered, 1);
        QCOMPARE(out.failed, 1);
        QCOMPARE(watch.titles.last(), QStringLiteral("共发送1封邮件，失败1封。"));
        QCOMPARE(watch.memo.last(), QStringLiteral("共发送1封邮件，失败1封。"));
        // The second mail is announced with the same number as the failed one.
        QVERIFY(watch.results.contains(QStringLiteral("第1封邮件发送失败。")));
        const qsizetype failedAt = watch.results.indexOf(QStringLiteral("第1封邮件发送失败。"));
        // Searching from failedAt must hit the very next entry, so no other result line falls
        // between the failure and the next announcement.
        QCOMPARE(watch.results.indexOf(QStringLiteral("正在发送第1封邮件(共2封)..."), failedAt), failedAt + 1);
        QCOMPARE(MailQueue::waitingCount(), 1);
        // The only sendable row left is the refused address.
        const auto left = MailQueue::load(MailQueue::sendableIds().value(0));
        QVERIFY(left);
        QCOMPARE(left->recipient.sendToList, QStringLiteral("c1@example.com"));
    }

    void accountsRotateAfterTheirMailsPerConnection()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("first:pw1"), QStringLiteral("second:pw2")};
        SmtpTestServer server(config);
        // With five mails per connection, mails 1 to 5 go through first on connection 1 and mail 6
        // through second on connection 2. The account changes together with the connection.
        addAccount(server.port(), QStringLiteral("first"), QStringLiteral("pw1"), QStringLiteral("5"));
        addAccount(server.port(), QStringLiteral("second"), QStringLiteral("pw2"), QStringLiteral("5"));
        queueMails(6);
        TEmailTrd run;
        Watch watch(run);
        QCOMPARE(run.execute().delivered, 6);
        for (int n = 1; n <= 6; ++n) {
            const QJsonObject e = server.envelope(n);
            QCOMPARE(e.value(QStringLiteral("login")).toString(),
                     n <= 5 ? QStringLiteral("first") : QStringLiteral("second"));
            QCOMPARE(e.value(QStringLiteral("conn")).toInt(), n <= 5 ? 1 : 2);
        }
        // The interval of one second is kept between mails on one connection.
        QCOMPARE(watch.sleeps, QList<qint64>(4, 1000));
    }

    void batchesPause()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        MailAccount a;
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        // Pause settings of 3 and 2 with nine mails: the sender must begin a pause after the third
        // and the seventh delivery. The two pauses together make four sleeps of 60000 ms.
        MailAccountStore::savePauseSettings({QStringLiteral("3"), QStringLiteral("2")});
        queueMails(9);
        TEmailTrd run;
        Watch watch(run);
        QCOMPARE(run.execute().delivered, 9);
        QCOMPARE(watch.pausedAfter, (QList<int>{3, 7}));
        QCOMPARE(watch.sleeps.count(60000), 4);
        // A pause drops the connection: three connections for nine mails.
        QCOMPARE(server.envelope(9).value(QStringLiteral("conn")).toInt(), 3);
    }

    void stopDuringDataKeepsTheMail()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        QFile file(home.file(QStringLiteral("big.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 100 KiB of attachment keeps the DATA phase long enough for progressChanged to report a
        // position above zero mid-transfer.
        file.write(QByteArray(100 * 1024, 'b'));
        file.close();
        queueMails(2, QStringLiteral("example.com"), {file.fileName()});
        TEmailTrd run;
        Watch watch(run);
        connect(&run, &TEmailTrd::progressChanged, &run, [&run](qint64 at) {
            // The first progress above zero asks for a stop while the message body is still being
            // written.
            if (at > 0)
                run.requestStop();
        });
        const TEmailTrd::Outcome out = run.execute();
        QVERIFY(out.stopped);
        QCOMPARE(out.delivered, 0);
        QVERIFY(watch.memo.contains(QStringLiteral("发送终止。")));
        // Both mails wait again and none is left undecided, so a stop before the end of data
        // counts as not sent.
        QCOMPARE(MailQueue::waitingCount(), 2);
        QVERIFY(MailQueue::unknownState().isEmpty());
        // Gives the server time to record anything late, so an abandoned DATA is shown never to
        // count as a message.
        QThread::msleep(200);
        QCOMPARE(server.messageCount(), 0);
    }

    // Each account is tried once for the mail; then the run ends instead of repeating failed log-ins.
    void failingAccountsEndTheRun()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:right")};
        SmtpTestServer server(config);
        // Both accounts log in as shop with a wrong password, so each login is refused with 535.
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("wrong-1"));
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("wrong-2"));
        queueMails(3);
        TEmailTrd run;
        Watch watch(run);
        const TEmailTrd::Outcome out = run.execute();
        QCOMPARE(out.delivered, 0);
        // Two AUTH events with three mails waiting: each account is tried once in the whole run,
        // not once per mail.
        QCOMPARE(server.events().filter(QStringLiteral("AUTH")).size(), 2);
        QCOMPARE(MailQueue::waitingCount(), 3);
        const QString all = watch.memo.join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("身份验证失败：535")));
        // Neither password may appear in the memo, as typed or in base64, the form an SMTP AUTH
        // exchange carries it in.
        for (const QByteArray &pw : {QByteArray("wrong-1"), QByteArray("wrong-2")}) {
            QVERIFY(!all.contains(QString::fromLatin1(pw)));
            QVERIFY(!all.contains(QString::fromLatin1(pw.toBase64())));
        }
    }

    void mailOfUnknownStateIsNotResent()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        queueMails(2);
        MailQueue::claim(MailQueue::sendableIds().first()); // as a crash after the end of data leaves it
        TEmailTrd run;
        Watch watch(run);
        QCOMPARE(run.execute().delivered, 1);
        QCOMPARE(server.messageCount(), 1);
        QCOMPARE(server.envelope(1).value(QStringLiteral("to")).toArray().first().toString(),
                 QStringLiteral("c2@example.com"));
        // The memo must name c1 in an unknown-state line, so the operator sees which mail is held
        // back.
        QVERIFY(!watch.memo.filter(QStringLiteral("发送状态未知")).filter(QStringLiteral("c1@example.com")).isEmpty());
        // c1 still counts as waiting: it is held back, not removed.
        QCOMPARE(MailQueue::waitingCount(), 1);
    }

    // Whatever the queue holds, an address that could add SMTP commands never reaches the server: its mail
    // fails with the reason and stays queued, and the mails around it arrive as they are.
    void hostileRecipientsNeverReachTheServer()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        MailQueue::Content c;
        c.plainMsg = QStringLiteral("您好");
        c.sendMsg = QStringLiteral("<p>您好</p>");
        MailQueue::Recipient first;
        first.sendToList = QStringLiteral("first@example.com");
        first.subject = QStringLiteral("问候");
        // enqueue returns the serial that the hostile rows are attached to; zero fails the test.
        const int serial = MailQueue::enqueue(c, {first});
        QVERIFY(serial);
        // Written past the queue's own check, as an older program or another tool may have left them.
        const QList<HostileAddress> hostile = hostileAddresses();
        // Rows go straight into S_EmailWait with both flags false, bypassing enqueue, and share
        // the first mail's serial.
        auto insertRow = [serial](const QString &to, const QString &cc) {
            Sql::run(QStringLiteral("INSERT INTO S_EmailWait (SerialNo, isAttach, isImage, SendToList, CCList, "
                                    "EmailSubject) VALUES (?, ?, ?, ?, ?, ?)"),
                     {serial, false, false, to, cc, QStringLiteral("问候")});
        };
        for (const HostileAddress &h : hostile)
            insertRow(h.sendTo, h.cc);
        // A clean mail after the hostile ones shows that the run goes on past them.
        insertRow(QStringLiteral("last@example.com"), QString(QLatin1String("")));

        TEmailTrd run;
        Watch watch(run);
        QStringList failures;
        connect(&run, &TEmailTrd::mailFinished, &run, [&failures](int, const QString &, bool ok, const QString &why) {
            if (!ok)
                failures << why;
        });
        const TEmailTrd::Outcome out = run.execute();
        QCOMPARE(out.delivered, 2);
        QCOMPARE(out.failed, int(hostile.size()));
        QCOMPARE(server.messageCount(), 2);
        // Only two DATA commands reached the server, and each envelope holds exactly one
        // recipient, so no hostile address got into any transaction.
        QCOMPARE(server.events().filter(QStringLiteral("DATA")).size(), 2);
        QStringList got;
        for (int n = 1; n <= 2; ++n) {
            const QJsonArray to = server.envelope(n).value(QStringLiteral("to")).toArray();
            QCOMPARE(to.size(), 1);
            got << to.first().toString();
            // The subject goes out as an encoded word, not as raw header text.
            QVERIFY(server.message(n).contains("Subject: =?gb2312?"));
        }
        QCOMPARE(got, (QStringList{QStringLiteral("first@example.com"), QStringLiteral("last@example.com")}));
        for (const QString &why : failures) {
            QVERIFY2(why.contains(QStringLiteral("控制字符或尖括号")), qPrintable(why));
            // Each reason must be a single line without CR or LF, so the address it names cannot
            // split the log or the result text.
            QVERIFY(!why.contains(QLatin1Char('\r')) && !why.contains(QLatin1Char('\n')));
        }
        // Every hostile row stays waiting, and only the two clean mails have result rows.
        QCOMPARE(MailQueue::waitingCount(), qint64(hostile.size()));
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult")), 2);
        QVERIFY(MailQueue::unknownState().isEmpty());
    }

    // The account's own address goes into MAIL FROM: one that could add commands sends nothing at all.
    void hostileSenderAddressSendsNothing()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        // The store refuses such an address now; a database older copies wrote may still hold one.
        Sql::run(QStringLiteral("UPDATE S_EmailSetup SET EmailAddress = ?"),
                 {QStringLiteral("shop@shop.test>\r\nRCPT TO:<evil@example.com")});
        queueMails(2);
        TEmailTrd run;
        Watch watch(run);
        const TEmailTrd::Outcome out = run.execute();
        QCOMPARE(out.delivered, 0);
        // The run ends with an error and names the 控制字符或尖括号 reason in the memo. The server never
        // even records a connection.
        QVERIFY(!out.error.isEmpty());
        QVERIFY(!watch.memo.filter(QStringLiteral("控制字符或尖括号")).isEmpty());
        QVERIFY(server.events().filter(QStringLiteral("CONNECT")).isEmpty());
        QCOMPARE(server.messageCount(), 0);
        // Both mails remain sendable rather than claimed or failed.
        QCOMPARE(MailQueue::sendableIds().size(), 2);
    }

    // Two senders on one database share the queue: every mail goes out exactly once, through one of them.
    void twoSendersSendEachMailOnce()
    {
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        addAccount(server.port(), QStringLiteral("shop"), QStringLiteral("pw1"));
        const int count = 20;
        queueMails(count);
        TEmailTrd first, second;
        QSignalSpy firstDone(&first, &TEmailTrd::runFinished);
        QSignalSpy secondDone(&second, &TEmailTrd::runFinished);
        // Both senders start with sleeping disabled before either is waited on, so they work the
        // same database concurrently.
        for (TEmailTrd *t : {&first, &second}) {
            t->setSleeper([](qint64) {});
            t->start();
        }
        QVERIFY(first.wait(120000));
        QVERIFY(second.wait(120000));
        QCOMPARE(firstDone.size(), 1);
        QCOMPARE(secondDone.size(), 1);
        // runFinished carries the delivered count first and the failed count second. Across both
        // senders they must total 20 delivered and 0 failed.
        QCOMPARE(firstDone.first().at(0).toInt() + secondDone.first().at(0).toInt(), count);
        QCOMPARE(firstDone.first().at(1).toInt() + secondDone.first().at(1).toInt(), 0);
        QCOMPARE(server.messageCount(), count);
        QSet<QString> recipients;
        for (int n = 1; n <= count; ++n)
            recipients << server.envelope(n).value(QStringLiteral("to")).toArray().first().toString();
        // 20 distinct envelope recipients out of 20 messages means no mail went out twice.
        QCOMPARE(recipients.size(), count);
        QCOMPARE(MailQueue::waitingCount(), 0);
        // The result table must hold each address once, with no duplicate rows from the two
        // senders.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(DISTINCT SendToList) FROM S_EmailResult")), count);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult")), count);
    }

    void runsOnItsOwnThread()
    {
        TestHome home;
        SmtpTestServer server;
        MailAccount a;
        a.emailAddress = QStringLiteral("relay@shop.test");
        a.smtpHost = QStringLiteral("127.0.0.1");
        a.port = server.portText();
        // With needsAuth false the account has no user name or password set at all.
        a.needsAuth = false; // an open relay inside the company
        MailAccountStore::save(a);
        queueMails(2);
        TEmailTrd run;
        run.setSleeper([](qint64) {});
        QSignalSpy finished(&run, &TEmailTrd::runFinished);
        run.start();
        // The spy's wait runs the event loop until runFinished arrives from the thread. Its first
        // argument is the delivered count.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).toInt(), 2);
        // wait then joins the thread, which must end soon after it has reported.
        QVERIFY(run.wait(5000));
        QCOMPARE(MailQueue::waitingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMailQueueRun)
#include "tst_MailQueueRun.moc"
