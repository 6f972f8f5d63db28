/*
 * Drives the main window's "sms.download" command against a simulated phone and checks the prompts
 * it shows, the received-message window it opens and what is left on the phone and in the
 * database. initTestCase builds one TestHome, gives DeviceHub the scaled clock and registers the
 * core modules; each init empties the tables, makes a new SimSmsPhone and only records its port
 * and rate in the hub state, so the command links the phone itself. download plans the answer to
 * the first prompt and arms a capture of the TFRecieveSms window before running the command.
 * cleanup closes the phone line before deleting the simulated phone.
 */
#include "OnDialog.h"
#include "ScaledClock.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/DeviceHub.h"
#include "telephony/ReceivedSms.h"
#include "telephony/ui/TFRecieveSms.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QFont>
#include <QtTest>

namespace {

// Two uppercase hex digits of the low byte, e.g. 11 gives "0B".
QByteArray hexOctet(int v)
{
    return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// Pads an odd digit count with 'F', then swaps each pair: "13012345678" becomes "3110325476F8".
QByteArray swapped(QByteArray digits)
{
    if (digits.size() % 2)
        digits += 'F';
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        std::swap(digits[i], digits[i + 1]);
    return digits;
}

// A UCS2 SMS-DELIVER as a phone stores it, centre block first; stamp is "yyMMddhhmmss".
QByteArray deliver(const QString &number, const QString &text, const QByteArray &stamp)
{
    // The address length written below is the digit count without '+', e.g. 13 for
    // "+8613812345678".
    QByteArray digits = number.toLatin1();
    const bool intl = digits.startsWith('+');
    if (intl)
        digits.remove(0, 1);
    // Each character becomes four hex digits, so "你好" gives 8 hex digits and a user-data length of
    // 4.
    QByteArray ud;
    for (const QChar c : text)
        ud += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    // The stamp gets two more digits so it fills 14 digits once swapped; left(14) keeps exactly
    // those.
    return "0891683108100005F0" + QByteArray("04") + hexOctet(int(digits.size())) + (intl ? "91" : "81") +
           swapped(digits) + "0008" + swapped(stamp + "23").left(14) + hexOctet(int(ud.size() / 2)) + ud;
}

} // namespace

// The main window's "下载短信息" from a simulated phone on a real pseudo-terminal to the received-message window.
class tst_SmsDownloadWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void downloadKeepsThenDeletes();
    void cancelledAsksNothingMore();
    void phoneMissing();

private:
    // Runs the list item and captures the received-message window it opens, if any.
    void download(TFMainFrm &main, Prompt::Answer answer);

    TestHome *m_home = nullptr;
    // Handed to DeviceHub in initTestCase and must outlive the hub, which is shut down in
    // cleanupTestCase.
    ScaledClock m_deviceClock{0.02, 3000};
    // A QPointer, so after cleanup deletes the phone it reads as null.
    QPointer<SimSmsPhone> m_phone;
    // Set by the dialog capture in download; stays empty when no received-message window opens.
    QString m_openedTitle;
    QStringList m_openedTexts;
    // Counts captured rows whose first column is shown in a bold font.
    int m_openedBold = 0;
};

void tst_SmsDownloadWindow::initTestCase()
{
    m_home = new TestHome;
    DeviceHub::instance().setClock(&m_deviceClock);
    registerCoreModules();
}

void tst_SmsDownloadWindow::cleanupTestCase()
{
    // Shut down while the home still exists.
    DeviceHub::shutdown(); // its lines and thread before the home
    delete std::exchange(m_home, nullptr);
}

void tst_SmsDownloadWindow::init()
{
    // Tables emptied so each test starts with no received rows, parts, customers or categories.
    for (const char *t : {"Receive_sms", "S_SmsPart", "S_CustomInfo", "S_ClassType"})
        Sql::run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // Drops answers and boxes left from an earlier test.
    m_home->prompt().clear();
    m_phone = new SimSmsPhone;
    QVERIFY(m_phone->isValid());
    // Only the port and rate are recorded; the download command opens the line itself.
    DeviceHub::instance().updateState([this](CommState &s) {
        s.phonePort = m_phone->devicePath();
        s.phoneRate = 9600;
    });
    // Registers the windows so "sms.download" can open the received-message window.
    registerTelephonyWindows();
    m_openedTitle.clear();
    m_openedTexts.clear();
    m_openedBold = 0;
}

void tst_SmsDownloadWindow::cleanup()
{
    // The line is closed before the simulated phone behind it is deleted.
    DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
    delete m_phone.data();
}

void tst_SmsDownloadWindow::download(TFMainFrm &main, Prompt::Answer answer)
{
    // One planned answer for the delete question the command asks first.
    m_home->prompt().plan({answer});
    // Armed before runCommand so the window opened by the command is caught; the lambda copies its
    // title, each row's sms_content and whether that row's first column is bold.
    onDialog<TFRecieveSms>(
        [this](TFRecieveSms &w) {
            m_openedTitle = w.windowTitle();
            for (int r = 0; r < w.model()->rowCount(); ++r) {
                m_openedTexts << w.model()->value(r, QStringLiteral("sms_content")).toString();
                m_openedBold += w.model()->data(w.model()->index(r, 0), Qt::FontRole).value<QFont>().bold();
            }
        },
        120000);
    main.runCommand(QStringLiteral("sms.download"));
}

void tst_SmsDownloadWindow::downloadKeepsThenDeletes()
{
    // Category 1 and a customer with mobile 13812345678, so the "+86" message below can be matched
    // to a name.
    Sql::run(QStringLiteral("INSERT INTO S_ClassType (ClassId, nodeName) VALUES (1, ?)"), {QStringLiteral("老客户")});
    Sql::run(
        QStringLiteral("INSERT INTO S_CustomInfo (nodeId, CustomName, CustomCompany, mobileNo, MobileType) "
                       "VALUES (1, ?, ?, ?, ?)"),
        {QStringLiteral("张三"), QStringLiteral("棠岳商贸"), QStringLiteral("13812345678"), QStringLiteral("移动")});
    // One message on the SIM store from the customer and one on the phone store from a stranger.
    m_phone->putMessage("SM", 1, deliver(QStringLiteral("+8613812345678"), QStringLiteral("订两箱"), "261214102030"));
    m_phone->putMessage("ME", 3, deliver(QStringLiteral("13012345678"), QStringLiteral("你好"), "261214111500"));

    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    main.setSharedMarker(QStringLiteral("[共享数据库]"));
    // No keeps both messages on the phone.
    download(main, Prompt::No);
    QCOMPARE(m_home->prompt().boxes().first().text, QStringLiteral("下载完成后删除手机和SIM卡上的短信吗？"));
    // "MT" lists both stores again: each message is read twice and stored once.
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("已下载短消息：4 条，重复：2 条，未从手机中删除。"));
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTitle, QStringLiteral("查询接收到的短信[共享数据库]"), 120000);
    // The message stamped 11:15 is listed before the one stamped 10:20.
    QCOMPARE(m_openedTexts, (QStringList{"你好", "订两箱"}));
    // Both rows are new from this download and both are bold.
    QCOMPARE(m_openedBold, 2);
    // Answering No left both messages on the phone.
    QCOMPARE(m_phone->storedCount(), 2);
    // The row is found by the number without "+86", and it carries the customer's name.
    const std::optional<ReceivedSms::Row> customer = ReceivedSms::row(
        Sql::scalar(QStringLiteral("SELECT sms_id FROM Receive_sms WHERE MobileNo = ?"), {"13812345678"}).toLongLong());
    QVERIFY(customer);
    QCOMPARE(customer->customName, QStringLiteral("张三"));

    // Again, deleting: both are known already and leave the phone.
    m_home->prompt().clear();
    m_openedTitle.clear();
    m_openedTexts.clear();
    // Yes this time: nothing is new and the phone must end empty.
    download(main, Prompt::Yes);
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("已下载短消息：2 条，重复：2条，已从手机中删除。"));
    // The window still opens though no row was added by this download.
    QTRY_VERIFY_WITH_TIMEOUT(!m_openedTitle.isEmpty(), 120000);
    QCOMPARE(ReceivedSms::count(), 2);
    QCOMPARE(m_phone->storedCount(), 0);

    // An empty phone: the report, and no window.
    m_home->prompt().clear();
    m_openedTitle.clear();
    // With nothing on the phone the command reports "没有短消息" and opens no window.
    m_home->prompt().plan({Prompt::Yes});
    main.runCommand(QStringLiteral("sms.download"));
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("没有短消息"));
    QVERIFY(m_openedTitle.isEmpty());
    // No modal box may be left open after the report.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_SmsDownloadWindow::cancelledAsksNothingMore()
{
    m_phone->putMessage("SM", 1, deliver(QStringLiteral("13012345678"), QStringLiteral("你好"), "261214111500"));
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    // Cancel on the first question must end the command at once.
    m_home->prompt().plan({Prompt::Cancel});
    main.runCommand(QStringLiteral("sms.download"));
    QCOMPARE(m_home->prompt().texts(), QStringList{"下载完成后删除手机和SIM卡上的短信吗？"});
    // Not a single command reached the phone after Cancel.
    QCOMPARE(m_phone->commands().size(), 0);
    QCOMPARE(ReceivedSms::count(), 0);
}

void tst_SmsDownloadWindow::phoneMissing()
{
    // A path in the home that exists as no terminal, so linking the phone fails.
    DeviceHub::instance().updateState([this](CommState &s) { s.phonePort = m_home->file(QStringLiteral("no-tty")); });
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    m_home->prompt().plan({Prompt::Yes});
    main.runCommand(QStringLiteral("sms.download"));
    // The delete question and then one warning box whose text starts with "初始化出错！".
    QCOMPARE(m_home->prompt().boxes().size(), 2);
    QCOMPARE(m_home->prompt().boxes().last().icon, Prompt::Icon::Warning);
    QVERIFY2(m_home->prompt().lastText().startsWith(QStringLiteral("初始化出错！")),
             qPrintable(m_home->prompt().lastText()));
    QVERIFY(m_openedTitle.isEmpty());
    QCOMPARE(ReceivedSms::count(), 0);
}

QTEST_MAIN(tst_SmsDownloadWindow)
#include "tst_SmsDownloadWindow.moc"
