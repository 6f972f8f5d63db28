#include "SmtpTestServer.h"

#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Fixed, and printed, so that a failing sequence of kills can be replayed.
constexpr quint32 Seed = 20261214;
constexpr int Mails = 20;
constexpr int Rounds = 8;

QString recipient(int n)
{
    return QStringLiteral("c%1@example.com").arg(n);
}

std::unique_ptr<QProcess> startSender(const TestHome &home, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(TANGYUE_CLI), QStringList{QStringLiteral("--home"), home.path()} + args);
    return p;
}

// waitForFinished() is false for a process that has already ended.
bool ended(QProcess &p)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(60000);
}

} // namespace

// The command-line sender killed at random moments of its dialogue with a real SMTP server, alone and beside a
// second sender on the same database. Whatever the moment, what the server received and what the queue says
// agree: no mail lost, none sent twice, every mail whose fate a kill left open listed as undecided.
class TestMailCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedSendersLoseNothingAndSendNothingTwice()
    {
        qInfo("seed %u", Seed);
        QRandomGenerator rng(Seed);
        TestHome home;
        SmtpTestServer::Config config;
        config.users = {QStringLiteral("shop:pw1")};
        SmtpTestServer server(config);
        QVERIFY(server.port());
        MailAccount a;
        a.emailAddress = QStringLiteral("shop@shop.test");
        a.userName = QStringLiteral("shop");
        a.password = QStringLiteral("pw1");
        a.smtpHost = QStringLiteral("127.0.0.1");
        a.port = server.portText();
        a.intervalSeconds = QStringLiteral("0");
        a.mailsPerConnection = QStringLiteral("3"); // reconnects put log-ins between the mails too
        MailAccountStore::save(a);
        MailQueue::Content c;
        c.plainMsg = QStringLiteral("您好");
        c.sendMsg = QStringLiteral("<p>您好</p>");
        QList<MailQueue::Recipient> rs;
        for (int n = 1; n <= Mails; ++n) {
            MailQueue::Recipient r;
            r.sendToList = recipient(n);
            r.subject = QStringLiteral("问候");
            rs << r;
        }
        QVERIFY(MailQueue::enqueue(c, rs));

        const QStringList run{QStringLiteral("mail-queue"), QStringLiteral("run")};
        for (int round = 0; round < Rounds && !MailQueue::sendableIds().isEmpty(); ++round) {
            // Every other round two senders race for the queue, the second starting once the first has handed a
            // mail to the server, so that the two work on neighbouring mails rather than in step.
            std::vector<std::unique_ptr<QProcess>> senders;
            const int count = round % 2 == 0 ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                if (i > 0) {
                    const qsizetype mails = server.events().filter(QStringLiteral("DATA")).size();
                    QTRY_VERIFY_WITH_TIMEOUT(server.events().filter(QStringLiteral("DATA")).size() > mails ||
                                                 senders.front()->state() == QProcess::NotRunning,
                                             60000);
                }
                senders.push_back(startSender(home, run));
                QVERIFY(senders.back()->waitForStarted(30000));
            }
            // Each sender dies in turn, at a moment that follows the server: the server holds back one of its next
            // replies (greeting, log-in, MAIL, RCPT, DATA or its verdict on a mail) and a sender is killed while
            // that reply is on hold. With two senders the held one may be the other, wherever it is in its work.
            const bool reversed = count == 2 && rng.bounded(2) == 1;
            for (int i = 0; i < count; ++i) {
                QProcess &victim = *senders[std::size_t(reversed ? count - 1 - i : i)];
                const qsizetype held = server.events().filter(QStringLiteral("HELD")).size();
                const int reply = 1 + int(rng.bounded(count == 2 ? 40 : 16));
                server.holdReply(reply);
                QTRY_VERIFY_WITH_TIMEOUT(server.events().filter(QStringLiteral("HELD")).size() > held ||
                                             victim.state() == QProcess::NotRunning,
                                         60000);
                const QStringList holds = server.events().filter(QStringLiteral("HELD"));
                qInfo("round %d: reply %d held (%s), kill a sender of %d", round, reply,
                      holds.size() > held ? qPrintable(holds.last()) : "never reached", count);
                victim.kill();
                QVERIFY(ended(victim));
                server.release();
            }
        }

        // A clean run sends what is left; mails left undecided are shown, not taken, and do not fail it.
        const auto last = startSender(home, run);
        QVERIFY(ended(*last));
        QVERIFY2(last->exitStatus() == QProcess::NormalExit && last->exitCode() == 0,
                 last->readAllStandardError().constData());
        const auto unknown = startSender(home, {QStringLiteral("mail-queue"), QStringLiteral("unknown")});
        QVERIFY(ended(*unknown));
        QCOMPARE(unknown->exitCode(), 0);
        QSet<QString> listedUndecided;
        for (const QString &line :
             QString::fromUtf8(unknown->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            listedUndecided << line.section(QStringLiteral("  "), 1, 1);

        QHash<QString, int> received;
        for (int n = 1; n <= server.messageCount(); ++n) {
            const QJsonArray to = server.envelope(n).value(QStringLiteral("to")).toArray();
            QCOMPARE(to.size(), 1);
            ++received[to.first().toString()];
        }
        QHash<QString, int> delivered;
        QSqlQuery results = Sql::exec(QStringLiteral("SELECT SendToList FROM S_EmailResult"));
        while (results.next())
            ++delivered[results.value(0).toString()];
        QSet<QString> undecided, waiting;
        QSqlQuery left = Sql::exec(QStringLiteral("SELECT w.SendToList, (SELECT COUNT(*) FROM S_EmailSending c "
                                                  "WHERE c.EmailWaitID = w.EmailWaitID) FROM S_EmailWait w"));
        while (left.next())
            (left.value(1).toInt() > 0 ? undecided : waiting) << left.value(0).toString();

        QVERIFY2(waiting.isEmpty(), "a mail neither sent nor undecided after a clean run");
        QCOMPARE(listedUndecided, undecided);
        int sent = 0;
        for (int n = 1; n <= Mails; ++n) {
            const QString r = recipient(n);
            QVERIFY2(received.value(r) <= 1, qPrintable(QStringLiteral("sent twice: ") + r));
            QVERIFY2(delivered.value(r) + int(undecided.contains(r)) == 1,
                     qPrintable(QStringLiteral("lost or doubly recorded: ") + r));
            if (delivered.value(r))
                QVERIFY2(received.value(r) == 1,
                         qPrintable(QStringLiteral("recorded as sent but never received: ") + r));
            sent += received.value(r);
        }
        QCOMPARE(sent, server.messageCount()); // nothing the queue did not hold
        qInfo("%d mails: %d delivered, %d undecided", Mails, int(delivered.size()), int(undecided.size()));
    }
};

QTEST_GUILESS_MAIN(TestMailCrash)
#include "tst_MailCrash.moc"
