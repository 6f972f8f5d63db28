/*
 * Tests the device settings window TFComSetup, the caller-ID test window TFTestIncall and the
 * communication window TFSmsState against simulated devices and a real S_ComSetup table. DeviceHub
 * is a shared singleton: initTestCase gives it the scaled clock and a zero reopen delay, and
 * cleanupTestCase shuts it down before the home is deleted. init empties S_ComSetup and reloads
 * DataModule's copy, so each test starts with no settings row unless it inserts one. Results are
 * read from the recorded prompt texts, the stored row, and DeviceHub state after portsReady or the
 * windows' own signals, waiting up to 15 seconds where devices are involved.
 */
#include "ScaledClock.h"
#include "SimFskModem.h"
#include "SimPhone.h"
#include "TestHome.h"
#include "app/ComSettings.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "telephony/DeviceHub.h"
#include "telephony/SerialPortNames.h"
#include "telephony/ui/TFComSetup.h"
#include "telephony/ui/TFSmsState.h"
#include "telephony/ui/TFTestIncall.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class tst_TelephonyWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void settingsChecks_data();
    void settingsChecks();
    void saveStoresTheRowAndRestarts();
    void saveKeepsThePreferencesOfOtherWindows();
    void webSearchSiteIsASetting();
    void portListsTheSystemsDevices();
    void phoneTest_data();
    void phoneTest();
    void callerIdTest_data();
    void callerIdTest();
    void communicationWindow();
    void queueListTakesTheFreeHeight();

private:
    static void setCombo(TFComSetup &w, const char *name, const QString &text)
    {
        w.findChild<QComboBox *>(QLatin1String(name))->setCurrentText(text);
    }

    TestHome *m_home = nullptr;
    // Handed to DeviceHub in initTestCase, so the hub's timing runs on this clock.
    ScaledClock m_clock{0.02};
};

void tst_TelephonyWindows::initTestCase()
{
    m_home = new TestHome;
    DeviceHub::instance().setClock(&m_clock);
    // A zero delay lets the lines reopen at once when saved settings restart the devices.
    DeviceHub::instance().setReopenDelay(0);
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_TelephonyWindows::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    delete std::exchange(m_home, nullptr);
}

void tst_TelephonyWindows::init()
{
    m_home->prompt().clear();
    // Deleting the row is not enough on its own; DataModule keeps a copy that must be reloaded
    // too.
    Sql::run(QStringLiteral("DELETE FROM S_ComSetup"));
    DataModule::instance().reloadComSetup();
}

void tst_TelephonyWindows::settingsChecks_data()
{
    QTest::addColumn<QString>("button");
    // Each list gives the phone, caller-ID and card port in that order.
    QTest::addColumn<QStringList>("ports"); // phone, caller-ID, card
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("telRate");
    QTest::addColumn<QString>("phoneRate");
    QTest::addColumn<QString>("message");

    // "关闭" is the entry for a closed port.
    const QString c = QStringLiteral("关闭");
    // Ports are compared without regard to case, so COM3 and com3 clash.
    QTest::newRow("phone and caller-ID on one port") << "save" << QStringList{"COM3", "com3", c} << ""
                                                     << ""
                                                     << "9600"
                                                     << "手机连接端口和座机来电端口是不同的资源，不能相同。";
    QTest::newRow("phone and card on one device path") << "save" << QStringList{"/dev/ttyUSB0", c, "/dev/ttyUSB0"} << ""
                                                       << ""
                                                       << "9600"
                                                       << "手机连接端口和会员卡端口是不同的资源，不能相同。";
    // The phone test checks for port clashes too, not only save.
    QTest::newRow("card and caller-ID on one port") << "phone" << QStringList{"COM1", "COM4", "COM4"} << ""
                                                    << ""
                                                    << "9600"
                                                    << "会员卡连接端口和座机来电端口是不同的资源，不能相同。";
    QTest::newRow("multi-line box refused") << "save" << QStringList{c, "COM2", c} << "多路接收盒"
                                            << ""
                                            << "9600"
                                            << "该版本不支持多路接收盒。";
    QTest::newRow("dedicated box needs 1200") << "save" << QStringList{c, "COM2", c} << "专用猫"
                                              << "57600"
                                              << "9600"
                                              << "专用猫的速率请选择1200。";
    QTest::newRow("caller-ID test without port") << "incall" << QStringList{c, c, c} << "专用猫"
                                                 << "1200"
                                                 << "9600"
                                                 << "请选择来电端口。";
    QTest::newRow("caller-ID test without kind") << "incall" << QStringList{c, "COM2", c} << ""
                                                 << "1200"
                                                 << "9600"
                                                 << "请选择来电设备。";
    QTest::newRow("caller-ID speed empty") << "incall" << QStringList{c, "COM2", c} << "普通FSK猫"
                                           << ""
                                           << "9600"
                                           << "请选择来电速率。";
    QTest::newRow("caller-ID speed not a number") << "incall" << QStringList{c, "COM2", c} << "普通FSK猫"
                                                  << "57k"
                                                  << "9600"
                                                  << "来电速率不是整数。";
    // COM51 is refused as a port that cannot be found.
    QTest::newRow("caller-ID port unknown") << "incall" << QStringList{c, "COM51", c} << "普通FSK猫"
                                            << "57600"
                                            << "9600"
                                            << "来电猫端口设置错误，没有找到！";
    QTest::newRow("phone test without port") << "phone" << QStringList{c, c, c} << ""
                                             << ""
                                             << "9600"
                                             << "请选择手机连接端口。";
    QTest::newRow("phone speed empty") << "phone" << QStringList{"COM1", c, c} << ""
                                       << ""
                                       << ""
                                       << "请选择手机通讯速率。";
    // COM0 is refused as a phone port.
    QTest::newRow("phone port unknown") << "phone" << QStringList{"COM0", c, c} << ""
                                        << ""
                                        << "9600"
                                        << "手机连接端口处理错误。";
    QTest::newRow("phone speed not a number") << "phone" << QStringList{"COM1", c, c} << ""
                                              << ""
                                              << "fast"
                                              << "手机通讯速率处理错误。";
}

void tst_TelephonyWindows::settingsChecks()
{
    QFETCH(QString, button);
    QFETCH(QStringList, ports);
    QFETCH(QString, kind);
    QFETCH(QString, telRate);
    QFETCH(QString, phoneRate);
    QFETCH(QString, message);

    TFComSetup w;
    setCombo(w, "CB_comPort", ports[0]);
    setCombo(w, "CB_telPort", ports[1]);
    setCombo(w, "CB_cardPort", ports[2]);
    setCombo(w, "CB_portType3", kind);
    setCombo(w, "CB_telRate", telRate);
    setCombo(w, "CB_comRate", phoneRate);
    // The option is ticked in every row, so its default search site is checked as well and must
    // pass.
    w.findChild<QCheckBox *>(QStringLiteral("CK_IsShowTel"))->setChecked(true);
    if (button == "save")
        w.BB_saveClick();
    else if (button == "incall")
        w.BB_testIncallClick();
    else
        w.BB_testPhoneClick();
    // Each row expects exactly one prompt with that text.
    QCOMPARE(m_home->prompt().texts(), QStringList{message});
    // No refused setting writes a row.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_ComSetup")), 0);
}

void tst_TelephonyWindows::saveStoresTheRowAndRestarts()
{
    SimPhone phone;
    TFComSetup w;
    auto *save = w.findChild<QPushButton *>(QStringLiteral("BB_save"));
    // With no row stored, save is enabled from the start.
    QVERIFY(save->isEnabled()); // no row yet
    setCombo(w, "CB_comPort", phone.devicePath());
    setCombo(w, "CB_comRate", "115200");
    w.findChild<QCheckBox *>(QStringLiteral("CK_陌生来电自动添加新记录"))->setChecked(true);
    w.findChild<QCheckBox *>(QStringLiteral("CK_去掉来电号码第一位数字"))->setChecked(true);
    // The spy is made before saving, since saving is what restarts the devices.
    QSignalSpy ready(&DeviceHub::instance(), &DeviceHub::portsReady);
    w.BB_saveClick();
    QCOMPARE(m_home->prompt().texts(), QStringList{"保存完成！"});
    // A successful save accepts the dialog.
    QCOMPARE(w.result(), int(QDialog::Accepted));

    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_ComSetup"));
    QVERIFY(q.next());
    QCOMPARE(q.value("comPort").toString(), phone.devicePath());
    QCOMPARE(q.value("ComRate").toInt(), 115200);
    QVERIFY(q.value("isAutoRecieve").toBool());
    QCOMPARE(q.value("userDefField3").toString(), QStringLiteral("是"));
    QCOMPARE(q.value("userDefField5").toString(), QStringLiteral(" "));
    // The caller-ID port left unchosen is stored as "关闭".
    QCOMPARE(q.value("TelPort").toString(), QStringLiteral("关闭"));
    QVERIFY(!q.next());
    // DataModule's cached copy is updated along with the table.
    QCOMPARE(DataModule::instance().comSetup("comPort").toString(), phone.devicePath());

    // The devices were started again with the new settings.
    QVERIFY(ready.wait(15000));
    QVERIFY(DeviceHub::instance().state().phoneDetected);
    QVERIFY(DeviceHub::instance().state().dropFirstDigit);
    // The first two commands the simulated phone received after the restart.
    QCOMPARE(phone.commands().mid(0, 2), (QByteArrayList{"AT", "AT+CGMI"}));

    // Reopened, the window shows the stored row and nothing to save.
    TFComSetup again;
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("CB_comPort"))->currentText(), phone.devicePath());
    QVERIFY(!again.findChild<QPushButton *>(QStringLiteral("BB_save"))->isEnabled());
}

void tst_TelephonyWindows::saveKeepsThePreferencesOfOtherWindows()
{
    // A row whose userDefField2 holds the caller-ID modem command, which the save must keep.
    Sql::run(QStringLiteral("INSERT INTO S_ComSetup (comPort, ComRate, TelPort, Comport2, faceNum, userDefField1, "
                            "userDefField2) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("关闭"), 9600, QStringLiteral("关闭"), QStringLiteral("关闭"), 3, QStringLiteral("45"),
              QStringLiteral("AT#CID=1")});
    DataModule::instance().reloadComSetup();
    TFComSetup w;
    // What the other windows and the start-up store meanwhile is not overwritten by the window's copy.
    ComSettings::saveUncontactedDays(30);
    ComSettings::saveCustomerPage(5);
    QCOMPARE(DataModule::instance().comSetup(QLatin1String(ComSettings::kUncontactedDaysColumn)).toString(),
             QStringLiteral("30"));
    QCOMPARE(ComSettings::fromDataModule().customerPage, 5);
    w.findChild<QCheckBox *>(QStringLiteral("CK_发送错误响铃"))->setChecked(true);
    w.BB_saveClick();
    QCOMPARE(m_home->prompt().texts(), QStringList{"保存完成！"});
    // load reads the row back from the table.
    const ComSettings stored = ComSettings::load();
    QVERIFY(stored.isBeepError);
    QCOMPARE(stored.uncontactedDays, 30);
    QCOMPARE(stored.customerPage, 5);
    QCOMPARE(stored.fskCommand, QStringLiteral("AT#CID=1"));
    // Saving updates the one row rather than adding another.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_ComSetup")), 1);
}

void tst_TelephonyWindows::webSearchSiteIsASetting()
{
    // Without the file the default site applies.
    QFile::remove(m_home->file(QStringLiteral("ComSetup.ini")));
    QCOMPARE(ComSettings::webSearchSiteSetting(), QStringLiteral("https://www.bing.com"));
    {
        TFComSetup w;
        auto *option = w.findChild<QCheckBox *>(QStringLiteral("CK_IsShowTel"));
        // The user is told that the number goes to a web search.
        QVERIFY(option->text().contains(QStringLiteral("网页搜索")));
        auto *site = w.findChild<QLineEdit *>(QStringLiteral("E_webSearchSite"));
        QVERIFY(site);
        QCOMPARE(site->text(), QStringLiteral("https://www.bing.com"));
        site->setText(QStringLiteral("ftp://example.org"));
        w.BB_saveClick();
        QCOMPARE(m_home->prompt().texts(), QStringList{"来电号码搜索网站请填写以 http:// 或 https:// 开头的网址。"});
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_ComSetup")), 0);
        m_home->prompt().clear();
        // Surrounding spaces and the trailing slash are trimmed before storing.
        site->setText(QStringLiteral(" https://search.example.org/ "));
        w.BB_saveClick();
        QCOMPARE(m_home->prompt().texts(), QStringList{"保存完成！"});
    }
    QCOMPARE(ComSettings::webSearchSiteSetting(), QStringLiteral("https://search.example.org"));
    QCOMPARE(ComSettings::fromDataModule().webSearchSite, QStringLiteral("https://search.example.org"));
    TFComSetup again;
    QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("E_webSearchSite"))->text(),
             QStringLiteral("https://search.example.org"));
    // Removed so later tests see the default site again.
    QFile::remove(m_home->file(QStringLiteral("ComSetup.ini")));
}

void tst_TelephonyWindows::portListsTheSystemsDevices()
{
    SimPhone phone; // a pseudo-terminal the system does not list as a serial port
    // Comport2 holds the card port, so COM7 is stored for the card.
    Sql::run(QStringLiteral("INSERT INTO S_ComSetup (comPort, ComRate, TelPort, Comport2) VALUES (?, ?, ?, ?)"),
             {phone.devicePath(), 9600, QStringLiteral("关闭"), QStringLiteral("COM7")});
    DataModule::instance().reloadComSetup();
    TFComSetup w;
    for (const char *name : {"CB_comPort", "CB_telPort", "CB_cardPort"}) {
        auto *box = w.findChild<QComboBox *>(QLatin1String(name));
        // Editable boxes accept a path the system does not list.
        QVERIFY(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // The closed-port entry always comes first.
        QCOMPARE(items.value(0), QStringLiteral("关闭"));
        // Every serial port the system reports is offered.
        for (const QString &path : SerialPortNames::available())
            QVERIFY2(items.contains(path), qPrintable(path));
        // No made-up Windows names on offer; a stored one stays.
        QCOMPARE(items.contains(QStringLiteral("COM1")), false);
        // COM7 appears only in the card box, where it is the stored value.
        QCOMPARE(items.contains(QStringLiteral("COM7")), QLatin1String(name) == QLatin1String("CB_cardPort"));
    }
    // The simulated phone's path is shown even though the system does not list it.
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CB_comPort"))->currentText(), phone.devicePath());
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("CB_cardPort"))->currentText(), QStringLiteral("COM7"));
}

void tst_TelephonyWindows::phoneTest_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("boxes");
    // A responding phone gives a single success box.
    QTest::newRow("phone answers") << false << QList<int>{} << QStringList{"连接成功。"};
    // A silent phone asks whether to go on and ends in failure whichever answer is given.
    QTest::newRow("no phone, user stops")
        << true << QList<int>{Prompt::No}
        << QStringList{"没有检测到手机，继续吗？", "连接失败！\r请检查端口设置、手机设置等。"};
    QTest::newRow("no phone, user goes on")
        << true << QList<int>{Prompt::Yes}
        << QStringList{"没有检测到手机，继续吗？", "连接失败！\r请检查端口设置、手机设置等。"};
}

void tst_TelephonyWindows::phoneTest()
{
    QFETCH(bool, silent);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, boxes);
    SimPhone phone;
    phone.setSilent(silent);
    // The answers are planned in the order the questions will come.
    for (int a : answers)
        m_home->prompt().plan({Prompt::Answer(a)});
    TFComSetup w;
    setCombo(w, "CB_comPort", phone.devicePath());
    setCombo(w, "CB_comRate", "9600");
    // The test runs asynchronously, so the spy is made before the click.
    QSignalSpy finished(&w, &TFComSetup::phoneTestFinished);
    w.BB_testPhoneClick();
    QVERIFY(finished.wait(15000));
    // The first argument is the success flag, true only when the phone answered.
    QCOMPARE(finished[0][0].toBool(), !silent);
    QCOMPARE(m_home->prompt().texts(), boxes);
}

void tst_TelephonyWindows::callerIdTest_data()
{
    QTest::addColumn<QByteArrayList>("supported");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<bool>("testMode");
    // "%1" in the expected memo is replaced by the device path in the test; test mode stays on
    // only when the modem supports the caller-ID command.
    QTest::newRow("modem with caller ID") << QByteArrayList{"AT*ID1"} << false
                                          << QStringList{"正在初始化端口......", "端口%1打开OK.", "来电猫连接OK.",
                                                         "该猫支持来电显示命令。", "等待电话呼入......"}
                                          << true;
    QTest::newRow("modem without caller ID")
        << QByteArrayList{} << false
        << QStringList{"正在初始化端口......", "端口%1打开OK.", "来电猫连接OK.", "该猫不支持来电显示命令！"} << false;
    QTest::newRow("no modem") << QByteArrayList{} << true
                              << QStringList{"正在初始化端口......", "端口%1打开OK.",
                                             "来电猫连接错误！请检查是否已经安装，端口是否为%1"}
                              << false;
}

void tst_TelephonyWindows::callerIdTest()
{
    QFETCH(QByteArrayList, supported);
    QFETCH(bool, silent);
    QFETCH(QStringList, memo);
    QFETCH(bool, testMode);
    SimFskModem modem;
    modem.setSupported(supported);
    modem.setSilent(silent);
    {
        // Built directly with path, rate and kind instead of from stored settings.
        TFTestIncall w(modem.devicePath(), 57600, QStringLiteral("普通FSK猫"));
        QSignalSpy ready(&w, &TFTestIncall::testReady);
        w.BB_startClick();
        QVERIFY(ready.wait(15000));
        // The memo lines are joined by newlines, and arg fills every "%1" with the modem's path.
        QCOMPARE(w.memoText(), memo.join('\n').arg(modem.devicePath()));
        QCOMPARE(DeviceHub::instance().state().testMode, testMode);
        // A test line reaches the memo only while test mode is on.
        DeviceHub::instance().showTestLine(QStringLiteral("侦测到号码:07318812345"));
        QCOMPARE(w.memoText().endsWith(QStringLiteral("侦测到号码:07318812345")), testMode);
    }
    QVERIFY(!DeviceHub::instance().state().testMode); // closing the window ends test mode
    // The caller-ID line is closed so the next row starts on a new modem.
    DeviceHub::instance().closeLine(DeviceHub::Line::CallerId);
}

void tst_TelephonyWindows::communicationWindow()
{
    {
        TFSmsState w; // no settings row
        QCOMPARE(m_home->prompt().texts(), QStringList{"请进行通讯设置。"});
        // The window is still built, with its caption, even after the prompt.
        QCOMPARE(w.windowTitle(), QStringLiteral("待发箱"));
    }
    m_home->prompt().clear();
    // A settings row with every port closed.
    Sql::run(QStringLiteral("INSERT INTO S_ComSetup (comPort, ComRate, TelPort, Comport2) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("关闭"), 9600, QStringLiteral("关闭"), QStringLiteral("关闭")});
    DataModule::instance().reloadComSetup();
    // The spy is made before the window, since constructing it starts the devices.
    QSignalSpy ready(&DeviceHub::instance(), &DeviceHub::portsReady);
    TFSmsState w;
    QVERIFY(ready.wait(15000));
    QVERIFY(m_home->prompt().texts().isEmpty());
    // Each closed port is reported in the status line.
    QCOMPARE(w.statusText(), QStringLiteral("手机端口:已关闭; 来电猫端口：已关闭;  会员卡端口：已关闭; "));
    QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("M_result"))->toPlainText(),
             QStringLiteral("手机端口没有设置。\n来电猫端口没有设置。\n会员卡端口没有设置。"));
    // Closing only hides it.
    w.show();
    // close returns false because the window refuses the close and only hides.
    QVERIFY(!w.close());
    QVERIFY(!w.isVisible());
}

// The waiting list is what the window is for: at its opening size it shows a good many rows, and it gets
// most of the height a taller window adds.
void tst_TelephonyWindows::queueListTakesTheFreeHeight()
{
    TFSmsState w; // starts the devices with every port closed
    // The prompt from constructing with no settings row is cleared before the layout checks.
    m_home->prompt().clear();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *list = w.findChild<QTableView *>(QStringLiteral("DBGE_wait"));
    QVERIFY(list);
    // The height of one row is the unit for the size checks.
    const int row = list->verticalHeader()->defaultSectionSize();
    // The layout may settle late, so this is retried for up to five seconds until eight rows fit.
    QTRY_VERIFY2_WITH_TIMEOUT(list->viewport()->height() >= 8 * row,
                              qPrintable(QStringLiteral("%1 px of list in %2 px").arg(list->height()).arg(w.height())),
                              5000);
    const int before = list->height();
    const int added = 300;
    w.resize(w.width(), w.height() + added);
    // More than half of the 300 added pixels must go to the list.
    QTRY_VERIFY2_WITH_TIMEOUT(list->height() - before > added / 2,
                              qPrintable(QStringLiteral("%1 px of %2 added").arg(list->height() - before).arg(added)),
                              5000);
    w.hide();
    // Waits until the hub has finished starting, so it is not still opening devices when the test
    // ends.
    QTRY_VERIFY_WITH_TIMEOUT(!DeviceHub::instance().isStarting(), 15000);
}

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(tst_TelephonyWindows)
#include "tst_TelephonyWindows.moc"
