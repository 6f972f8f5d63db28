// Downloading a full SIM phonebook (250 entries, names in UCS2) from a simulated phone that answers at once:
// batched AT+CPBR ranges against one position per command, as a phone that refuses ranges is read.
#include "SimSmsPhone.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhonebookLink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_DownloadFullSim(benchmark::State &state)
{
    const bool ranges = state.range(0) != 0;
    QTemporaryDir dir;
    DataModule::instance().open(dir.path());
    DeviceHub &hub = DeviceHub::instance();
    hub.updateState([](CommState &s) { s.ucs2Charset = true; });
    SimSmsPhone phone;
    SimPhonebook &book = phone.phonebooks();
    book.setRangeReads(ranges);
    for (int i = 1; i <= 250; ++i)
        book.set("SM", i, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i));
    hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 115200);
    {
        // The phone's character set as the link leaves it.
        QEventLoop loop;
        hub.runInBackground([&hub] { return QVariant(hub.phone()->execute("AT+CSCS=\"UCS2\"", 6000).ok()); }, &loop,
                            [&loop](const QVariant &) { loop.quit(); });
        loop.exec();
    }
    int read = 0;
    for (auto _ : state) {
        QEventLoop loop;
        PhonebookLink::startDownload(&loop, QStringLiteral("SM"), {}, [&](const PhonebookLink::Download &d) {
            read = d.read;
            loop.quit();
        });
        loop.exec();
        if (read != 250)
            state.SkipWithError("not every entry was read");
    }
    hub.closeLine(DeviceHub::Line::Phone);
    state.counters["entries"] = read;
    state.counters["commands"] = double(book.reads().size()) / double(qMax<qint64>(1, state.iterations()));
    Db::closeConnection();
}

} // namespace

BENCHMARK(BM_DownloadFullSim)->ArgName("ranges")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeviceHub::shutdown();
    return 0;
}
