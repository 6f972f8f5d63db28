// The mail sender against a local SMTP server with pacing off: mails per second for personalised group mail
// with a 100 KB attachment, and the peak memory of a run of mails with a 5 MB attachment. The in-process sink
// (support/SmtpSink) answers faster than the sender asks, so its figures are the sender's own; the aiosmtpd
// test server is measured beside it for comparison.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"
#include "mail/TEmailTrd.h"
#include "support/QtBenchmarkMain.h"
#include "support/SmtpSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The aiosmtpd test server, counting mails without keeping them.
class LocalServer
{
public:
    // Starts the test script under python3, pointing it at the temporary directory and requiring
    // the login shop:bench. The script's first output line is read to learn the port; if the
    // process cannot start or never prints that line, port stays 0, which the benchmark takes as
    // no server.
    LocalServer()
    {
        const QString script = QStringLiteral(CRM_SOURCE_DIR "/tests/mail/smtp_server.py");
        const QStringList args{script,
                               QStringLiteral("--out"),
                               m_dir.path(),
                               QStringLiteral("--discard"),
                               QStringLiteral("--auth"),
                               QStringLiteral("shop:bench")};
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        QByteArray out;
        // Each wait allows up to 15 s for more output, and reading stops as soon as a whole line
        // has arrived. A timeout ends the loop with whatever text came so far.
        while (!out.contains('\n') && m_process.waitForReadyRead(15000))
            out += m_process.readAllStandardOutput();
        // Worked example: "PORT 2525\n" gives mid(5) "2525\n", trimmed to "2525", so the port is
        // 2525. Any other first line leaves the port at 0.
        if (out.startsWith("PORT "))
            port = out.mid(5).trimmed().toUShort();
    }
    // Closes the child's input and allows it 5 s to exit, then kills it, so no server process
    // outlives the benchmark.
    ~LocalServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    quint16 port = 0;

private:
    // m_process is declared after m_dir, so it is destroyed first and the directory is removed
    // only after the server is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Returns VmHWM, the process's peak resident memory in kB as Linux reports it. The value only
// grows over the process's life. Example: "VmHWM:\t  81234 kB" is cut after the tag, trimmed to
// "81234 kB", and gives 81234. It returns 0 when the file cannot be opened or has no such line.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// A fresh home with one account that logs in, pacing off, and `mails` personalised copies of one content.
std::unique_ptr<QTemporaryDir> prepare(quint16 port, int mails, qint64 attachmentBytes)
{
    // The caller keeps the returned directory alive while the database and the attachment are
    // used, because AppHome and DataModule both point into it.
    auto home = std::make_unique<QTemporaryDir>();
    AppHome::setHome(home->path());
    DataModule::instance().open(home->path());
    MailAccount a;
    a.emailAddress = QStringLiteral("shop@shop.test");
    a.showName = QStringLiteral("棠岳小店");
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = QString::number(port);
    a.needsAuth = true;
    a.userName = QStringLiteral("shop");
    a.password = QStringLiteral("bench");
    // Zero for both the interval and mails per connection turns pacing off and leaves no
    // per-connection limit, so one connection carries every mail.
    a.intervalSeconds = QStringLiteral("0");
    a.mailsPerConnection = QStringLiteral("0");
    MailAccountStore::save(a);

    const QString path = QDir(home->path()).filePath(QStringLiteral("价目表.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // A 64 KiB block with a fixed, non-zero pattern is written again and again until
    // attachmentBytes are on disk. Example: 100 KiB is one full block of 65,536 bytes and then
    // 36,864 bytes.
    QByteArray block(1 << 16, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 7));
    for (qint64 left = attachmentBytes; left > 0; left -= block.size())
        f.write(block.constData(), qMin<qint64>(left, block.size()));
    f.close();

    MailQueue::Content c;
    c.plainMsg = QStringLiteral("?%?，您好！\r\n本店新到一批货品，详见附件价目表。\r\n###");
    c.sendMsg = QStringLiteral("<p>?%?，您好！</p><p>本店新到一批货品，详见附件价目表。</p><p>###</p>");
    c.attachments = {{path, QStringLiteral("价目表.pdf")}};
    QList<MailQueue::Recipient> rs;
    // Recipients are numbered from 1, so every copy has its own address, salutation and prefix
    // while sharing one content and its attachment.
    for (int i = 1; i <= mails; ++i) {
        MailQueue::Recipient r;
        r.sendToList = QStringLiteral("customer%1@example.com").arg(i);
        r.subject = QStringLiteral("?%?：新品到货 ###");
        r.prefixWord = QStringLiteral("尊敬的客户%1").arg(i);
        r.subjectSalutation = QStringLiteral("客户%1").arg(i);
        r.subjectCompany = QStringLiteral("棠岳小店");
        r.bodyCompany = QStringLiteral("棠岳小店");
        rs << r;
    }
    MailQueue::enqueue(c, rs);
    return home;
}

// range(0) is the number of mails; range(1) selects the server. Only TEmailTrd::execute is timed
// in each iteration.
void BM_MailsPerSecond(benchmark::State &state)
{
    const int mails = int(state.range(0));
    // 0: the aiosmtpd test server; 1: the in-process sink, which shows what the sender itself can do.
    std::unique_ptr<LocalServer> python;
    std::unique_ptr<SmtpSink> sink;
    quint16 port = 0;
    if (state.range(1) == 1) {
        sink = std::make_unique<SmtpSink>();
        port = sink->port();
    } else {
        python = std::make_unique<LocalServer>();
        port = python->port;
    }
    // With port 0 nothing would accept connections, so the run is skipped instead of timing failed
    // deliveries.
    if (!port) {
        state.SkipWithError("no local SMTP server");
        return;
    }
    int delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh home per iteration means every run starts with all mails queued and none sent.
        auto home = prepare(port, mails, 100 * 1024);
        state.ResumeTiming();
        TEmailTrd run;
        delivered += run.execute().delivered;
        state.PauseTiming();
        // The connection is closed before home leaves scope at the end of the loop body, so the
        // database file is released before its directory is removed.
        Db::closeConnection();
        state.ResumeTiming();
    }
    // kIsRate divides the count by elapsed time, which is wall-clock time here because of
    // UseRealTime. Example: 2000 delivered in 4 s gives 500.
    state.counters["mails_per_s"] = benchmark::Counter(delivered, benchmark::Counter::kIsRate);
    state.counters["delivered"] = delivered;
    if (sink) {
        // One account without a per-connection limit keeps one connection, with RSET between mails.
        state.counters["server_mails"] = sink->messages();
        state.counters["connections"] = sink->connections();
    }
}
BENCHMARK(BM_MailsPerSecond)->Args({2000, 0})->Args({2000, 1})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Sends 500 mails that each carry 5 MB. Because VmHWM never falls, comparing the peak after the
// 20th mail with the peak at the end shows whether memory keeps rising with the number of mails
// sent.
void BM_PeakMemory(benchmark::State &state)
{
    const int mails = int(state.range(0));
    SmtpSink server;
    if (!server.port()) {
        state.SkipWithError("no local SMTP server");
        return;
    }
    qint64 early = 0, late = 0, before = 0;
    int delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = prepare(server.port(), mails, 5 * 1024 * 1024);
        // Read after prepare, so this figure already includes the cost of setting up the home and
        // writing the attachment.
        before = peakKb();
        state.ResumeTiming();
        TEmailTrd run;
        // early is captured by reference; the lambda records the peak when the signal's first
        // argument is 20.
        QObject::connect(&run, &TEmailTrd::mailFinished, [&](int n, const QString &, bool, const QString &) {
            if (n == 20)
                early = peakKb();
        });
        delivered += run.execute().delivered;
        late = peakKb();
        state.PauseTiming();
        Db::closeConnection();
        state.ResumeTiming();
    }
    state.counters["delivered"] = delivered;
    state.counters["peak_MB_before"] = double(before) / 1024;
    state.counters["peak_MB_after_20"] = double(early) / 1024;
    state.counters["peak_MB_at_end"] = double(late) / 1024;
}
BENCHMARK(BM_PeakMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

CRM_QT_BENCHMARK_MAIN()
