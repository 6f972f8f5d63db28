#include "SimSmsPhone.h"
#include "TestHome.h"
#include "common/AppHome.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"
#include "telephony/SmsQueuePacing.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

// The command-line sender killed at random moments of its exchange with the phone, two senders at once on one
// queue, each with its own simulated phone on a pseudo-terminal. What the phones got is checked against the log
// and the rows left in doubt: nothing lost, nothing sent twice, every row in doubt listed for the operator.
class tst_SmsQueueCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedSendersLoseNothingAndSendNothingTwice();
};

namespace {

constexpr int kRows = 12;
constexpr int kKillsPerSender = 2;

// Where a run is killed, counted within that run.
enum class Moment {
    StartUp, // at the n-th command of the start-up: nothing is claimed yet
    Command, // at the n-th AT+CMGS, before the prompt: the row is claimed and the phone is left at "> "
    Message, // when the n-th message reached the phone, before it answers: claimed, and it went out
};

struct Kill {
    Moment moment = Moment::StartUp;
    int at = 1;
};

struct Sender {
    QString name;
    std::unique_ptr<SimSmsPhone> phone;
    std::unique_ptr<QProcess> process;
    QList<Kill> plan;
    int commands = 0; // in this run
    int cmgs = 0;     // in this run
    int runs = 0;
    bool done = false;
    QString failure;
    QString output;
};

QString momentName(Moment m)
{
    switch (m) {
    case Moment::StartUp:
        return QStringLiteral("start-up command");
    case Moment::Command:
        return QStringLiteral("AT+CMGS");
    case Moment::Message:
        return QStringLiteral("message");
    }
    return {};
}

QString cli()
{
    return QStringLiteral(TANGYUE_CLI);
}

} // namespace

void tst_SmsQueueCrash::killedSendersLoseNothingAndSendNothingTwice()
{
    bool seedSet = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("CRM_CRASH_SEED", &seedSet));
    QRandomGenerator random(seedSet ? seed : 20261213u);
    qInfo("seed %u (CRM_CRASH_SEED repeats another)", seedSet ? seed : 20261213u);

    TestHome home;
    SmsQueuePacing pacing; // no wait between messages and no pause: the run is about the kills
    pacing.totalCount = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    QVERIFY(pacing.save(AppHome::filePath(SmsQueuePacing::fileName())));
    QList<SmsQueue::NewSms> rows;
    QStringList texts;
    for (int i = 1; i <= kRows; ++i) {
        texts << QStringLiteral("message %1").arg(i, 2, 10, QLatin1Char('0'));
        rows.append({texts.last(), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')), {}, {}, {}, true});
    }
    QCOMPARE(SmsQueue::enqueue(rows).queued, kRows);
    // A database from before the claims table: both senders open it at the same moment.
    Sql::run(QStringLiteral("DROP TABLE S_SmsSending"));

    QList<std::shared_ptr<Sender>> senders;
    int inDoubtKills = 0, sentKills = 0;
    for (const char *name : {"A", "B"}) {
        auto s = std::make_shared<Sender>();
        s->name = QLatin1String(name);
        s->phone = std::make_unique<SimSmsPhone>();
        QVERIFY(s->phone->isValid());
        for (int k = 0; k < kKillsPerSender; ++k) {
            const Moment m = Moment(random.bounded(3));
            s->plan.append({m, m == Moment::StartUp ? 1 + int(random.bounded(6)) : 1 + int(random.bounded(2))});
            qInfo("sender %s, run %d: killed at %s %d", name, k + 1, qPrintable(momentName(m)), s->plan.last().at);
        }
        senders.append(s);
    }

    std::function<void(Sender &)> start;
    const auto killNow = [&](Sender &s) {
        const Kill k = s.plan.takeFirst();
        s.process->kill(); // from here on the sender runs no more of its code
        if (k.moment != Moment::StartUp)
            ++inDoubtKills;
        if (k.moment == Moment::Message)
            ++sentKills;
    };
    start = [&](Sender &s) {
        s.commands = s.cmgs = 0;
        ++s.runs;
        if (s.process)
            s.process.release()->deleteLater(); // we may be in its finished signal
        s.process = std::make_unique<QProcess>();
        s.process->setProcessChannelMode(QProcess::MergedChannels);
        QProcess *p = s.process.get();
        connect(p, &QProcess::readyRead, this, [&s, p] { s.output += QString::fromUtf8(p->readAll()); });
        connect(p, &QProcess::finished, this, [&s, p, &start](int code, QProcess::ExitStatus status) {
            s.output += QString::fromUtf8(p->readAll());
            if (status == QProcess::CrashExit) {
                start(s); // killed: the operator starts it again
                return;
            }
            if (code != 0)
                s.failure = QStringLiteral("sender %1, run %2 ended with %3:\n%4")
                                .arg(s.name)
                                .arg(s.runs)
                                .arg(code)
                                .arg(s.output);
            s.done = true;
        });
        p->start(cli(), {QStringLiteral("--home"), home.path(), QStringLiteral("sms-queue"), QStringLiteral("run"),
                         QStringLiteral("--port"), s.phone->devicePath()});
    };
    for (const auto &sp : senders) {
        Sender &s = *sp;
        connect(s.phone.get(), &SimLineDevice::commandReceived, this, [&s, &killNow](const QByteArray &command) {
            if (!s.process || s.process->state() == QProcess::NotRunning)
                return;
            const bool cmgs = command.toUpper().startsWith("AT+CMGS=");
            if (cmgs)
                ++s.cmgs;
            else if (s.cmgs == 0)
                ++s.commands;
            if (s.plan.isEmpty())
                return;
            const Kill &k = s.plan.first();
            if ((k.moment == Moment::StartUp && !cmgs && s.cmgs == 0 && s.commands == k.at) ||
                (k.moment == Moment::Command && cmgs && s.cmgs == k.at))
                killNow(s);
        });
        // Seen before the phone reads it: the kill comes before the phone's answer.
        connect(s.phone.get(), &SimPty::dataReceived, this, [&s, &killNow](const QByteArray &data) {
            if (s.plan.isEmpty() || !s.process || s.process->state() == QProcess::NotRunning)
                return;
            const Kill &k = s.plan.first();
            if (k.moment == Moment::Message && s.phone->atPrompt() && data.contains('\x1a') && s.cmgs == k.at)
                killNow(s);
        });
    }
    for (const auto &s : senders)
        start(*s);
    const auto allDone = [&] {
        for (const auto &s : senders)
            if (!s->done)
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), 240000);
    for (const auto &s : senders) {
        QVERIFY2(s->failure.isEmpty(), qPrintable(s->failure));
        qInfo("sender %s: %d runs", qPrintable(s->name), s->runs);
    }

    // What the phones got, each message at most once.
    QMap<QString, int> received;
    for (const auto &s : senders)
        for (const SimSmsPhone::Sent &m : s->phone->sent())
            ++received[m.text];
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        QVERIFY2(texts.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 sent %2 times").arg(it.key()).arg(it.value())));
    }
    // The log: one row a message, each one the phones got.
    QStringList logged;
    for (QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsInfo, isOk FROM S_SmsLog")); q.next();) {
        QCOMPARE(q.value(1).toString(), QStringLiteral("是"));
        logged << q.value(0).toString();
        QVERIFY2(received.value(logged.last()) == 1, qPrintable(logged.last()));
    }
    QCOMPARE(QSet<QString>(logged.cbegin(), logged.cend()).size(), logged.size());
    // Every row still queued is in doubt and listed as such; the rest are logged.
    QStringList waiting;
    QList<qint64> waitingIds;
    for (QSqlQuery q = Sql::exec(QStringLiteral("SELECT ReadySmsId, SmsInfo FROM Ready_sms ORDER BY ReadySmsId"));
         q.next();) {
        waitingIds << q.value(0).toLongLong();
        waiting << q.value(1).toString();
    }
    QStringList all = logged + waiting;
    all.sort();
    QCOMPARE(all, texts); // nothing lost
    QCOMPARE(waiting.size(), inDoubtKills);
    int inDoubtSent = 0;
    for (const QString &t : waiting)
        inDoubtSent += received.value(t);
    QCOMPARE(inDoubtSent, sentKills);
    QProcess unknown;
    unknown.start(cli(),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("sms-queue"), QStringLiteral("unknown")});
    QVERIFY(unknown.waitForFinished(60000));
    QCOMPARE(unknown.exitCode(), 0);
    QList<qint64> listed;
    for (const QString &line :
         QString::fromUtf8(unknown.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        listed << line.section(QLatin1Char(' '), 0, 0).toLongLong();
    QCOMPARE(listed, waitingIds);
}

QTEST_GUILESS_MAIN(tst_SmsQueueCrash)
#include "tst_SmsQueueCrash.moc"
