/*
 * Tests the SMTP client from the reply parser upward. Replies are fed in arbitrary pieces to the
 * parser. A scripted peer records every command line so the dialogue order can be compared. A real
 * test server runs in plain, STARTTLS and implicit-TLS modes with chosen certificates and users.
 * The file checks dot-stuffing of message data across piece boundaries, and the probe used by the
 * account editor, both called directly and through the runner that answers on the caller's thread.
 * The helpers at the top build a loopback account and options with short timeouts.
 */
#include "SmtpTestServer.h"

#include "mail/SmtpClient.h"
#include "mail/SmtpReplyParser.h"

#include <QtTest>

using Step = ScriptedSmtpPeer::Step;

namespace {

// Builds an account aimed at the loopback address with the given port text and ssl flag. The
// default password matches the "shop:secret-pw" user that the security tests give the test server,
// so only the wrong-password rows pass another one.
MailAccount account(const QString &port, bool ssl, const QString &password = QStringLiteral("secret-pw"))
{
    MailAccount a;
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = port;
    a.userName = QStringLiteral("shop");
    a.password = password;
    a.emailAddress = QStringLiteral("shop@example.com");
    a.ssl = ssl;
    return a;
}

// Short timeouts keep the failing cases fast: silentServerTimesOut relies on the 1500 ms reply
// timeout to finish under its 5000 ms bound. An empty trusted list is what the "system authorities
// only" row passes.
SmtpClient::Options quickOptions(const QList<QSslCertificate> &trusted = {})
{
    SmtpClient::Options o;
    o.connectTimeoutMs = 3000;
    o.replyTimeoutMs = 1500; // also how long a clear attempt on an implicit-TLS port waits for a greeting
    o.trustedCertificates = trusted;
    o.localName = QStringLiteral("testhost");
    return o;
}

// Splits text into one-byte chunks so the scripted peer sends every byte as its own packet, making
// the client reassemble each reply from the smallest possible pieces.
QList<QByteArray> bytewise(const QByteArray &text)
{
    QList<QByteArray> out;
    for (char c : text)
        out << QByteArray(1, c);
    return out;
}

} // namespace

// Needed so that QList<Step> can be used as a QTest data column in dialogueStaysInStep_data.
Q_DECLARE_METATYPE(ScriptedSmtpPeer::Step)

class TestSmtpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the chunks fed in order, the codes of the complete replies expected, the line
    // count of the first reply and whether the parser ends in error. In "continuation not yet
    // ended" both lines use the "250-" form, so no final line has arrived: no reply yet and no
    // error either.
    void parserKeepsRepliesWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("linesOfFirst");
        QTest::addColumn<bool>("error");
        QTest::newRow("one packet, two replies")
            << QList<QByteArray>{"250 ok\r\n354 go\r\n"} << QList<int>{250, 354} << 1 << false;
        QTest::newRow("multi-line split mid-line")
            << QList<QByteArray>{"250-mail.test\r\n25", "0-AUTH LOGIN PLAIN\r", "\n250 8BITMIME\r\n"} << QList<int>{250}
            << 3 << false;
        QTest::newRow("continuation not yet ended")
            << QList<QByteArray>{"250-a\r\n250-b\r\n"} << QList<int>{} << 0 << false;
        QTest::newRow("bare code, bare LF") << QList<QByteArray>{"220\n"} << QList<int>{220} << 1 << false;
        QTest::newRow("codes differ inside one reply")
            << QList<QByteArray>{"250-a\r\n251 b\r\n"} << QList<int>{} << 0 << true;
        QTest::newRow("not a reply") << QList<QByteArray>{"hello\r\n"} << QList<int>{} << 0 << true;
        // A line of MaxLine + 10 bytes with no line end must put the parser into error instead of
        // buffering without limit.
        QTest::newRow("endless line") << QList<QByteArray>{QByteArray(SmtpReplyParser::MaxLine + 10, 'x')}
                                      << QList<int>{} << 0 << true;
    }
    // All chunks are fed before anything is read, so a reply split across feeds has to be joined
    // inside the parser. Replies are drained with hasReply/takeReply, and the line count is taken
    // from the first reply only.
    void parserKeepsRepliesWhole()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, codes);
        SmtpReplyParser p;
        for (const QByteArray &c : chunks)
            p.feed(c);
        QList<int> got;
        int firstLines = 0;
        while (p.hasReply()) {
            const SmtpReply r = p.takeReply();
            if (got.isEmpty())
                firstLines = int(r.lines.size());
            got << r.code;
        }
        QCOMPARE(got, codes);
        QTEST(firstLines, "linesOfFirst");
        QTEST(p.hasError(), "error");
    }

    // Replies arriving in pieces, several lines long, or as single bytes keep the dialogue in step.
    void dialogueStaysInStep_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QByteArray user = QByteArray("shop").toBase64();
        const QByteArray pw = QByteArray("secret-pw").toBase64();
        // Each Step pairs the command prefix the peer waits for with the chunks it sends back. The
        // first step has no prefix and is the greeting. The expected list holds the full lines the
        // peer received, ending with QUIT, which has no scripted reply. The username and password
        // travel base64-encoded, one per 334 prompt.
        QTest::newRow("multi-line greeting and EHLO in pieces")
            << QList<Step>{{{}, {"220-peer.test ready\r\n220-", "still greeting\r\n220 go\r\n"}},
                           {"EHLO",
                            {"250-peer.test\r\n250-SIZE 1000", "0\r\n250-AUTH LOGIN PLAIN\r\n", "250 HELP\r\n"}},
                           {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
                           {user, {"33", "4 UGFzc3dvcmQ6\r\n"}},
                           {pw, {"235 2.7.0 ok\r\n"}},
                           {"MAIL FROM", {"250-first\r\n", "250 second\r\n"}}}
            << QList<QByteArray>{"EHLO testhost", "AUTH LOGIN", user, pw, "MAIL FROM:<shop@example.com>", "QUIT"};
        // The AUTH PLAIN argument is the base64 of NUL, user, NUL, password: 1 + 4 + 1 + 9 = 15
        // bytes. The explicit length is required because the literal contains NUL bytes, which
        // would end a plain C-string conversion at the first one.
        QTest::newRow("every byte its own packet, server offers only PLAIN")
            << QList<Step>{{{}, bytewise("220 hi\r\n")},
                           {"EHLO", bytewise("250-peer\r\n250 AUTH PLAIN\r\n")},
                           {"AUTH PLAIN", bytewise("235 ok\r\n")},
                           {"MAIL FROM", bytewise("250 ok\r\n")}}
            << QList<QByteArray>{"EHLO testhost", "AUTH PLAIN " + QByteArray("\0shop\0secret-pw", 15).toBase64(),
                                 "MAIL FROM:<shop@example.com>", "QUIT"};
    }
    // open runs greeting, EHLO and log-in. The MAIL FROM in the first row is answered by a
    // two-line reply, so the 250 code proves the client read the whole reply before returning.
    void dialogueStaysInStep()
    {
        QFETCH(QList<Step>, steps);
        ScriptedSmtpPeer peer(steps);
        SmtpClient client(quickOptions());
        // The failure message is only diagnostic output, so an account with an empty port is
        // enough to build it.
        QVERIFY2(client.open(account(peer.portText(), false)), qPrintable(client.failureMessage(account({}, false))));
        const SmtpReply r = client.command("MAIL FROM:<shop@example.com>");
        QCOMPARE(r.code, 250);
        client.quit();
        QTEST(peer.received(), "expected");
    }

    void silentServerTimesOut()
    {
        // The peer greets, then never answers EHLO. open must give up within the reply timeout,
        // and this silence is reported as Failure::Auth with the timeout detail text.
        ScriptedSmtpPeer peer({{{}, {"220 hi\r\n"}}, {"EHLO", {}}});
        SmtpClient client(quickOptions());
        QElapsedTimer t;
        t.start();
        QVERIFY(!client.open(account(peer.portText(), false)));
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(client.failure(), SmtpClient::Failure::Auth);
        QCOMPARE(client.failureDetail(), QStringLiteral("等待服务器应答超时"));
    }

    // Columns: server mode, whether the server uses a self-signed certificate, the account's ssl
    // flag, the trust file loaded as extra certificates, the password, the expected failure as
    // int, and whether the finished connection is encrypted.
    void securityAndLogin_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("selfSigned");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("trust"); // test-ca.pem, selfsigned.pem or nothing
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("encrypted");
        const int none = int(SmtpClient::Failure::None);
        const QString ca = QStringLiteral("test-ca.pem");
        const QString pw = QStringLiteral("secret-pw");
        QTest::newRow("clear") << "plain" << false << false << ca << pw << none << false;
        QTest::newRow("STARTTLS asked") << "starttls" << false << true << ca << pw << none << true;
        // When the server offers STARTTLS the client upgrades even though the account did not ask
        // for ssl, so the log-in never goes out in clear.
        QTest::newRow("STARTTLS offered, not asked: log-in still protected")
            << "starttls" << false << false << ca << pw << none << true;
        // With implicit TLS the clear attempt waits the reply timeout for a greeting that never
        // comes, then the client connects again with TLS.
        QTest::newRow("implicit TLS after the clear attempt")
            << "implicit" << false << true << ca << pw << none << true;
        // An unknown certificate is reported as TlsAuth when it appears during the STARTTLS
        // upgrade, but as TlsConnect for implicit TLS, where the handshake is part of connecting.
        QTest::newRow("STARTTLS, unknown certificate")
            << "starttls" << true << true << ca << pw << int(SmtpClient::Failure::TlsAuth) << false;
        QTest::newRow("implicit, unknown certificate")
            << "implicit" << true << true << ca << pw << int(SmtpClient::Failure::TlsConnect) << false;
        // No extra certificates: the server's certificate, signed by the test CA, must then be
        // refused.
        QTest::newRow("STARTTLS, system authorities only")
            << "starttls" << false << true << QString() << pw << int(SmtpClient::Failure::TlsAuth) << false;
        // Trusting the server's own self-signed certificate directly makes it acceptable.
        QTest::newRow("pinned server certificate")
            << "starttls" << true << true << "selfsigned.pem" << pw << none << true;
        QTest::newRow("wrong password") << "plain" << false << false << ca << "wrong-pw"
                                        << int(SmtpClient::Failure::Auth) << false;
    }
    void securityAndLogin()
    {
        QFETCH(QString, mode);
        QFETCH(bool, selfSigned);
        QFETCH(bool, ssl);
        QFETCH(QString, trust);
        QFETCH(QString, password);
        QFETCH(int, failure);
        SmtpTestServer::Config config;
        config.mode = mode;
        config.selfSigned = selfSigned;
        config.users = {QStringLiteral("shop:secret-pw")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        QStringList logged;
        // QtMessageHandler is a plain function pointer, so the handler lambda cannot capture. It
        // reaches the list through this static instead. The old handler is restored right after
        // open, so only messages logged during open are gathered.
        static QStringList *sink;
        sink = &logged;
        QtMessageHandler old =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
        SmtpClient client(
            quickOptions(trust.isEmpty() ? QList<QSslCertificate>() : SmtpTestServer::certificates(trust)));
        const MailAccount a = account(server.portText(), ssl, password);
        const bool ok = client.open(a);
        qInstallMessageHandler(old);
        // The failure kind is checked first, and open must succeed exactly when no failure is
        // expected.
        QCOMPARE(int(client.failure()), failure);
        QCOMPARE(ok, failure == int(SmtpClient::Failure::None));
        if (ok) {
            QTEST(client.isEncrypted(), "encrypted");
            QCOMPARE(client.command("NOOP").code, 250);
            client.quit();
        }
        // Gives the server time to record the client's last commands before its event list is
        // read.
        QThread::msleep(100);
        const QStringList events = server.events();
        // Both certificate failures must happen before any AUTH; every other row, including the
        // wrong password, must have reached AUTH LOGIN.
        const bool certRefused =
            failure == int(SmtpClient::Failure::TlsAuth) || failure == int(SmtpClient::Failure::TlsConnect);
        if (certRefused) {
            // Refused before anything of the log-in went out.
            QVERIFY(events.filter(QStringLiteral("AUTH")).isEmpty());
            QVERIFY(client.failureDetail().contains(QStringLiteral("证书")));
        } else {
            QVERIFY2(!events.filter(QStringLiteral("AUTH LOGIN")).isEmpty(), qPrintable(events.join(',')));
        }
        // Neither the password nor what carried it shows in a message or the log.
        const QString texts = client.failureMessage(a) + client.error() + logged.join(QLatin1Char('\n'));
        QVERIFY(!texts.contains(password));
        QVERIFY(!texts.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    }

    // Lines starting with "." survive the transfer, also where a line starts right at a piece boundary.
    void dataIsDotStuffed()
    {
        // A server built with the default config has no users, so it accepts mail without log-in,
        // matching needsAuth = false below.
        SmtpTestServer server;
        QVERIFY(server.port());
        MailAccount a = account(server.portText(), false);
        a.needsAuth = false; // a relay that takes mail without log-in
        // The first piece is padded to exactly PieceSize: 78-byte filler lines are added while
        // more than 80 bytes remain, and a final 'y' line takes the rest. For example, with 100
        // bytes left one filler line leaves 22, and the last line is 20 'y' bytes plus CRLF.
        QByteArray first = "Subject: dots\r\n\r\n.one\r\n..two\r\n";
        while (SmtpClient::PieceSize - first.size() > 80)
            first += QByteArray(76, 'x') + "\r\n";
        first += QByteArray(SmtpClient::PieceSize - first.size() - 2, 'y') + "\r\n";
        QCOMPARE(first.size(), SmtpClient::PieceSize);
        MailText text;
        // The second piece begins with "." right at the piece boundary and contains a lone ".\r\n"
        // line. Unstuffed, that line would end the DATA phase early.
        text.pieces = {first, QByteArray(".at boundary\r\n.\r\nend\r\n")};
        SmtpClient client(quickOptions());
        QVERIFY(client.open(a));
        QCOMPARE(client.command("MAIL FROM:<shop@example.com>").code, 250);
        QCOMPARE(client.command("RCPT TO:<x@example.com>").code, 250);
        QCOMPARE(client.command("DATA").code, 354);
        QList<qint64> offsets;
        // The progress callback receives the cumulative byte offset after each piece: PieceSize
        // after the first and the full text size after the second.
        QCOMPARE(client.sendData(text, [&](qint64 o) { offsets << o; }), SmtpClient::DataResult::Sent);
        QCOMPARE(client.finishData().code, 250);
        client.quit();
        // What the server stored must equal the original text, so every dot added for transfer was
        // removed again on the server side.
        QCOMPARE(server.message(1), text.join());
        QCOMPARE(offsets, (QList<qint64>{SmtpClient::PieceSize, text.size()}));
        QVERIFY(server.events().filter(QStringLiteral("AUTH")).isEmpty());
    }

    // The probe passes with the right password. With a wrong one it reports AuthFailed, and its
    // detail starts with the server's 535 reply. On port 1, where the test server is not
    // listening, it reports ConnectFailed.
    void probeReportsLikeTheEditorShowsIt()
    {
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:secret-pw")};
        SmtpTestServer server(config);
        // Request fields in order: host, port text, user name, password, a flag left false here,
        // and needsAuth (named as such in probeAuthenticatesOnlyWhenAsked).
        SmtpProbe::Request r{QStringLiteral("127.0.0.1"),
                             server.portText(),
                             QStringLiteral("shop"),
                             QStringLiteral("secret-pw"),
                             false,
                             true};
        QCOMPARE(SmtpClient::probe(r, quickOptions()).outcome, SmtpProbe::Result::Outcome::Passed);
        r.password = QStringLiteral("nope");
        const SmtpProbe::Result bad = SmtpClient::probe(r, quickOptions());
        QCOMPARE(bad.outcome, SmtpProbe::Result::Outcome::AuthFailed);
        QVERIFY2(bad.detail.startsWith(QStringLiteral("535")), qPrintable(bad.detail));
        r.port = QStringLiteral("1");
        QCOMPARE(SmtpClient::probe(r, quickOptions()).outcome, SmtpProbe::Result::Outcome::ConnectFailed);
    }

    // The test takes the steps the sender takes: AUTH only when 需要身份验证 is on.
    void probeAuthenticatesOnlyWhenAsked_data()
    {
        using O = SmtpProbe::Result::Outcome;
        QTest::addColumn<bool>("serverAuth");
        QTest::addColumn<bool>("needsAuth");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("authSent");
        QTest::newRow("relay, no log-in") << false << false << int(O::Passed) << false;
        QTest::newRow("log-in server, no log-in asked") << true << false << int(O::Passed) << false;
        QTest::newRow("log-in server, log-in") << true << true << int(O::Passed) << true;
        // A server without users offers no log-in, so asking for one ends as AuthFailed without
        // any AUTH having been sent.
        QTest::newRow("relay, log-in asked") << false << true << int(O::AuthFailed) << false;
    }
    void probeAuthenticatesOnlyWhenAsked()
    {
        QFETCH(bool, serverAuth);
        QFETCH(bool, needsAuth);
        QFETCH(int, outcome);
        QFETCH(bool, authSent);
        SmtpTestServer::Config config;
        if (serverAuth)
            config.users = {QStringLiteral("shop:secret-pw")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        const SmtpProbe::Request r{QStringLiteral("127.0.0.1"),
                                   server.portText(),
                                   QStringLiteral("shop"),
                                   QStringLiteral("secret-pw"),
                                   false,
                                   needsAuth};
        const SmtpProbe::Result result = SmtpClient::probe(r, quickOptions());
        // On a mismatch the message the editor would show for this result is printed.
        QVERIFY2(int(result.outcome) == outcome, qPrintable(SmtpProbe::message(r, result)));
        QCOMPARE(!server.events().filter(QStringLiteral("AUTH")).isEmpty(), authSent);
    }

    // The editor's test runs elsewhere and reports back on the editor's thread.
    void probeRunnerAnswersLater()
    {
        // The probe runner needs no database, so the home is set up without one.
        TestHome home(TestHome::Database::None);
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:secret-pw")};
        SmtpTestServer server(config);
        // SmtpProbe::start hands the work to the runner installed here. setRunner({}) at the end
        // removes it again so later tests do not inherit it.
        SmtpClient::installProbeRunner();
        QObject context;
        std::optional<SmtpProbe::Result> got;
        QThread *answeredOn = nullptr;
        QVERIFY(SmtpProbe::start({QStringLiteral("127.0.0.1"), server.portText(), QStringLiteral("shop"),
                                  QStringLiteral("secret-pw"), false, true},
                                 &context, [&](const SmtpProbe::Result &r) {
                                     got = r;
                                     answeredOn = QThread::currentThread();
                                 }));
        // The callback must not have run synchronously inside start. QTRY_VERIFY_WITH_TIMEOUT then
        // spins the event loop for up to 15 s until the answer is delivered.
        QVERIFY(!got);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 15000);
        QCOMPARE(got->outcome, SmtpProbe::Result::Outcome::Passed);
        // The answer is delivered on the thread that called start, here the test's main thread.
        QCOMPARE(answeredOn, QThread::currentThread());
        SmtpProbe::setRunner({});
    }
};

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_SmtpClient.moc"
