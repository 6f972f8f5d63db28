/*
 * Follows calls from the simulated phone and caller-ID box through IncomingCallService to the
 * callHandled result, the S_TelRecord row and the pop-up request. init() builds a fresh home with
 * four customers, devices and a service whose state, screen-lock and send-run callbacks read
 * fields of the test, so each test sets those fields before the device acts. waitCall() takes the
 * next handled call from the spy. boxLines() checks CallerIdLineHandler alone, one box line at a
 * time, and the last tests cover the customer phone index: changes reaching it and a chunked
 * catch-up that still lets calls through.
 */
#include "SimCallDevices.h"
#include "TestHome.h"
#include "calls/CallerIdLineHandler.h"
#include "calls/IncomingCallService.h"
#include "calls/PhoneLineHandler.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "telephony/Ucs2Text.h"

#include <QtTest>

// Calls from the simulated phone and caller-ID box on pseudo-terminals through to the look-up, the call log
// and the pop-up request.
class tst_IncomingCalls : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void calls_data();
    void calls();
    void boxLines_data();
    void boxLines();
    void ringBurstQueriesOnce();
    void ringDuringSendRunStopsIt();
    void repeatedNumberLogsOnce();
    void lockedScreenLogsAndWaits();
    void customerChangesReachTheIndex();
    void catchUpIndexesEveryCustomerInChunks();

private:
    void addCustomer(qint64 id, const QString &mobile, const QString &telephone);
    qint64 rows() const { return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_TelRecord")); }
    IncomingCall waitCall();

    TestHome *m_home = nullptr;
    SimCallDevices *m_devices = nullptr;
    SimPhone *m_phone = nullptr;     // m_devices->phone
    SimCallerIdBox *m_box = nullptr; // m_devices->box
    IncomingCallService *m_service = nullptr;
    QSignalSpy *m_handled = nullptr;
    QStringList m_memo;
    CommState m_state;
    // Whether a send run is going, as the phone line handler sees it.
    bool m_sending = false;
    // How many times the handler asked the send run to stop.
    int m_stops = 0;
    // Screen-lock answer given to the service.
    bool m_locked = false;
};

void tst_IncomingCalls::addCustomer(qint64 id, const QString &mobile, const QString &telephone)
{
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, mobileNo, ContactTel) "
                            "VALUES (?, 1, ?, ?, ?)"),
             {id, QStringLiteral("客户%1").arg(id), mobile, telephone});
}

void tst_IncomingCalls::init()
{
    m_home = new TestHome;
    m_devices = new SimCallDevices;
    m_phone = &m_devices->phone;
    m_box = &m_devices->box;
    QString error;
    QVERIFY2(m_devices->open(&error), qPrintable(error));
    m_state = CommState();
    m_sending = false;
    m_stops = 0;
    m_locked = false;
    m_memo.clear();
    m_service = new IncomingCallService(m_devices->phoneChannel(), m_devices->boxChannel());
    m_service->setStateSource([this] { return m_state; });
    m_service->setScreenLocked([this] { return m_locked; });
    // The stop callback counts each stop and ends the run, so a ring only stops it once.
    m_service->phoneLine()->setSender([this] { return m_sending; }, [this] { ++m_stops, m_sending = false; });
    connect(m_service, &IncomingCallService::memo, this, [this](const QString &t) { m_memo << t; });
    m_handled = new QSignalSpy(m_service, &IncomingCallService::callHandled);

    addCustomer(1, QStringLiteral("13912345678"), QString());
    addCustomer(2, QString(), QStringLiteral("0512-65432100"));
    // Customers 2 and 3 share one telephone written two ways.
    addCustomer(3, QStringLiteral("13800000003"), QStringLiteral("0512 65432100"));
    addCustomer(4, QString(), QStringLiteral("010-88888888 转 12"));
}

void tst_IncomingCalls::cleanup()
{
    delete m_handled;
    delete m_service;
    delete std::exchange(m_devices, nullptr);
    delete m_home;
}

IncomingCall tst_IncomingCalls::waitCall()
{
    // Up to 5 s for a handled call; an empty IncomingCall if none comes.
    if (m_handled->isEmpty() && !m_handled->wait(5000))
        return {};
    return m_handled->takeFirst().at(0).value<IncomingCall>();
}

void tst_IncomingCalls::calls_data()
{
    // What "ring" needs: the phone must have an active call set to answer AT+CLCC.
    QTest::addColumn<QString>("device"); // clip, ring (the phone answers AT+CLCC), num, line (box line as is)
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("newRecord");
    QTest::addColumn<bool>("dropFirst");
    QTest::addColumn<int>("action");
    QTest::addColumn<qint64>("customId");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("kind");

    // Actions compared as ints so the data rows can hold them.
    const int open = int(IncomingCall::Action::OpenCustomer), choose = int(IncomingCall::Action::Choose),
              add = int(IncomingCall::Action::NewRecord);
    const QString mobile = QStringLiteral("手机来电"), fixed = QStringLiteral("座机来电");
    QTest::newRow("+CLIP +86") << "clip" << QByteArray("+8613912345678") << false << false << open << qint64(1)
                               << "+8613912345678" << mobile;
    QTest::newRow("+CLIP ucs2") << "clip" << Ucs2Text::ucs2Hex(u"+8613912345678").toLatin1() << false << false << open
                                << qint64(1) << "+8613912345678" << mobile;
    QTest::newRow("+CLIP 12-digit mobile")
        << "clip" << QByteArray("013912345678") << false << false << open << qint64(1) << "013912345678" << mobile;
    // Rings with no +CLIP make the service ask AT+CLCC, and the number comes from its answer.
    QTest::newRow("rings and CLCC") << "ring" << QByteArray("13912345678") << false << false << open << qint64(1)
                                    << "13912345678" << mobile;
    // Two customers share the number, so the call asks for a choice and is logged with -1.
    QTest::newRow("two customers") << "num" << QByteArray("051265432100") << false << false << choose << qint64(-1)
                                   << "051265432100" << fixed;
    // 88888888 finds customer 4, whose telephone is "010-88888888 转 12".
    QTest::newRow("local number") << "num" << QByteArray("88888888") << false << false << open << qint64(4)
                                  << "88888888" << fixed;
    // The index keeps local parts to their own area code; only the text search finds them then.
    QTest::newRow("area code of another city")
        << "num" << QByteArray("057165432100") << false << false << choose << qint64(-1) << "057165432100" << fixed;
    // With new records on, a stranger gets NewRecord and is logged with -1.
    QTest::newRow("stranger, new record")
        << "num" << QByteArray("87654321") << true << false << add << qint64(-1) << "87654321" << fixed;
    // With drop-first-digit on, 913912345678 loses its leading 9 and becomes the mobile
    // 13912345678.
    QTest::newRow("drop first digit") << "num" << QByteArray("913912345678") << false << true << open << qint64(1)
                                      << "13912345678" << fixed;
    QTest::newRow("fsk modem") << "line" << QByteArray("NMBR = 13800000003") << false << false << open << qint64(3)
                               << "13800000003" << fixed;
    // From "ATF 123456788888" only the last four digits, 8888, are taken as the number.
    QTest::newRow("ATF keeps the last digits")
        << "line" << QByteArray("ATF 123456788888") << true << false << add << qint64(-1) << "8888" << fixed;
}

void tst_IncomingCalls::calls()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, data);
    QFETCH(bool, newRecord);
    QFETCH(bool, dropFirst);
    // Both settings are set per row before the device acts, as the service reads them on each
    // call.
    m_state.isAutoRecieve = newRecord;
    m_state.dropFirstDigit = dropFirst;
    QSignalSpy popups(m_service, &IncomingCallService::popupRequested);
    if (device == QLatin1String("clip")) {
        m_phone->clip(data, 145);
    } else if (device == QLatin1String("ring")) {
        m_phone->setActiveCall(data);
        m_phone->ring(2);
    } else if (device == QLatin1String("num")) {
        m_box->ring();
        m_box->number(data);
    } else {
        m_box->sendLine(data);
    }
    const IncomingCall call = waitCall();
    QTEST(int(call.action), "action");
    QTEST(call.customId, "customId");
    QTEST(call.rawNumber, "number");
    QTEST(call.callKind, "kind");
    // Every call leaves exactly one log row, with the customer or -1.
    QCOMPARE(rows(), 1);
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomId, userDefField1, userDefField2 FROM S_TelRecord"));
    QVERIFY(q.next());
    QTEST(q.value(0).toLongLong(), "customId");
    QTEST(q.value(1).toString(), "number");
    QTEST(q.value(2).toString(), "kind");
    // Only calls with an action ask for a pop-up; the signal may already have come.
    if (call.action != IncomingCall::Action::None)
        QVERIFY(popups.count() == 1 || popups.wait(2000));
}

void tst_IncomingCalls::boxLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<QStringList>("test");
    QTest::addColumn<QStringList>("numbers");
    // Each off-hook adds one and each on-hook takes one, so 0 means neither was raised.
    QTest::addColumn<int>("hooks"); // +1 per off-hook, -1 per on-hook

    QTest::newRow("link ok") << "ATLINKOK" << false << QStringList{"专用猫连接OK."} << QStringList{} << QStringList{}
                             << 0;
    QTest::newRow("ring") << "RING" << false << QStringList{"振铃。。。。。。"} << QStringList{} << QStringList{} << 0;
    // Test mode also sends the ring to the test output.
    QTest::newRow("ring, test mode") << "RING" << true << QStringList{"振铃。。。。。。"} << QStringList{"振铃中......"}
                                     << QStringList{} << 0;
    // In test mode the number is only shown, with its first digit kept although drop-first-digit
    // is on.
    QTest::newRow("number, test mode keeps first digit")
        << "NUM=913912345678" << true << QStringList{} << QStringList{"侦测到号码:913912345678"} << QStringList{} << 0;
    // ATD and ATF numbers are passed on with an empty kind.
    QTest::newRow("ATD") << "ATD 65432100" << false << QStringList{} << QStringList{} << QStringList{"65432100|"} << 0;
    QTest::newRow("ATF short") << "ATF 12345678" << false << QStringList{} << QStringList{} << QStringList{"12345678|"}
                               << 0;
    // From "NMBR = 0512 65432100" only the digits before the space are passed on, with the
    // telephone kind.
    QTest::newRow("NMBR") << "NMBR = 0512 65432100" << false << QStringList{} << QStringList{}
                          << QStringList{"0512|座机来电"} << 0;
    QTest::newRow("off hook") << "OFFHOOK" << false << QStringList{} << QStringList{} << QStringList{} << 1;
    QTest::newRow("on hook") << "ONHOOK" << false << QStringList{} << QStringList{} << QStringList{} << -1;
    // A NUM line with no digits raises nothing.
    QTest::newRow("NUM without digits") << "NUM=" << false << QStringList{} << QStringList{} << QStringList{} << 0;
}

void tst_IncomingCalls::boxLines()
{
    QFETCH(QString, line);
    QFETCH(bool, testMode);
    CallerIdLineHandler h;
    h.setTestMode([testMode] { return testMode; });
    h.setDropFirstDigit([] { return true; });
    QStringList memo, test, numbers;
    int hooks = 0;
    connect(&h, &CallerIdLineHandler::memo, this, [&](const QString &t) { memo << t; });
    connect(&h, &CallerIdLineHandler::testLine, this, [&](const QString &t) { test << t; });
    connect(&h, &CallerIdLineHandler::numberDetected, this,
            [&](const QString &n, const QString &k) { numbers << n + QLatin1Char('|') + k; });
    connect(&h, &CallerIdLineHandler::offHook, this, [&] { ++hooks; });
    connect(&h, &CallerIdLineHandler::onHook, this, [&] { --hooks; });
    h.onLine(0, line);
    QTEST(memo, "memo");
    QTEST(test, "test");
    QTEST(numbers, "numbers");
    QTEST(hooks, "hooks");
}

void tst_IncomingCalls::ringBurstQueriesOnce()
{
    m_phone->setActiveCall("13912345678");
    // Five rings of one call query AT+CLCC once and log one row; no second call comes within 600
    // ms.
    m_phone->ring(5);
    const IncomingCall call = waitCall();
    QCOMPARE(call.customId, qint64(1));
    QVERIFY(!m_handled->wait(600));
    QCOMPARE(m_phone->commands().count("AT+CLCC"), 1);
    QCOMPARE(rows(), 1);
    QCOMPARE(m_memo.count(QStringLiteral("处理来电开始")), 1);
}

void tst_IncomingCalls::ringDuringSendRunStopsIt()
{
    // A ring while sending stops the run once and is turned away with a busy memo, without
    // querying the phone.
    m_sending = true;
    m_phone->setActiveCall("13912345678");
    QSignalSpy memo(m_service, &IncomingCallService::memo);
    m_phone->ring(2);
    QVERIFY(memo.wait(5000));
    QCOMPARE(m_stops, 1);
    QCOMPARE(m_memo, QStringList{QStringLiteral("无法处理来电，忙着呢。")});
    QVERIFY(!m_handled->wait(600));
    QVERIFY(!m_phone->commands().contains("AT+CLCC"));
    // The caller's number still gets through once the phone reports it.
    m_phone->clip("13912345678");
    QCOMPARE(waitCall().customId, qint64(1));
    QCOMPARE(rows(), 1);
}

void tst_IncomingCalls::repeatedNumberLogsOnce()
{
    QSignalSpy repeated(m_service, &IncomingCallService::popupRepeated);
    m_phone->clip("13912345678");
    QCOMPARE(waitCall().customId, qint64(1));
    // While the service holds the number as open, the same number is reported repeated and not
    // logged again.
    m_service->popupOpened(QStringLiteral("13912345678"));
    m_phone->clip("13912345678");
    QVERIFY(repeated.wait(5000));
    QCOMPARE(rows(), 1);
    QVERIFY(m_memo.contains(QStringLiteral("重复的来电号码：13912345678")));
    // After the close the number is handled and logged once more, making two rows.
    m_service->popupClosed(QStringLiteral("13912345678"));
    m_phone->clip("13912345678");
    QCOMPARE(waitCall().customId, qint64(1));
    QCOMPARE(rows(), 2);
}

void tst_IncomingCalls::lockedScreenLogsAndWaits()
{
    // The number arrives with no ring before it and is still handled.
    m_locked = true;
    QSignalSpy popups(m_service, &IncomingCallService::popupRequested);
    m_box->number("051265432100");
    QCOMPARE(int(waitCall().action), int(IncomingCall::Action::Choose));
    QCOMPARE(rows(), 1);
    QVERIFY(m_memo.contains(QStringLiteral("已锁定界面，不能弹屏！")));
    QVERIFY(!popups.wait(300));
    // A locked screen logs the call and holds its pop-up until releaseWaiting() is called once the
    // lock is gone.
    QCOMPARE(m_service->waitingCount(), 1);
    m_locked = false;
    m_service->releaseWaiting();
    QVERIFY(popups.wait(2000));
    QCOMPARE(rows(), 1);
}

void tst_IncomingCalls::customerChangesReachTheIndex()
{
    const auto find = [this](const QByteArray &number) {
        m_phone->clip(number);
        return waitCall().matches;
    };
    QCOMPARE(find("13700000000"), QList<qint64>{});
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ? WHERE CustomId = 2"),
             {QStringLiteral("13700000000")});
    QCOMPARE(find("13700000000"), QList<qint64>{2});
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId = 2"));
    QCOMPARE(find("13700000000"), QList<qint64>{});
    // The stored "+86 137-0000-0000" is normalised, so the index finds customer 9.
    addCustomer(9, QStringLiteral("+86 137-0000-0000"), QString());
    QCOMPARE(find("13700000000"), QList<qint64>{9});
    // Only the text search finds a number written inside other digits.
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET ContactTel = ? WHERE CustomId = 4"),
             {QStringLiteral("x1370000000012")});
    QCOMPARE(find("13700000000"), QList<qint64>{9});
}

void tst_IncomingCalls::catchUpIndexesEveryCustomerInChunks()
{
    // More customers than one chunk, so the catch-up commits several times; a call meanwhile is still answered.
    {
        Transaction tx;
        // 5000 customers, ids 100 to 5099, each with mobile 139 plus the id padded to eight
        // digits, e.g. 4321 gives 13900004321.
        for (qint64 id = 100; id < 5100; ++id)
            addCustomer(id, QStringLiteral("139%1").arg(id, 8, 10, QLatin1Char('0')), QString());
        tx.commit();
    }
    m_service->startIndexCatchUp();
    m_phone->clip("13900004321");
    // A call during the catch-up still finds its customer.
    QCOMPARE(waitCall().matches, QList<qint64>{4321});
    QTRY_VERIFY_WITH_TIMEOUT(!m_service->indexCatchingUp(), 20000);
    // When the catch-up ends, no customer is left marked for indexing and every one of the 5000
    // has entries.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomPhoneDirty")), 0);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(DISTINCT CustomId) FROM S_CustomPhone WHERE CustomId >= 100")),
             5000);
    // The last customer of the range is indexed too.
    m_phone->clip("13900005099");
    QCOMPARE(waitCall().matches, QList<qint64>{5099});
}

QTEST_GUILESS_MAIN(tst_IncomingCalls)
#include "tst_IncomingCalls.moc"
