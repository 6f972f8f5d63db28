// Incoming calls on the million-customer database: the customer look-up of a caller's number, and the time from a
// "+CLIP" line written at the simulated phone's pseudo-terminal to the pop-up request and to the editor shown.
#include "support/CustomerGenerator.h"

#include "SimPhone.h"
#include "calls/CallerNumber.h"
#include "calls/CustomerPhoneIndex.h"
#include "calls/IncomingCallService.h"
#include "calls/PhoneLineHandler.h"
#include "calls/ui/IncomingCallPopups.h"
#include "customers/ui/CustomersWindows.h"
#include "devices/SerialLine.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kCustomers = 1000000;
constexpr int kCategories = 200;

void ensureDatabase()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    QElapsedTimer t;
    t.start();
    CustomerPhoneIndex::refresh();
    std::fprintf(stderr, "indexed the customers' numbers in %lld ms\n", t.elapsed());
}

// The generator gives customer i the mobile number 139 + i and the telephone 0512-<7 digits of a hash of i>.
int customerOf(int iteration)
{
    const int id = 1 + int((qint64(iteration) * 7919) % kCustomers);
    return id % 1000 == 0 ? id - 1 : id; // every thousandth customer shares the number of the one before
}
QString mobileOf(int id)
{
    return QStringLiteral("139%1").arg(id, 8, 10, QLatin1Char('0'));
}
QString telephoneOf(int id)
{
    const quint32 h = quint32(id) * 2654435761u;
    return QStringLiteral("0512%1").arg(h % 10000000, 7, 10, QLatin1Char('0'));
}

void lookup(benchmark::State &state, const std::function<QString(int)> &number)
{
    ensureDatabase();
    int i = 0;
    qint64 found = 0;
    for (auto _ : state)
        found += CustomerPhoneIndex::find(CallerNumber::classify(number(i++))).size();
    state.counters["matches"] = double(found) / double(state.iterations());
}

void BM_LookupMobile(benchmark::State &state)
{
    lookup(state, [](int i) { return QStringLiteral("+86") + mobileOf(customerOf(i)); });
}

void BM_LookupLongDistance(benchmark::State &state)
{
    lookup(state, [](int i) { return telephoneOf(customerOf(i)); });
}

// A caller nobody has: the index finds nothing, so the text search of the number fields runs.
void BM_LookupStranger(benchmark::State &state)
{
    lookup(state, [](int i) { return QStringLiteral("1330000%1").arg(i % 10000, 4, 10, QLatin1Char('0')); });
}

// The phone, its line and the call service as the program wires them, on the user-interface thread.
struct Rig {
    SimPhone phone;
    SerialLine line;
    AtChannel *channel = nullptr;
    IncomingCallService *service = nullptr;
    IncomingCallPopups *popups = nullptr;

    Rig()
    {
        QString error;
        if (!phone.isValid() || !line.open(phone.devicePath(), 115200, &error))
            std::fprintf(stderr, "simulated phone: %s\n", qPrintable(error));
        channel = new AtChannel(&line);
        service = new IncomingCallService(channel, nullptr);
        service->setStateSource([] { return CommState(); });
        service->phoneLine()->setSender([] { return false; }, [] {});
    }
    ~Rig()
    {
        delete popups;
        delete service;
        delete channel;
    }
};

Rig &rig()
{
    static Rig *r = new Rig; // lives to the end of the run, like the program's service
    return *r;
}

// Writes a "+CLIP" line for the next customer and runs the event loop until the signal comes (or 5 s pass).
double clipUntil(QObject *sender, const char *signal, int iteration)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    QElapsedTimer t;
    t.start();
    limit.start(5000);
    rig().phone.clip(mobileOf(customerOf(iteration)).toLatin1(), 129);
    loop.exec();
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_ClipToPopupRequest(benchmark::State &state)
{
    ensureDatabase();
    Rig &r = rig();
    int i = 0;
    for (auto _ : state)
        state.SetIterationTime(clipUntil(r.service, SIGNAL(popupRequested(IncomingCall)), 1000 + i++));
}

void BM_ClipToEditorShown(benchmark::State &state)
{
    ensureDatabase();
    Rig &r = rig();
    if (!r.popups) {
        registerCustomersWindows();
        r.popups = new IncomingCallPopups(r.service);
        r.popups->setUrlOpener([](const QUrl &) {});
    }
    int i = 0;
    int missing = 0;
    for (auto _ : state) {
        state.SetIterationTime(clipUntil(r.popups, SIGNAL(popupShown(QWidget *)), 2000 + i++));
        const QList<QWidget *> editors = r.popups->editors();
        if (editors.isEmpty())
            ++missing;
        for (QWidget *w : editors) // the operator closes them
            w->hide();
        qDeleteAll(editors);
    }
    state.counters["missing"] = missing;
}

} // namespace

BENCHMARK(BM_LookupMobile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupLongDistance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupStranger)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClipToPopupRequest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(BM_ClipToEditorShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeviceHub::shutdown();
    return 0;
}
