// Backup and restore of a shop with a million customers and a gigabyte of attachments and recordings.
#include "support/CustomerGenerator.h"

#include "app/BackupArchive.h"
#include "app/BackupRestore.h"
#include "data/Db.h"
#include "support/QtBenchmarkMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The customer count is given to the generator and reported again as the "customers" counter of
// both benchmarks.
constexpr int kCustomers = 1000000;
constexpr int kFiles = 128;
constexpr qint64 kFileBytes = 8 * 1024 * 1024; // 128 x 8 MiB = 1 GiB

// The home, made once and removed when the benchmark ends.
struct Shop {
    QTemporaryDir dir;
    QString zip;
};

Shop &shop()
{
    // A function-local static built by an immediately invoked lambda, so the home is generated
    // once, on the first call from either benchmark. Both benchmarks then share it and its archive
    // path. The temporary directory goes when the static is destroyed at exit.
    static const std::unique_ptr<Shop> s = [] {
        auto made = std::make_unique<Shop>();
        const QString home = made->dir.path();
        CustomerGenerator::generate(home, kCustomers, 200);
        // Recordings and pictures do not compress: random bytes stand for them.
        QRandomGenerator rng(20261214);
        // One 8 MiB buffer is reused for every file and refilled before each write, so no two
        // files hold the same bytes.
        QByteArray block(kFileBytes, Qt::Uninitialized);
        for (int n = 0; n < kFiles; ++n) {
            // fillRange counts 32-bit words: 8,388,608 bytes / 4 = 2,097,152 words, exactly
            // filling the buffer.
            rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            // Odd n goes under Record and even n under Data, in subfolder n % 8. For example, n =
            // 3 gives Record/3/文件3.bin and n = 10 gives Data/2/文件10.bin, so each of the eight
            // subfolders gets 16 files.
            const QString path = QDir(home).filePath(QStringLiteral("%1/%2/文件%3.bin")
                                                         .arg(n % 2 ? QStringLiteral("Record") : QStringLiteral("Data"))
                                                         .arg(n % 8)
                                                         .arg(n));
            // The subfolder must exist before QFile can open a file in it; otherwise the open
            // fails and the run stops.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            // A failed open or a short write stops the whole run instead of benchmarking an
            // incomplete home.
            if (!f.open(QIODevice::WriteOnly) || f.write(block) != block.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        Db::closeConnection();
        // Only the path is set here; the archive is first written by BM_Backup, or by BM_Restore
        // if it is still missing.
        made->zip = QDir(home).filePath(QStringLiteral("TEMP/备份.zip"));
        return made;
    }();
    return *s;
}

// The callback counts its calls through the pointer and returns true every time, so the counter
// must outlive the callback's use.
BackupArchive::Progress counting(qint64 *calls)
{
    return [calls](qint64, qint64) {
        ++*calls;
        return true;
    };
}

void BM_Backup(benchmark::State &state)
{
    Shop &s = shop();
    qint64 calls = 0;
    // Declared outside the loop so that the last run's byte count is still there for the counter.
    BackupArchive::Result r;
    for (auto _ : state) {
        BackupArchive::Options options;
        options.target = s.zip;
        r = BackupArchive::create(options, counting(&calls));
        if (!r.ok)
            state.SkipWithError(qPrintable(r.error + r.detail));
    }
    state.counters["customers"] = kCustomers;
    state.counters["archiveMB"] = double(r.bytes) / (1024 * 1024);
    state.counters["progressCalls"] = double(calls);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Restore(benchmark::State &state)
{
    Shop &s = shop();
    // Builds the archive before the timed loop when BM_Restore runs without BM_Backup having made
    // it; the result is not checked.
    if (!QFileInfo::exists(s.zip)) {
        BackupArchive::Options options;
        options.target = s.zip;
        BackupArchive::create(options);
    }
    qint64 calls = 0;
    for (auto _ : state) {
        const BackupRestore::Result r = BackupRestore::restore(s.zip, counting(&calls));
        if (!r.ok)
            state.SkipWithError(qPrintable(r.message));
        state.PauseTiming();
        QFile::remove(r.safetyCopy); // only the restore itself is timed, not the disk filling up
        state.ResumeTiming();
    }
    state.counters["customers"] = kCustomers;
    state.counters["progressCalls"] = double(calls);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

CRM_QT_BENCHMARK_MAIN();
