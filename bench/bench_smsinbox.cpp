// Downloading received SMS on the million-customer database: 250 messages stored in a simulated phone that answers
// at once, listed, decoded, matched to customers, stored and deleted. Reported per message: the whole download's
// wall time (the pseudo-terminal link included), the download thread's own CPU time, and the storing alone
// (customer match, duplicate test and insert in its transaction) without any phone.
#include "support/CustomerGenerator.h"

#include "SimSmsPhone.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhoneHold.h"
#include "telephony/ReceivedSms.h"
#include "telephony/SmsInbox.h"
#include "telephony/SmsPdu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// CRM_BENCH_CUSTOMERS sets a smaller database for a quick try.
const int kCustomers = qEnvironmentVariableIntValue("CRM_BENCH_CUSTOMERS") > 0
                           ? qEnvironmentVariableIntValue("CRM_BENCH_CUSTOMERS")
                           : 1000000;
constexpr int kCategories = 200;
constexpr int kMessages = 250;

// The low byte of v as two upper-case hex digits: 5 gives 05, 250 gives FA, 300 gives 2C.
QByteArray octet(int v)
{
    return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// A UCS2 DELIVER from number at 2026-12-14 10:mm:ss; count > 0 makes it part `part` of a long message.
QByteArray deliver(const QByteArray &number, const QString &text, int second, int reference = 0, int part = 0,
                   int count = 0)
{
    // Pads an odd-length number with F, then swaps each digit pair: 13900000001 becomes
    // 13900000001F, then 3109000000F1.
    QByteArray digits = number;
    if (digits.size() % 2)
        digits += 'F';
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        std::swap(digits[i], digits[i + 1]);
    // Hex user data: for a part, a fixed header carrying the reference, count and part number,
    // then four hex digits per character. Its byte count is therefore half its length.
    QByteArray ud = count > 0 ? "050003" + octet(reference) + octet(count) + octet(part) : QByteArray();
    for (const QChar c : text)
        ud += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    // Splits second into minutes and seconds, e.g. 125 gives 02 and 05; the stamp's digit pairs
    // are then swapped like the number's.
    const QByteArray minuteSecond = QByteArray::number(second / 60 % 60).rightJustified(2, '0') +
                                    QByteArray::number(second % 60).rightJustified(2, '0');
    QByteArray stamp = "26121410" + minuteSecond + "23";
    for (qsizetype i = 0; i + 1 < stamp.size(); i += 2)
        std::swap(stamp[i], stamp[i + 1]);
    // The length octet is the number's digit count before padding.
    return "0891683108100005F0" + QByteArray(count > 0 ? "40" : "04") + octet(int(number.size())) + "81" + digits +
           "0008" + stamp + octet(int(ud.size() / 2)) + ud;
}

// Mostly customers (the generator gives customer i the number 139 + i), some strangers, every tenth a part of a
// three-part message.
QList<QByteArray> messages(int round)
{
    // The customer index steps by 7919 through the customer range, starting from round × 250, so
    // different rounds pick different customers.
    QList<QByteArray> out;
    const QString text = QStringLiteral("您好，我想预订下周的货，请回电。第%1条");
    for (int i = 0; i < kMessages; ++i) {
        const int customer = 1 + int((qint64(round * kMessages + i) * 7919) % kCustomers);
        // Every fifth message comes from a 137 number built from 10000000 + i rather than a
        // customer; the others use 139 and the customer index padded to eight digits.
        const QByteArray number = i % 5 == 4 ? "137" + QByteArray::number(10000000 + i)
                                             : "139" + QByteArray::number(customer).rightJustified(8, '0');
        // Since i % 10 == 9 implies i % 5 == 4, every part comes from a stranger: i = 9 is part 1
        // with reference 10, i = 19 part 2 with reference 20, i = 29 part 3.
        if (i % 10 == 9)
            out << deliver(number, text.arg(i), i, 1 + i % 200, 1 + i % 3, 3);
        else
            out << deliver(number, text.arg(i), i);
    }
    return out;
}

// CPU time of the calling thread only, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Empties the stored messages and the saved parts so each round stores its 250 messages afresh.
void clearReceived()
{
    Sql::run(QStringLiteral("DELETE FROM Receive_sms"));
    Sql::run(QStringLiteral("DELETE FROM S_SmsPart"));
}

void BM_DownloadAtMillion(benchmark::State &state)
{
    // Builds the customer database once. The line to the simulated phone is opened once for all
    // iterations, and a failure to open ends the benchmark.
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    DeviceHub &hub = DeviceHub::instance();
    SimSmsPhone phone;
    phone.refuseStore("MT"); // each message listed once
    if (!hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 115200)) {
        state.SkipWithError("cannot open the simulated phone");
        return;
    }
    double wallMs = 0, cpuMs = 0;
    int stored = 0, round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearReceived();
        const QList<QByteArray> pdus = messages(round++);
        // Alternates the two stores: even i go to SM and odd i to ME, each at index 1 + i / 2, so
        // each store holds 125 messages at indexes 1 to 125.
        for (int i = 0; i < pdus.size(); ++i)
            phone.putMessage(i % 2 ? "ME" : "SM", 1 + i / 2, pdus[i]);
        SmsInbox::Result result;
        double cpu = 0;
        // The download runs on its own thread, holding the phone. Its CPU time is taken inside
        // that thread, which closes its database connection before it ends.
        QThread *worker = QThread::create([&] {
            PhoneHold hold = hub.phone()->tryHold(QStringLiteral("下载短信"));
            const double start = threadCpuMs();
            result = SmsInbox::download(*hub.phone(), hold, true);
            cpu = threadCpuMs() - start;
            Db::closeConnection();
        });
        QEventLoop loop;
        // Wall time runs from thread start to finish; pausing around it leaves setup and checks
        // untimed.
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        state.ResumeTiming();
        wall.start();
        worker->start();
        loop.exec();
        state.PauseTiming();
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        cpuMs += cpu;
        delete worker;
        stored += result.read;
        // Every message must be read and none left on the phone; the error shows the first
        // problem, or the download's error when there is none.
        if (result.read != kMessages || phone.storedCount() != 0) {
            const QString why = QStringLiteral("read %1, left on the phone %2: %3")
                                    .arg(result.read)
                                    .arg(phone.storedCount())
                                    .arg(result.problems.value(0, result.error));
            state.SkipWithError(qPrintable(why));
            break;
        }
        state.ResumeTiming();
    }
    hub.closeLine(DeviceHub::Line::Phone);
    // Per-message figures divide by iterations × 250; the messages counter is the average read per
    // iteration.
    const double n = double(state.iterations()) * kMessages;
    state.counters["messages"] = double(stored) / double(state.iterations());
    state.counters["wall_per_msg_ms"] = wallMs / n;
    state.counters["thread_cpu_per_msg_ms"] = cpuMs / n;
}

void BM_StoreAtMillion(benchmark::State &state)
{
    CustomerGenerator::generateOnce(kCustomers, kCategories);
    double wallMs = 0;
    // Starting at round 1000 picks different customers from the download rounds.
    int round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        clearReceived();
        QList<ReceivedSms::Incoming> incoming;
        const QList<QByteArray> pdus = messages(round++);
        for (const QByteArray &pdu : pdus) {
            // Decoded untimed; the length passed is the PDU's byte count less the nine bytes of
            // the 18-digit prefix that every deliver() writes.
            const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(QString::fromLatin1(pdu), int(pdu.size() / 2) - 9);
            incoming.append({d.message.number, d.message.time, d.message.text, d.reference, d.part, d.count});
        }
        QElapsedTimer wall;
        state.ResumeTiming();
        wall.start();
        // Each message is stored in its own transaction, so the timing includes one commit per
        // message.
        for (const ReceivedSms::Incoming &m : incoming) {
            Transaction tx;
            ReceivedSms::store(m);
            tx.commit();
        }
        wallMs += double(wall.nsecsElapsed()) / 1e6;
    }
    state.counters["store_per_msg_ms"] = wallMs / (double(state.iterations()) * kMessages);
}

} // namespace

BENCHMARK(BM_DownloadAtMillion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreAtMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The application object must exist for the download's event loop; DeviceHub::shutdown is
    // called after every benchmark while it still exists.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeviceHub::shutdown();
    return 0;
}
