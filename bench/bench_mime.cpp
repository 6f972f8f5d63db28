// Building mails with large attachments: one mail with 10 MB, and a group mail of 2,000 personalised copies
// sharing one 5 MB attachment (the attachment is encoded once per content).
#include "mail/MailBuilder.h"
#include "mail/MessageId.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Seed 1 makes the contents identical on every run. fillRange fills size / 4 words; the sizes used
// here are multiples of 4, so every byte is set (10 MiB is 2,621,440 words). A failed or short
// write aborts the process.
QString makeFile(const QTemporaryDir &dir, const QString &name, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator rng(1);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != size)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The index i changes the address, subject and both bodies, so no two copies are alike. Each body
// is repeated 20 times so it has some length.
MailMessage message(int i)
{
    MailMessage m;
    m.senderAddress = QStringLiteral("sales@example.com");
    m.displayName = QStringLiteral("棠岳商贸");
    m.toList = QStringLiteral("customer%1@example.org").arg(i);
    m.subject = QStringLiteral("尊敬的客户%1：新品到货通知").arg(i);
    m.plainText = QStringLiteral("客户%1您好：\r\n本店新品已到，欢迎光临。\r\n").arg(i).repeated(20);
    m.htmlText =
        QStringLiteral("<HTML><BODY><P>客户%1您好：本店新品已到，欢迎光临。</P></BODY></HTML>").arg(i).repeated(20);
    return m;
}

// ru_maxrss is the process-wide peak in kB on Linux, so later benchmarks in the same process
// report at least the peaks of earlier ones.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_OneMailTenMegabytes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("目录.pdf"), 10 * 1024 * 1024);
    MailBuilder builder;
    qsizetype size = 0;
    for (auto _ : state) {
        // Each iteration reads, encodes and joins the whole 10 MiB mail again.
        const QByteArray text = builder.buildText(message(1), MailParts({path}, {}));
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    // Example: 10 MiB of attachment encoded as base64 takes about a third more, so this comes to
    // roughly 13.5.
    state.counters["message_MB"] = size / 1048576.0;
    state.counters["peak_rss_MB"] = peakMegabytes();
}

// The sender's way: the content's files are loaded once, every copy refers to the shared encoded block.
void BM_GroupMailTwoThousandCopies(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("价目表.xls"), 5 * 1024 * 1024);
    const int copies = int(state.range(0));
    MailBuilder builder;
    qint64 bytes = 0;
    for (auto _ : state) {
        // The attachment is loaded once per iteration, and that load is timed together with the
        // 2000 copies built from it.
        MailParts parts({path}, {});
        if (!parts.load())
            state.SkipWithError("cannot read the attachment");
        for (int i = 0; i < copies; ++i) {
            const MailText text = builder.build(message(i), parts);
            // Summed over all iterations, then averaged per iteration and shown in GiB (1 << 30
            // bytes).
            bytes += text.size();
            benchmark::DoNotOptimize(text.pieces.constData());
        }
    }
    state.counters["copies"] = copies;
    state.counters["total_GB_produced"] = double(bytes) / state.iterations() / (1 << 30);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

// The same copies, each joined into one buffer as a caller of BuildMailText would hold it.
void BM_GroupMailTwoThousandJoined(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("价目表.xls"), 5 * 1024 * 1024);
    const int copies = int(state.range(0));
    MailBuilder builder;
    for (auto _ : state) {
        MailParts parts({path}, {});
        if (!parts.load())
            state.SkipWithError("cannot read the attachment");
        for (int i = 0; i < copies; ++i) {
            // join copies every piece into one contiguous buffer per copy; the buffer is freed at
            // the end of each loop step.
            const QByteArray text = builder.build(message(i), parts).join();
            benchmark::DoNotOptimize(text.constData());
        }
    }
    state.counters["peak_rss_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_OneMailTenMegabytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupMailTwoThousandCopies)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupMailTwoThousandJoined)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
