/*
 * Exercises DeviceHub's start-up and connection paths against a simulated phone, FSK modem,
 * caller-ID box and card reader on pseudo-terminals. The hub is a singleton shared by all tests.
 * initTestCase gives it one TestHome, the scaled clock and a zero reopen delay, and collects its
 * log lines. init and cleanup close all three lines, so each test starts with them closed. startUp
 * and linkCom wrap the asynchronous start-up and connection in waits capped at fifteen seconds,
 * and status and log texts are compared exactly.
 */
#include "ScaledClock.h"
#include "SimCallerIdBox.h"
#include "SimCardReader.h"
#include "SimFskModem.h"
#include "SimPhone.h"
#include "TestHome.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "devices/CardLink.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"

#include <QtTest>

// The device start-up and the phone connection over real pseudo-terminals, with time run 50 times faster.
class tst_DeviceStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void phoneFoundAndCentreRead_data();
    void phoneFoundAndCentreRead();
    void silentPhone_data();
    void silentPhone();
    void phoneHeldBySender();
    void phoneLeftAtPromptAnswersAgain();
    void fskCommandKeptOrReplaced_data();
    void fskCommandKeptOrReplaced();
    void dedicatedBoxAndCardReader();
    void missingPortsAreReported();

private:
    // Runs the start-up and waits for the lines to be ready; returns the status text.
    QString startUp(const ComSettings &settings, QString *log = nullptr);
    DeviceHub::LinkResult linkCom();
    static ComSettings closedSettings();

    TestHome *m_home = nullptr;
    ScaledClock m_clock{0.02, 1000}; // a simulated device answers well within a second, even on a busy machine
    QStringList m_log;
};

void tst_DeviceStartup::initTestCase()
{
    m_home = new TestHome;
    DeviceHub &hub = DeviceHub::instance();
    hub.setClock(&m_clock);
    hub.setReopenDelay(0);
    // Every log line the hub emits lands in m_log, which the tests read from the end.
    connect(&hub, &DeviceHub::logLine, this, [this](const QString &l) { m_log << l; });
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_DeviceStartup::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    // exchange leaves m_home null once it is deleted.
    delete std::exchange(m_home, nullptr);
}

void tst_DeviceStartup::init()
{
    m_log.clear();
    // Closing all three lines keeps one test's ports from carrying into the next; the hub
    // singleton itself stays.
    for (auto l : {DeviceHub::Line::Phone, DeviceHub::Line::CallerId, DeviceHub::Line::Card})
        DeviceHub::instance().closeLine(l);
}

void tst_DeviceStartup::cleanup()
{
    init();
}

// Sets every port to the closed value and the phone rate to 9600, so each test opens only the
// ports it sets.
ComSettings tst_DeviceStartup::closedSettings()
{
    ComSettings s;
    s.comPort = s.telPort = s.cardPort = QStringLiteral("关闭");
    s.comRate = 9600;
    return s;
}

QString tst_DeviceStartup::startUp(const ComSettings &settings, QString *log)
{
    DeviceHub &hub = DeviceHub::instance();
    // The spies exist before startDevices runs, so no signal is missed. portsReady ends the wait,
    // and startupFinished must have come by then, carrying the status first and the log second.
    QSignalSpy finished(&hub, &DeviceHub::startupFinished);
    QSignalSpy ready(&hub, &DeviceHub::portsReady);
    // A false return means start-up did not run. It is reported as a status no real start-up
    // produces.
    if (!hub.startDevices(settings))
        return QStringLiteral("start-up refused");
    if (!ready.wait(15000) || finished.isEmpty())
        return QStringLiteral("no end of start-up");
    if (log)
        *log = finished[0][1].toString();
    return finished[0][0].toString();
}

DeviceHub::LinkResult tst_DeviceStartup::linkCom()
{
    // Starts as a failure, so a timeout with no callback reads as not linked.
    DeviceHub::LinkResult result{false, QStringLiteral("no result"), DeviceHub::LinkResult::Problem::None, {}};
    QEventLoop loop;
    // The callback is bound to this object and quits the local loop.
    DeviceHub::instance().runLinkCom(this, [&](const DeviceHub::LinkResult &r) {
        result = r;
        loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// The centre is accepted only as 86 plus 11 digits, with or without a plus, and is stored without
// the plus. Any other form fails the link and leaves the centre empty.
void tst_DeviceStartup::phoneFoundAndCentreRead_data()
{
    QTest::addColumn<QByteArray>("centreLine");
    QTest::addColumn<bool>("gmiOnly");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("centre");

    QTest::newRow("plus, 86 and 11 digits")
        << QByteArray("+CSCA: \"+8613800731500\",145") << false << true << "8613800731500";
    QTest::newRow("86 and 11 digits") << QByteArray("+CSCA: \"8613800731500\",129") << false << true << "8613800731500";
    // A phone that answers only the GMI form of the identification is still found.
    QTest::newRow("phone answering only GMI")
        << QByteArray("+CSCA: \"+8613800731500\",145") << true << true << "8613800731500";
    QTest::newRow("11 digits without country code") << QByteArray("+CSCA: \"13800731500\",129") << false << false << "";
    QTest::newRow("other country with plus") << QByteArray("+CSCA: \"+85290288000\",145") << false << false << "";
    QTest::newRow("13 characters that are not digits")
        << QByteArray("+CSCA: \"86138007315OK\",129") << false << false << "";
}

void tst_DeviceStartup::phoneFoundAndCentreRead()
{
    QFETCH(QByteArray, centreLine);
    QFETCH(bool, gmiOnly);
    QFETCH(bool, linked);
    QFETCH(QString, centre);

    SimPhone phone;
    phone.setCentreLine(centreLine);
    phone.setGmiOnly(gmiOnly);
    phone.setChunkSize(5);
    DeviceHub &hub = DeviceHub::instance();
    // Clears the centre read by an earlier row, so the comparison sees only this row's reading.
    hub.updateState([](CommState &s) { s.smsCenter.clear(); });

    ComSettings settings = closedSettings();
    settings.comPort = phone.devicePath();
    settings.isAutoRecieve = true;
    const QString status = startUp(settings);
    QCOMPARE(status, QStringLiteral("手机端口:%1,波特率:9600,检测到手机;来电猫端口：已关闭;  会员卡端口：已关闭; ")
                         .arg(phone.devicePath()));
    QVERIFY(hub.state().phoneDetected);
    QVERIFY(hub.isLineOpen(DeviceHub::Line::Phone));
    QVERIFY(phone.commands().contains("AT+CLCC"));

    // Cleared so the checks below see only what linkCom sent.
    phone.clearCommands();
    const DeviceHub::LinkResult result = linkCom();
    QCOMPARE(result.ok, linked);
    QCOMPARE(hub.state().smsCenter, centre);
    QVERIFY(phone.commands().contains("at+csca?"));
    // A good link ends on AT+CLCC, while a failed one stops after the charset command. UCS2 is set
    // either way.
    QCOMPARE(phone.commands().last(), linked ? QByteArray("AT+CLCC") : QByteArray("at+cscs=\"UCS2\""));
    QCOMPARE(phone.charset(), QByteArray("UCS2"));
    QVERIFY(hub.state().ucs2Charset);
    if (linked) {
        QCOMPARE(m_log.last(), QStringLiteral("正在读取串口%1的sim卡短信中心地址...... +8613800731500 读取完成！")
                                   .arg(phone.devicePath()));
    } else {
        QCOMPARE(result.warning, QStringLiteral("初始化出错！"));
        QVERIFY(m_log.last().contains(QStringLiteral("sim卡短信中心地址...错误！")));
        QCOMPARE(phone.commands().count("at+csca?"), 3); // three tries
    }
}

void tst_DeviceStartup::silentPhone_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("staysOpen");
    // A phone that never answers has its line closed at 9600, but kept open at 1200.
    QTest::newRow("9600 closes") << 9600 << false;
    QTest::newRow("1200 stays open for a caller-ID box") << 1200 << true;
}

void tst_DeviceStartup::silentPhone()
{
    QFETCH(int, rate);
    QFETCH(bool, staysOpen);
    SimPhone phone;
    phone.setSilent(true);
    ComSettings settings = closedSettings();
    settings.comPort = phone.devicePath();
    settings.comRate = rate;
    const QString status = startUp(settings);
    QVERIFY2(status.startsWith(QStringLiteral("手机端口:%1,波特率:%2,未检测到手机;").arg(phone.devicePath()).arg(rate)),
             qPrintable(status));
    // Three tries to bring a phone left at its prompt back to commands, then the identification.
    QCOMPARE(phone.commands(), (QByteArrayList{"AT", "AT", "AT", "AT+CGMI", "AT+GMI"}));
    QCOMPARE(DeviceHub::instance().isLineOpen(DeviceHub::Line::Phone), staysOpen);
    QVERIFY(!DeviceHub::instance().state().phoneDetected);

    // Connecting to a phone that does not answer fails with the message, and the program goes on.
    DeviceHub::instance().updateState([&](CommState &s) { s.phonePort = phone.devicePath(), s.phoneRate = rate; });
    const DeviceHub::LinkResult result = linkCom();
    QVERIFY(!result.ok);
    QCOMPARE(result.warning, QStringLiteral("初始化出错！"));
    QVERIFY(m_log.last().contains(QStringLiteral("短信中心地址...错误！请检查数据线驱动安装是否正确")));
    // Once the phone answers, the same connection succeeds, so the failure left nothing stuck.
    phone.setSilent(false);
    QVERIFY(linkCom().ok);
}

void tst_DeviceStartup::phoneHeldBySender()
{
    SimPhone phone;
    DeviceHub &hub = DeviceHub::instance();
    hub.updateState([&](CommState &s) { s.phonePort = phone.devicePath(), s.phoneRate = 9600; });
    // While the sender holds the phone, connecting and opening the line from elsewhere are refused
    // before any command goes out.
    PhoneHold hold = hub.phone()->tryHold(QStringLiteral("发送短信"));
    QVERIFY(hold.isHeld());
    const DeviceHub::LinkResult refused = linkCom();
    QVERIFY(!refused.ok);
    QCOMPARE(refused.warning, QStringLiteral("手机正在发送短信，暂时不能进行其他手机操作，请稍后再试。"));
    QVERIFY(phone.commands().isEmpty());
    QVERIFY(!hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 9600));
    // The holder itself connects (on a worker, as the sender does, while this thread runs the phone).
    bool holderLinked = false;
    QEventLoop loop;
    // runInBackground runs linkCom with the hold away from this thread and hands its ok back as a
    // QVariant. The callback then runs on this object's thread and quits the loop.
    hub.runInBackground([&] { return QVariant(hub.linkCom(&hold).ok); }, this,
                        [&](const QVariant &v) {
                            holderLinked = v.toBool();
                            loop.quit();
                        });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(holderLinked);
    hold.release();
    // After release, an ordinary connection works again.
    QVERIFY(linkCom().ok);
}

// A program stopped between AT+CMGS and its message left the phone at the "> " prompt, where it takes every
// command as message text: the start-up and a later connection both cancel that message and find the phone.
void tst_DeviceStartup::phoneLeftAtPromptAnswersAgain()
{
    SimPhone phone;
    phone.leaveAtPrompt();
    DeviceHub &hub = DeviceHub::instance();
    ComSettings settings = closedSettings();
    settings.comPort = phone.devicePath();
    const QString status = startUp(settings);
    QVERIFY2(status.startsWith(QStringLiteral("手机端口:%1,波特率:9600,检测到手机;").arg(phone.devicePath())),
             qPrintable(status));
    QVERIFY(hub.state().phoneDetected);
    // Start-up took the phone off the prompt.
    QVERIFY(!phone.atPrompt());
    QVERIFY(phone.sentPdus().isEmpty()); // the commands it swallowed were not sent as a message

    hub.updateState([&](CommState &s) { s.phonePort = phone.devicePath(), s.phoneRate = 9600; });
    // Put back at the prompt to show that linkCom recovers on its own, not only start-up.
    phone.leaveAtPrompt();
    const DeviceHub::LinkResult result = linkCom();
    QVERIFY2(result.ok, qPrintable(result.warning));
    // The centre was read correctly after the prompt was cancelled.
    QCOMPARE(hub.state().smsCenter, QStringLiteral("8613800731500"));
    QVERIFY(!phone.atPrompt());
    QVERIFY(phone.sentPdus().isEmpty());
}

void tst_DeviceStartup::fskCommandKeptOrReplaced_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArrayList>("supported");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QByteArrayList>("sent");
    // Start-up sends AT, then tries the stored command. If that is refused, it goes through
    // AT+VCID=1, AT#CID=1, AT%CCID=1, AT#CC1 and AT*ID1 and stores the first that answers. With no
    // stored command it starts with that list, and when nothing answers the stored one stays.
    QTest::newRow("stored command answers: kept")
        << "AT#CID=1" << QByteArrayList{"AT#CID=1"} << "AT#CID=1" << QByteArrayList{"AT", "AT#CID=1"};
    QTest::newRow("stored command refused: first that answers replaces it")
        << "AT#CID=1" << QByteArrayList{"AT%CCID=1", "AT*ID1"} << "AT%CCID=1"
        << QByteArrayList{"AT", "AT#CID=1", "AT+VCID=1", "AT#CID=1", "AT%CCID=1"};
    QTest::newRow("none stored") << "" << QByteArrayList{"AT+VCID=1"} << "AT+VCID=1"
                                 << QByteArrayList{"AT", "AT+VCID=1"};
    QTest::newRow("none answers: stored one stays")
        << "AT#CID=1" << QByteArrayList{} << "AT#CID=1"
        << QByteArrayList{"AT", "AT#CID=1", "AT+VCID=1", "AT#CID=1", "AT%CCID=1", "AT#CC1", "AT*ID1"};
}

void tst_DeviceStartup::fskCommandKeptOrReplaced()
{
    QFETCH(QString, stored);
    QFETCH(QByteArrayList, supported);
    QFETCH(QString, storedAfter);
    QFETCH(QByteArrayList, sent);

    SimFskModem modem;
    modem.setSupported(supported);
    modem.setChunkSize(2);
    // The port settings go into S_ComSetup and are reloaded, so ComSettings is read from the
    // database.
    Sql::run(QStringLiteral("DELETE FROM S_ComSetup"));
    Sql::run(
        QStringLiteral("INSERT INTO S_ComSetup (comPort, TelPort, TelRate, PortType3, userDefField2) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("关闭"), modem.devicePath(), QStringLiteral("57600"), QStringLiteral("普通FSK猫"), stored});
    DataModule::instance().reloadComSetup();
    const ComSettings settings = ComSettings::fromDataModule();
    QCOMPARE(settings.fskCommand, stored);

    const QString status = startUp(settings);
    QVERIFY2(status.contains(QStringLiteral("来电猫端口:%1,波特率:57600,检测到来电猫;").arg(modem.devicePath())),
             qPrintable(status));
    QCOMPARE(modem.commands(), sent);
    // The command chosen is written back to the setup row.
    QCOMPARE(DataModule::instance().comSetup(QStringLiteral("userDefField2")).toString(), storedAfter);
    QCOMPARE(DeviceHub::instance().isLineOpen(DeviceHub::Line::CallerId), true);

    // After start-up the modem's caller reports reach the caller-ID channel's own handler.
    if (modem.callerIdOn()) {
        QObject sink; // lines recorded on this thread, as in dedicatedBoxAndCardReader
        QStringList lines;
        connect(DeviceHub::instance().callerId(), &AtChannel::unsolicited, &sink,
                [&lines](int, const QString &line) { lines << line; });
        modem.call("07318812345");
        // Waits for at least five lines and the number line. The reports come from the device
        // thread, so the wait is long.
        QTRY_VERIFY2_WITH_TIMEOUT(lines.size() >= 5 && lines.contains(QStringLiteral("NMBR = 07318812345")),
                                  qPrintable(lines.join(QLatin1Char('|'))), 15000);
    }
}

void tst_DeviceStartup::dedicatedBoxAndCardReader()
{
    // A dedicated box at 1200 and a card reader, with the phone closed. The box gets no command,
    // the reader gets two frames, and the reader ends up detecting.
    SimCallerIdBox box;
    SimCardReader reader;
    ComSettings settings = closedSettings();
    settings.telPort = box.devicePath();
    settings.telRate = QStringLiteral("1200");
    settings.portType3 = QStringLiteral("专用猫");
    settings.cardPort = reader.devicePath();
    QString log;
    const QString status = startUp(settings, &log);
    QCOMPARE(status, QStringLiteral("手机端口:已关闭; 来电猫端口:%1,波特率:1200 会员卡端口:%2")
                         .arg(box.devicePath(), reader.devicePath()));
    // The log has no line for the box, but it has one for the missing phone port and one for the
    // card port, joined by CR LF.
    QCOMPARE(log, QStringLiteral("手机端口没有设置。\r\n会员卡端口:%1").arg(reader.devicePath()));
    const CommState st = DeviceHub::instance().state();
    QVERIFY(st.dedicatedBox);
    QVERIFY(st.cardLineOpen);
    QVERIFY(box.received().isEmpty()); // the box needs no command
    QCOMPARE(reader.frames(), (QStringList{"020B16", "021326"}));
    QVERIFY(reader.detecting());

    // A card put on the reader is reported; a caller number from the box reaches its handler. The reports
    // come from the device thread and are collected on this one: a QSignalSpy::wait() started after the
    // card was placed misses a report that came first, which a busy machine makes likely.
    QObject sink;
    QStringList cards;
    QList<int> calls;
    connect(DeviceHub::instance().card(), &CardLink::cardReported, &sink,
            [&cards](const QString &serial) { cards << serial; });
    connect(DeviceHub::instance().callerId(), &AtChannel::unsolicited, &sink,
            [&calls](int kind, const QString &) { calls << kind; });
    reader.placeCard("1A2B3C4D");
    box.number("07318812345");
    // Both are checked only after both events were triggered, and each waits up to fifteen seconds
    // for its list to fill.
    QTRY_COMPARE_WITH_TIMEOUT(cards, QStringList{QStringLiteral("1A2B3C4D")}, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(calls, QList<int>{int(AtLines::Unsolicited::Num)}, 15000);
}

// Phone and card ports that cannot be opened each add the same open-error sentence to both status
// and log. The non-numeric modem rate puts a settings-incomplete note in the status only, and the
// card line stays closed.
void tst_DeviceStartup::missingPortsAreReported()
{
    ComSettings settings = closedSettings();
    settings.comPort = QStringLiteral("/dev/tangyue-no-such-port");
    settings.telPort = QStringLiteral("/dev/tangyue-no-such-modem");
    // A rate that is not a number.
    settings.telRate = QStringLiteral("abc");
    settings.cardPort = QStringLiteral("/dev/tangyue-no-such-reader");
    QString log;
    const QString status = startUp(settings, &log);
    const QString words = QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
    QCOMPARE(status, QStringLiteral("手机端口/dev/tangyue-no-such-port") + words +
                         QStringLiteral("来电猫参数设置不全。") +
                         QStringLiteral(" 会员卡端口/dev/tangyue-no-such-reader") + words);
    QCOMPARE(log, QStringLiteral("\r\n手机端口/dev/tangyue-no-such-port") + words +
                      QStringLiteral("\r\n会员卡端口/dev/tangyue-no-such-reader") + words);
    QVERIFY(!DeviceHub::instance().state().cardLineOpen);
}

QTEST_GUILESS_MAIN(tst_DeviceStartup)
#include "tst_DeviceStartup.moc"
