/*
 * Tests the SMS sender end to end. Each test fills the queue through SmsQueue, runs a TSMSTrd
 * thread against a SimSmsPhone opened as the hub's phone line, then checks four things: what the
 * phone received, the S_SmsLog rows, the queue count, and the memo lines the sender emitted.
 * initTestCase sets up one home and the hub's clock, SMS centre and charset for all tests. init
 * empties the tables and opens a fresh phone before each test, and cleanup closes it. Pacing waits
 * go to a ManualClock, so intervals are counted, not slept. split is checked on its own, with no
 * phone.
 */
#include "ManualClock.h"
#include "ScaledClock.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsQueue.h"
#include "telephony/SmsSender.h"
#include "telephony/TSMSTrd.h"

#include <QElapsedTimer>
#include <QtTest>
#include <thread>

// Registered so both enums can be data-table columns read back with QFETCH.
Q_DECLARE_METATYPE(SimSmsPhone::Fault)
Q_DECLARE_METATYPE(SmsSender::End)

namespace {

// Builds texts of an exact length, e.g. repeat("中", 71) is 71 UTF-16 units, the unit split sizes
// are measured in.
QString repeat(const QString &unit, int n)
{
    return unit.repeated(n);
}

} // namespace

// The sender against a simulated phone on a real pseudo-terminal; device time limits run 50 times faster.
class tst_SmsSender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void split_data();
    void split();
    void sendsWholeTextInParts_data();
    void sendsWholeTextInParts();
    void pacing_data();
    void pacing();
    void stampsTheDayEachMessageWentOut();
    void carrierFilterLeavesOthersQueued();
    void refusedMessageLoggedAndNotRetried();
    void emptyTextIsNotSent();
    void stopFinishesMessageInHand();
    void ringEntryPointStopsRun();
    void phoneFaults_data();
    void phoneFaults();
    void vanishMidMessageLeavesRowInDoubt();
    void claimedRowIsSkipped();
    void logFailureKeepsRowQueued();
    void heldPhoneRefusesRun();
    void silentPhoneIsNamed();
    void phoneLeftAtPromptIsCancelled_data();
    void phoneLeftAtPromptIsCancelled();

private:
    SmsSender::End runSender(const SmsSender::Settings &settings, int timeoutMs = 20000,
                             const std::function<void(TSMSTrd &)> &during = {});
    qint64 queue(const QString &text, const QString &number = QStringLiteral("13812345678"),
                 const QString &carrier = QStringLiteral("移动"));
    static QStringList logRows();

    TestHome *m_home = nullptr;
    // Given to the hub in initTestCase; phoneFaults swaps it for real time only for the
    // vanished-phone row and restores it after the run.
    ScaledClock m_deviceClock{0.02};
    ManualClock m_clock; // pacing waits are counted, not slept
    // m_clock keeps counting across tests, so pacing subtracts this reading, taken in init, to see
    // only its own waits.
    qint64 m_clockStart = 0;
    Clock *m_senderClock = nullptr; // what the sender is given; nullptr: the current clock
    // Qt clears this pointer when the simulated phone is destroyed, which is how phoneFaults tells
    // that it vanished.
    QPointer<SimSmsPhone> m_phone;
    // One entry per memo line; a memo sent with newLine false is appended to the last entry
    // instead.
    QStringList m_memo;
};

void tst_SmsSender::initTestCase()
{
    // One home for the whole run; the hub's clock, SMS centre and UCS-2 charset are set once and
    // kept by every test.
    m_home = new TestHome;
    DeviceHub &hub = DeviceHub::instance();
    hub.setClock(&m_deviceClock);
    hub.updateState([](CommState &s) {
        s.smsCenter = QStringLiteral("8613800731500");
        s.ucs2Charset = true;
    });
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_SmsSender::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    delete std::exchange(m_home, nullptr);
}

void tst_SmsSender::init()
{
    // Each test starts with empty queue, log and sending tables, so counts, logRows and
    // unknownState see only its own rows.
    Sql::run(QStringLiteral("DELETE FROM Ready_sms"));
    Sql::run(QStringLiteral("DELETE FROM S_SmsLog"));
    SmsQueue::ensureTables();
    Sql::run(QStringLiteral("DELETE FROM S_SmsSending"));
    m_memo.clear();
    // Reset per test: stampsTheDayEachMessageWentOut sets m_senderClock to nullptr, and later
    // tests need the manual clock back.
    m_clockStart = m_clock.elapsed();
    m_senderClock = &m_clock;
    // A new phone on its own pseudo-terminal each test, so faults, sent lists and ESC counts never
    // carry over; why holds the hub's reason if the line fails to open.
    m_phone = new SimSmsPhone;
    QVERIFY(m_phone->isValid());
    QString why;
    QVERIFY2(DeviceHub::instance().openLine(DeviceHub::Line::Phone, m_phone->devicePath(), 9600, &why),
             qPrintable(why));
}

void tst_SmsSender::cleanup()
{
    DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
    delete m_phone.data(); // gone already when it vanished
}

// Queues one row with fixed customer fields and returns its ReadySmsId, taken as the largest id.
// Returns 0 when enqueue did not queue exactly one row, so QVERIFY(queue(...)) fails on a refusal.
qint64 tst_SmsSender::queue(const QString &text, const QString &number, const QString &carrier)
{
    const SmsQueue::EnqueueResult r =
        SmsQueue::enqueue({{text, number, QStringLiteral("客户"), QStringLiteral("张三"), carrier, true}});
    if (r.queued != 1)
        return 0;
    return Sql::scalar(QStringLiteral("SELECT MAX(ReadySmsId) FROM Ready_sms")).toLongLong();
}

// Renders each log row as "isOk number text" in insert order, e.g. "否 13812345678 " for a row
// whose text is empty.
QStringList tst_SmsSender::logRows()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT isOk, MobileNo, SmsInfo FROM S_SmsLog ORDER BY SmsLogId"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') +
                   q.value(2).toString();
    return out;
}

// Runs one sender thread to its end and returns its End. during runs on the test thread right
// after start, so a test can hook phone signals to stop the run. If the thread has not finished
// within timeoutMs, a stop is requested and it gets the same time again before a warning.
SmsSender::End tst_SmsSender::runSender(const SmsSender::Settings &settings, int timeoutMs,
                                        const std::function<void(TSMSTrd &)> &during)
{
    TSMSTrd trd(DeviceHub::instance(), settings, m_senderClock);
    // The receiver lives on the test thread, so memo lines from the sender thread arrive queued,
    // hence the processEvents before the result is read.
    connect(trd.sender(), &SmsSender::memo, this, [this](const QString &t, bool newLine) {
        if (newLine || m_memo.isEmpty())
            m_memo << t;
        else
            m_memo.last() += t;
    });
    QSignalSpy finished(&trd, &QThread::finished);
    trd.start();
    if (during)
        during(trd);
    if (!finished.wait(timeoutMs)) {
        trd.requestStop();
        finished.wait(timeoutMs);
        qWarning("sender did not end in time");
    }
    QCoreApplication::processEvents(); // the queued memo lines
    return trd.result();
}

// Sizes are UTF-16 lengths: 70 wide characters fit one message and 71 split 67+4; 160 7-bit
// characters fit one and 161 split 153+8; 307 split 153+153+1.
void tst_SmsSender::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("wide");
    QTest::newRow("70 Chinese") << repeat(QStringLiteral("中"), 70) << QList<int>{70} << true;
    QTest::newRow("71 Chinese") << repeat(QStringLiteral("中"), 71) << QList<int>{67, 4} << true;
    QTest::newRow("160 English") << repeat(QStringLiteral("a"), 160) << QList<int>{160} << false;
    QTest::newRow("161 English") << repeat(QStringLiteral("a"), 161) << QList<int>{153, 8} << false;
    QTest::newRow("307 English") << repeat(QStringLiteral("b"), 307) << QList<int>{153, 153, 1} << false;
    // "{" takes two septets: 80 of them fill one message, 81 do not and are never cut in half.
    QTest::newRow("80 braces") << repeat(QStringLiteral("{"), 80) << QList<int>{80} << false;
    // 81 braces take 162 septets; 76 braces (152 septets) fill a 153-septet part, so the rest is
    // 5.
    QTest::newRow("81 braces") << repeat(QStringLiteral("{"), 81) << QList<int>{76, 5} << false;
    // One wide character makes the whole 101-unit text wide, so it splits 67+34.
    QTest::newRow("mixed is wide") << repeat(QStringLiteral("a"), 100) + QStringLiteral("中") << QList<int>{67, 34}
                                   << true;
    // 66 characters plus the 2-unit emoji would make 68, over 67, so the pair moves whole to the
    // second part: 66, then 2+3=5.
    QTest::newRow("no split inside a pair")
        << repeat(QStringLiteral("中"), 66) + QStringLiteral("😀中中中") << QList<int>{66, 5} << true;
    // No parts; wide is not compared for empty text.
    QTest::newRow("empty") << QString() << QList<int>{} << false;
}

// Part lengths are compared, and the parts must join back to exactly the input.
void tst_SmsSender::split()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, wide);
    const SmsSender::Split s = SmsSender::split(text);
    QList<int> got;
    for (const QString &p : s.parts)
        got << int(p.size());
    QCOMPARE(got, sizes);
    QCOMPARE(s.parts.join(QString()), text);
    if (!text.isEmpty())
        QCOMPARE(s.wide, wide);
}

// textMode makes the simulated phone report no PDU mode, so the sender must fall back to text
// mode; ucs2 is the encoding each part should arrive in.
void tst_SmsSender::sendsWholeTextInParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("textMode");
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("ucs2");
    const QString zh70 = repeat(QStringLiteral("棠"), 70);
    const QString zh71 = repeat(QStringLiteral("岳"), 71);
    const QString en160 = repeat(QStringLiteral("x"), 160);
    const QString en161 = repeat(QStringLiteral("y"), 160) + QStringLiteral("!");
    const QString mobile = QStringLiteral("13812345678");
    QTest::newRow("70 Chinese, one PDU") << zh70 << mobile << false << 1 << true;
    QTest::newRow("71 Chinese, two PDUs one reference") << zh71 << mobile << false << 2 << true;
    QTest::newRow("160 English, one PDU") << en160 << mobile << false << 1 << false;
    QTest::newRow("161 English, two 7-bit PDUs") << en161 << mobile << false << 2 << false;
    QTest::newRow("international number")
        << QStringLiteral("您好") << QStringLiteral("+8613812345678") << false << 1 << true;
    QTest::newRow("text mode Chinese") << zh71 << mobile << true << 2 << true;
    QTest::newRow("text mode English") << en161 << QStringLiteral("+8613812345678") << true << 2 << false;
}

void tst_SmsSender::sendsWholeTextInParts()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(bool, textMode);
    QFETCH(int, parts);
    QFETCH(bool, ucs2);
    m_phone->setPduModeSupported(!textMode);
    // A customer row with the target number, so the date stamps written after sending can be read
    // back.
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo) VALUES (?, ?)"),
             {QStringLiteral("张三"), number});
    QVERIFY(queue(text, number));

    QCOMPARE(runSender({}), SmsSender::End::Done);

    const QList<SimSmsPhone::Sent> sent = m_phone->sent();
    QCOMPARE(sent.size(), parts);
    QString joined;
    for (int k = 0; k < sent.size(); ++k) {
        const SimSmsPhone::Sent &s = sent[k];
        joined += s.text;
        QCOMPARE(s.number, number);
        QCOMPARE(s.ucs2, ucs2);
        QCOMPARE(s.textMode, textMode);
        // Only multipart UCS-2 PDUs carry part number, count and a reference shared by all parts,
        // inside the range checked here.
        if (ucs2 && parts > 1 && !textMode) {
            QCOMPARE(s.part, k + 1);
            QCOMPARE(s.count, parts);
            QCOMPARE(s.reference, sent[0].reference);
            QVERIFY(s.reference >= 104 && s.reference <= 142);
        } else {
            QCOMPARE(s.count, 0); // 7-bit parts and text-mode parts travel as single messages
        }
    }
    QCOMPARE(joined, text);
    // One log row for the whole text, however many parts it took.
    QCOMPARE(logRows(), QStringList{QStringLiteral("是 ") + number + QLatin1Char(' ') + text});
    QCOMPARE(SmsQueue::count(), 0);
    // Read from m_clock, the clock the sender was given, not the system date.
    const QString today = m_clock.today().toString(Qt::ISODate); // the day on the sender's clock
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo WHERE mobileNo = ?"), {number})
                 .toString()
                 .left(10),
             today);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT alarmDate FROM S_CustomInfo WHERE mobileNo = ?"), {number})
                 .toString()
                 .left(10),
             today);
    // init does not clear S_CustomInfo, so the row is removed here before the next data row
    // inserts its own.
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    // The memo shows "完成." for a single part and a line for the second part when there are two.
    QVERIFY(m_memo.contains(parts == 1 ? QStringLiteral("完成.") : QStringLiteral("第2部分发送完成.")));
    QCOMPARE(m_memo.last(), QStringLiteral("发送完毕。"));
}

void tst_SmsSender::pacing_data()
{
    QTest::addColumn<int>("totalCount");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("sent");
    QTest::addColumn<SmsSender::End>("end");
    QTest::newRow("群发数 3 sends two then pauses") << 3 << 5 << 2 << SmsSender::End::Paused;
    QTest::newRow("群发数 0 never pauses") << 0 << 2 << 5 << SmsSender::End::Done;
    QTest::newRow("群发数 1 pauses at once") << 1 << 0 << 0 << SmsSender::End::Paused;
}

// Five rows, numbered texts to numbered mobiles, so send order can be checked by text.
void tst_SmsSender::pacing()
{
    QFETCH(int, totalCount);
    QFETCH(int, interval);
    QFETCH(int, sent);
    QFETCH(SmsSender::End, end);
    for (int i = 0; i < 5; ++i)
        QVERIFY(queue(QStringLiteral("message %1").arg(i), QStringLiteral("1381234567%1").arg(i)));
    SmsSender::Settings s;
    s.totalCount = totalCount;
    s.intervalSeconds = interval;
    QCOMPARE(runSender(s), end);
    QCOMPARE(int(m_phone->sent().size()), sent);
    QCOMPARE(SmsQueue::count(), 5 - sent);
    // One counted wait per sent message: 2 sent at 5 s is 10000 ms, 5 at 2 s is 10000 ms, 0 sent
    // is 0.
    QCOMPARE(m_clock.elapsed() - m_clockStart, qint64(sent) * interval * 1000);
    // Sent in the order queued.
    for (int i = 0; i < sent; ++i)
        QCOMPARE(m_phone->sent()[i].text, QStringLiteral("message %1").arg(i));
    // For waits of 3 s or more this checks only that some memo line carries a dot.
    if (interval >= 3 && sent > 0)
        QVERIFY(m_memo.contains(QStringLiteral("完成..")) || m_memo.join(QString()).contains(QLatin1Char('.')));
}

// A run that crosses midnight: the customer is stamped with the day his message went out, after the pacing
// wait, not the day the run started. The sender is given no clock, so it reads the current one.
void tst_SmsSender::stampsTheDayEachMessageWentOut()
{
    // Starts 3 s before midnight; with 2 s waits the first message goes at 23:59:59 and the second
    // at 00:00:01.
    ManualClock newYearsEve(QDateTime(QDate(2027, 12, 31), QTime(23, 59, 57)));
    // Made the current clock while in scope; with m_senderClock nullptr the sender reads it
    // instead of m_clock.
    const ScopedClock scoped(newYearsEve);
    m_senderClock = nullptr;
    // Cleared first, since S_CustomInfo is not emptied by init.
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    const QStringList numbers{QStringLiteral("13800000001"), QStringLiteral("13800000002")};
    for (const QString &number : numbers) {
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo) VALUES ('c', ?)"), {number});
        QVERIFY(queue(QStringLiteral("新年好"), number));
    }
    SmsSender::Settings s;
    s.intervalSeconds = 2; // 23:59:59 and 00:00:01
    QCOMPARE(runSender(s), SmsSender::End::Done);
    QCOMPARE(m_phone->sent().size(), 2);
    const QStringList expected{QStringLiteral("2027-12-31"), QStringLiteral("2028-01-01")};
    for (int i = 0; i < numbers.size(); ++i) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT LastSmsDate, alarmDate FROM S_CustomInfo WHERE mobileNo = ?"),
                                {numbers[i]});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString().left(10), expected[i]);
        QCOMPARE(q.value(1).toString().left(10), expected[i]);
    }
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
}

// Two Unicom rows and one Mobile row; a Unicom-only run must send two and leave the Mobile row
// queued.
void tst_SmsSender::carrierFilterLeavesOthersQueued()
{
    QVERIFY(queue(QStringLiteral("to unicom"), QStringLiteral("13012345678"), QStringLiteral("联通")));
    QVERIFY(queue(QStringLiteral("to mobile"), QStringLiteral("13912345678"), QStringLiteral("移动")));
    QVERIFY(queue(QStringLiteral("to unicom 2"), QStringLiteral("13112345678"), QStringLiteral("联通")));
    SmsSender::Settings s;
    s.carrier = SmsQueue::Carrier::Unicom;
    QCOMPARE(runSender(s), SmsSender::End::Done);
    QCOMPARE(m_memo.last(), QStringLiteral("发送完毕。"));
    QCOMPARE(m_phone->sent().size(), 2);
    QCOMPARE(SmsQueue::count(), 1);
    QCOMPARE(SmsQueue::count(SmsQueue::Carrier::Mobile), 1);
}

// Every AT+CMGS is refused. The 71-character text takes two and "second" one, so 3 shows a refused
// part does not skip the parts after it.
void tst_SmsSender::refusedMessageLoggedAndNotRetried()
{
    m_phone->setSendError(500);
    QVERIFY(queue(repeat(QStringLiteral("长"), 71)));
    QVERIFY(queue(QStringLiteral("second")));
    QCOMPARE(runSender({}), SmsSender::End::Done);
    // Every part was tried, the failure logged "否" and the rows left the queue.
    QCOMPARE(m_phone->cmgsCount(), 3);
    const QStringList log = logRows();
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0].startsWith(QStringLiteral("否 ")));
    QVERIFY(log[1].startsWith(QStringLiteral("否 ")));
    QCOMPARE(SmsQueue::count(), 0);
    QVERIFY(m_memo.contains(QStringLiteral("第1部分发送失败.手机拒绝发送：+CMS ERROR: 500")));
    // A second run has nothing to retry.
    QCOMPARE(runSender({}), SmsSender::End::Done);
    QCOMPARE(m_phone->cmgsCount(), 3);
}

// enqueue refuses empty text, so the row is inserted directly; the sender logs it as failed
// without any AT+CMGS.
void tst_SmsSender::emptyTextIsNotSent()
{
    QCOMPARE(SmsQueue::enqueue({{QString(), QStringLiteral("13812345678"), {}, {}, {}, true}}).queued, 0);
    // A row that came in another way.
    Sql::run(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, WhoSend) VALUES ('', '13812345678', '默认')"));
    QCOMPARE(runSender({}), SmsSender::End::Done);
    QCOMPARE(m_phone->cmgsCount(), 0);
    QCOMPARE(logRows(), QStringList{QStringLiteral("否 13812345678 ")});
}

// 150 characters split 67+67+16, three parts. The stop comes at the first AT+CMGS, yet all three
// go out and the message is logged as sent, while "next" stays queued.
void tst_SmsSender::stopFinishesMessageInHand()
{
    const QString three = repeat(QStringLiteral("停"), 150);
    QVERIFY(queue(three));
    QVERIFY(queue(QStringLiteral("next")));
    const SmsSender::End end = runSender({}, 20000, [this](TSMSTrd &trd) {
        connect(m_phone, &SimSmsPhone::cmgsReceived, &trd, [&trd](int) { trd.requestStop(); });
    });
    QCOMPARE(end, SmsSender::End::Stopped);
    QCOMPARE(m_phone->sent().size(), 3);
    QCOMPARE(logRows(), QStringList{QStringLiteral("是 13812345678 ") + three});
    QCOMPARE(SmsQueue::count(), 1);
}

// stopRunning is static: false with no sender running, true when it stops the live one from the
// phone's signal. The run then ends after its first message.
void tst_SmsSender::ringEntryPointStopsRun()
{
    QVERIFY(!TSMSTrd::stopRunning());
    QVERIFY(queue(QStringLiteral("first")));
    QVERIFY(queue(QStringLiteral("second")));
    const SmsSender::End end = runSender({}, 20000, [this](TSMSTrd &) {
        connect(m_phone, &SimSmsPhone::cmgsReceived, this, [](int) { QVERIFY(TSMSTrd::stopRunning()); });
    });
    QCOMPARE(end, SmsSender::End::Stopped);
    QCOMPARE(m_phone->sent().size(), 1);
    QCOMPARE(SmsQueue::count(), 1);
    QVERIFY(!TSMSTrd::anyRunning());
}

// In every row the first message fails and the run ends Failed; the two timeout rows log it "否"
// and leave "second" queued.
void tst_SmsSender::phoneFaults_data()
{
    QTest::addColumn<SimSmsPhone::Fault>("fault");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("logged");  // log rows "否"
    QTest::addColumn<int>("queued");  // rows left in the queue
    QTest::addColumn<int>("escapes"); // ESC the phone got: one before the run's first command, then the cancels
    QTest::newRow("no prompt") << SimSmsPhone::Fault::NoPrompt << QStringLiteral("手机没有响应（超时），已取消。") << 1
                               << 1 << 2;
    QTest::newRow("silent after prompt") << SimSmsPhone::Fault::SilentAfterPrompt
                                         << QStringLiteral("手机没有响应（超时），已取消。") << 1 << 1 << 2;
    // The closed terminal ends the message at once (the run uses real time limits, 35 s, for this row): the
    // row is not logged, goes back to the queue and the run stops.
    QTest::newRow("vanished after prompt")
        << SimSmsPhone::Fault::VanishAfterPrompt << QStringLiteral("手机端口已断开，发送已停止，该短信仍在待发列表中。")
        << 0 << 2 << 0;
}

// Both rows are queued before the fault is seen; phone is a copy of the pointer, so it can be
// checked after the run.
void tst_SmsSender::phoneFaults()
{
    QFETCH(SimSmsPhone::Fault, fault);
    QFETCH(QString, memo);
    QFETCH(int, logged);
    QFETCH(int, queued);
    QFETCH(int, escapes);
    m_phone->setFault(fault);
    QVERIFY(queue(QStringLiteral("first")));
    QVERIFY(queue(QStringLiteral("second")));
    const QPointer<SimSmsPhone> phone = m_phone;
    const bool vanish = fault == SimSmsPhone::Fault::VanishAfterPrompt;
    // The vanished row runs on real time limits, so the elapsed check shows the closed terminal
    // ended the message well before the 35 s limit.
    if (vanish)
        DeviceHub::instance().setClock(nullptr);
    QElapsedTimer took;
    took.start();
    const SmsSender::End end = runSender({});
    DeviceHub::instance().setClock(&m_deviceClock);
    QCOMPARE(end, SmsSender::End::Failed);
    if (vanish) {
        QVERIFY2(took.elapsed() < 15000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!DeviceHub::instance().isLineOpen(DeviceHub::Line::Phone));
    }
    QVERIFY2(m_memo.join(QLatin1Char('\n')).contains(memo), qPrintable(m_memo.join(QLatin1Char('\n'))));
    const QStringList log = logRows();
    QCOMPARE(log.size(), logged);
    for (const QString &l : log)
        QVERIFY(l.startsWith(QStringLiteral("否 ")));
    QCOMPARE(SmsQueue::count(), queued);
    QVERIFY(SmsQueue::unknownState().isEmpty()); // nothing went out, so nothing is in doubt
    QCOMPARE(bool(phone), fault != SimSmsPhone::Fault::VanishAfterPrompt);
    // Polled, letting the phone's pending input be processed before the ESC count is compared.
    if (phone)
        QTRY_COMPARE(phone->escapes(), escapes);
}

void tst_SmsSender::vanishMidMessageLeavesRowInDoubt()
{
    // The phone takes the first part of two and is gone at the second prompt.
    m_phone->setFault(SimSmsPhone::Fault::VanishAfterPrompt);
    // The fault applies from the second prompt on, so the first of the two parts is accepted.
    m_phone->setFaultFrom(2);
    const qint64 id = queue(repeat(QStringLiteral("岳"), 71));
    QVERIFY(id);
    QVERIFY(queue(QStringLiteral("next")));
    QCOMPARE(runSender({}), SmsSender::End::Failed);
    QVERIFY2(m_memo.contains(QStringLiteral("手机端口已断开，发送已停止，该短信已发出一部分，发送状态未知。")),
             qPrintable(m_memo.join(QLatin1Char('\n'))));
    QVERIFY(logRows().isEmpty());
    // Not logged and both rows still queued; the half-sent one is listed as in doubt rather than
    // left to be resent.
    QCOMPARE(SmsQueue::count(), 2);
    const QList<SmsQueue::QueuedSms> doubt = SmsQueue::unknownState();
    QCOMPARE(doubt.size(), 1);
    QCOMPARE(doubt[0].id, id);
    QVERIFY(!DeviceHub::instance().isLineOpen(DeviceHub::Line::Phone));
}

// The first row is claimed on another thread's own database connection, closed when that thread
// ends.
void tst_SmsSender::claimedRowIsSkipped()
{
    const qint64 first = queue(QStringLiteral("claimed elsewhere"));
    QVERIFY(queue(QStringLiteral("free")));
    // Another copy of the program claims the first row on its own connection.
    bool claimed = false;
    std::thread other([&] {
        claimed = SmsQueue::claim(first);
        Db::closeConnection();
    });
    other.join();
    QVERIFY(claimed);
    // A second claim of the same row fails, so the sender must skip it and send only "free"; the
    // claimed row shows as in doubt.
    QVERIFY(!SmsQueue::claim(first));
    QCOMPARE(runSender({}), SmsSender::End::Done);
    QCOMPARE(m_phone->sent().size(), 1);
    QCOMPARE(m_phone->sent()[0].text, QStringLiteral("free"));
    QCOMPARE(SmsQueue::unknownState().size(), 1);
    QCOMPARE(SmsQueue::unknownState()[0].id, first);
}

void tst_SmsSender::logFailureKeepsRowQueued()
{
    const qint64 id = queue(QStringLiteral("sent but not logged"));
    QVERIFY(queue(QStringLiteral("must wait")));
    // Every S_SmsLog insert now aborts, so the first message goes out but cannot be logged.
    Sql::run(
        QStringLiteral("CREATE TRIGGER no_log BEFORE INSERT ON S_SmsLog BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const SmsSender::End end = runSender({});
    // Dropped right after the run, so later tests can write the log.
    Sql::run(QStringLiteral("DROP TRIGGER no_log"));
    QCOMPARE(end, SmsSender::End::Failed);
    QCOMPARE(m_phone->sent().size(), 1);
    // Both rows stay queued and the run stops Failed; the sent one is marked in doubt so it is not
    // sent again by itself.
    QCOMPARE(SmsQueue::count(), 2);
    QVERIFY(logRows().isEmpty());
    QVERIFY(m_memo.last().startsWith(QStringLiteral("写发送记录出错，发送已停止，该短信仍在待发列表中：")));
    // It went out, so it must not go again by itself.
    QCOMPARE(SmsQueue::unknownState().size(), 1);
    QCOMPARE(SmsQueue::unknownState()[0].id, id);
}

void tst_SmsSender::heldPhoneRefusesRun()
{
    QVERIFY(queue(QStringLiteral("waits")));
    // Another holder takes the phone first; the run must fail at once with the phone's busy
    // message as its first memo and send nothing.
    PhoneHold other = DeviceHub::instance().phone()->tryHold(QStringLiteral("读取电话簿"));
    QVERIFY(other.isHeld());
    QCOMPARE(runSender({}), SmsSender::End::Failed);
    QCOMPARE(m_memo.value(0), DeviceHub::instance().phone()->busyMessage());
    QCOMPARE(m_phone->cmgsCount(), 0);
    QCOMPARE(SmsQueue::count(), 1);
}

// A phone that never answers the start of a run is reported as such, with its port, for the command line;
// the window keeps its own words.
void tst_SmsSender::silentPhoneIsNamed()
{
    QVERIFY(queue(QStringLiteral("waits")));
    m_phone->setSilent(true);
    DeviceHub::instance().updateState([this](CommState &s) {
        s.phonePort = m_phone->devicePath();
        s.phoneRate = 9600;
    });
    SmsSender::Settings s;
    s.linkFirst = true;
    TSMSTrd trd(DeviceHub::instance(), s, m_senderClock);
    QSignalSpy finished(&trd, &QThread::finished);
    trd.start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(trd.result(), SmsSender::End::Failed);
    QVERIFY(trd.sender()->linkFailed());
    QCOMPARE(trd.sender()->linkResult().warning, QStringLiteral("初始化出错！"));
    QCOMPARE(trd.sender()->linkResult().detail(), QStringLiteral("手机没有响应：") + m_phone->devicePath());
    QCOMPARE(m_phone->cmgsCount(), 0);
    QCOMPARE(SmsQueue::count(), 1);
    QCOMPARE(SmsQueue::unknownState().size(), 0);
}

// The stuck prompt is tested both with the line already open and with the sender opening it
// itself.
void tst_SmsSender::phoneLeftAtPromptIsCancelled_data()
{
    QTest::addColumn<bool>("linkFirst");
    QTest::newRow("line already open") << false;
    QTest::newRow("connecting first") << true;
}

// A sender stopped between AT+CMGS and its message leaves the phone at the "> " prompt, taking every command
// as message text. The next run cancels that message and sends its own, once.
void tst_SmsSender::phoneLeftAtPromptIsCancelled()
{
    QFETCH(bool, linkFirst);
    QVERIFY(queue(QStringLiteral("after the prompt")));
    m_phone->leaveAtPrompt();
    DeviceHub::instance().updateState([this](CommState &s) {
        s.phonePort = m_phone->devicePath();
        s.phoneRate = 9600;
    });
    SmsSender::Settings s;
    s.linkFirst = linkFirst;
    QCOMPARE(runSender(s), SmsSender::End::Done);
    QVERIFY(!m_phone->atPrompt());
    // Exactly one ESC and one PDU: the pending message was cancelled, not sent, and only the
    // queued text went out.
    QCOMPARE(m_phone->escapes(), 1);
    QCOMPARE(m_phone->sentPdus().size(), 1);
    QCOMPARE(m_phone->sent().size(), 1);
    QCOMPARE(m_phone->sent()[0].text, QStringLiteral("after the prompt"));
    QCOMPARE(logRows(), QStringList{QStringLiteral("是 13812345678 after the prompt")});
    QCOMPARE(SmsQueue::count(), 0);
}

QTEST_GUILESS_MAIN(tst_SmsSender)
#include "tst_SmsSender.moc"
