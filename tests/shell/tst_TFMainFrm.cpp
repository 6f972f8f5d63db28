/*
 * Tests the main shell window TFMainFrm: each test builds the window, drives it through its public
 * calls, key clicks, mouse clicks and hidden dialogs, then checks its lists, labels, actions,
 * status bar and the log of windows it asked to open. init replaces the WindowRegistry opener with
 * a lambda that appends each requested name and argument map to m_opened and returns m_answer, so
 * no subsystem window is really shown. registerStandIns gives names an entry whose factory builds
 * nothing, which is enough for the window to treat them as available. Rights are emptied before
 * and after each test, and message boxes are scripted through the TestHome prompt with plan or a
 * default answer.
 */
#include "app/BackgroundJobs.h"
#include "app/CounterRefresh.h"
#include "app/ShellServices.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CategoryTree.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/TFMainFrm.h"

#include "TestHome.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>

// A long-lived window that reports the port state, like the communication window.
class StatusSource : public QWidget
{
    Q_OBJECT
signals:
    // Emitted by the test to push a port text; the window listens only after followStatus has been
    // called on this widget.
    void mainStatusChanged(const QString &text);
};

// Windows of other subsystems stand in as names that record how they were opened.
class tst_TFMainFrm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rights_data();
    void rights();
    void missingWindowsAreDisabled();
    void rewardStrip_data();
    void rewardStrip();
    void countersFromAWorkerThread();
    void failedCounterKeepsItsText();
    void scannerOpensTheCustomer_data();
    void scannerOpensTheCustomer();
    void unknownCardOffersANewRecord();
    void hotKeysNeedALogIn();
    void closeHidesToTheTray();
    void exitAsksAboutBackup_data();
    void exitAsksAboutBackup();
    void exitStopsTheSenders();
    void windowsReachTheShellThroughItsServices();
    void aPopUpKeepsTheWindowMaximised();
    void placeOnScreen_data();
    void placeOnScreen();
    void portStatusSurvivesStatusTips();
    void hotKeysWorkInModalWindows();
    void countersFollowDeletesAndSends();
    void unreadMessagesCounter();
    void fileMenuAcceleratorsAreUnique();
    void helpTopicsShowsTheShippedPage();
    void qtTextsAreChinese();

private:
    // One record per opener call: the window name asked for and the arguments it would receive.
    struct Opened {
        QString name;
        QVariantMap args;
    };
    void registerStandIns(const QStringList &names);
    // Recreated in init and destroyed last in cleanup, so each test gets its own home and the
    // prompt script it owns.
    std::unique_ptr<TestHome> m_home;
    QList<Opened> m_opened;
    // Dialog result handed back by the recording opener; reset to Rejected in init and never
    // changed by the tests here.
    int m_answer = QDialog::Rejected;
};

void tst_TFMainFrm::init()
{
    m_home = std::make_unique<TestHome>();
    m_opened.clear();
    m_answer = QDialog::Rejected;
    WindowRegistry::clear();
    WindowRegistry::setOpener([this](const QString &name, const QVariantMap &args, QWidget *) {
        m_opened.append({name, args});
        return m_answer;
    });
    // An empty rights map means no flag is set, which the rights test treats as the fully featured
    // window.
    DataModule::instance().setRights({});
    registerCoreModules();
}

void tst_TFMainFrm::cleanup()
{
    // Clearing the registry and rights here keeps later tests from inheriting registrations or
    // flags.
    WindowRegistry::clear();
    DataModule::instance().setRights({});
    m_home.reset();
}

void tst_TFMainFrm::registerStandIns(const QStringList &names)
{
    // The factory returns no widget: the entry only marks the name as registered, and opening it
    // ends up in the recording opener.
    for (const QString &n : names)
        WindowRegistry::add(n, [](QWidget *, const QVariantMap &) { return nullptr; });
}

// The window's parts under their design names (and the commands under their ids).
template <class T> static T *part(const QWidget &w, const QString &name)
{
    // A missing part stops the whole run with qFatal rather than letting a test dereference null.
    T *p = w.findChild<T *>(name);
    if (!p)
        qFatal("no %s", qPrintable(name));
    return p;
}
static QListWidget *list(const QWidget &w, const char *name)
{
    return part<QListWidget>(w, QLatin1String(name));
}
static QLabel *label(const QWidget &w, const char *name)
{
    return part<QLabel>(w, QLatin1String(name));
}
static QAction *action(const QWidget &w, const char *id)
{
    return part<QAction>(w, QLatin1String(id));
}

// Item texts in row order, disabled items included.
static QStringList captions(const QListWidget *lv)
{
    QStringList out;
    for (int i = 0; i < lv->count(); ++i)
        out << lv->item(i)->text();
    return out;
}

void tst_TFMainFrm::rights_data()
{
    // Each row sets one flag to true; the "none" row sets nothing and expects every feature
    // present.
    QTest::addColumn<QString>("flag");
    QTest::newRow("none") << QString();
    QTest::newRow("L5 SMS") << "L5";
    QTest::newRow("L17 mail") << "L17";
    QTest::newRow("L15 sales") << "L15";
    QTest::newRow("L12 backup") << "L12";
    QTest::newRow("L11 users") << "L11";
    QTest::newRow("L10 statistics") << "L10";
    QTest::newRow("L16 payouts") << "L16";
}

void tst_TFMainFrm::rights()
{
    QFETCH(QString, flag);
    // A flag set to true removes or hides its feature, so these rights work as denials.
    if (!flag.isEmpty())
        DataModule::instance().setRights({{flag, true}});
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    // Full counts without the matching flag are 7 SMS items, 4 mail items and 5 payout items; the
    // flag empties that list.
    QCOMPARE(list(w, "lvSMS")->count(), flag == QLatin1String("L5") ? 0 : 7);
    QCOMPARE(list(w, "lvEmail")->count(), flag == QLatin1String("L17") ? 0 : 4);
    QCOMPARE(list(w, "lvPayout")->count(), flag == QLatin1String("L16") ? 0 : 5);
    const QStringList goods = captions(list(w, "LvJxc"));
    QCOMPARE(goods.contains(QStringLiteral("销售管理")), flag != QLatin1String("L15"));
    for (const char *c : {"销售统计", "销售明细查询", "利润分析"})
        QCOMPARE(goods.contains(QString::fromUtf8(c)), flag != QLatin1String("L10"));
    // Eight goods items normally; L15 drops only the sales management item, leaving 7, and L10
    // drops the three statistics items, leaving 5.
    QCOMPARE(list(w, "LvJxc")->count(), flag == QLatin1String("L15") ? 7 : flag == QLatin1String("L10") ? 5 : 8);
    // The three sales counters stay in place but are disabled under L15.
    for (const char *n : {"lblTodaySale", "lblWeekSale", "lblMonthSale"})
        QCOMPARE(label(w, n)->isEnabled(), flag != QLatin1String("L15"));
    // Backup and restore are hidden together by L12, the user manager by L11.
    QCOMPARE(action(w, "file.backup")->isVisible(), flag != QLatin1String("L12"));
    QCOMPARE(action(w, "file.restore")->isVisible(), flag != QLatin1String("L12"));
    QCOMPARE(action(w, "file.users")->isVisible(), flag != QLatin1String("L11"));
    for (const char *id : {"setup.retail", "setup.saveConfirm", "setup.salespersons"})
        QCOMPARE(action(w, id)->isVisible(), flag != QLatin1String("L15"));
    // The customer list is never touched by these flags; the old sales items need old sales.
    QCOMPARE(list(w, "lvManCustom")->count(), 8);
    QVERIFY(!captions(list(w, "lvTools")).contains(QStringLiteral("销售记录管理(旧)")));
}

void tst_TFMainFrm::missingWindowsAreDisabled()
{
    // Besides the core modules, only these two names are registered, so every other customer item
    // and command lacks a window.
    registerStandIns({QStringLiteral("TFManPerson"), QStringLiteral("TFComSetup")});
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    const QListWidgetItem *registered = list(w, "lvManCustom")->item(0);
    // The second customer item has no registered window: it stays in the list, disabled and with a
    // tooltip instead of being removed.
    const QListWidgetItem *missing = list(w, "lvManCustom")->item(1);
    QCOMPARE(registered->text(), QStringLiteral("客户资料维护"));
    QVERIFY(registered->flags() & Qt::ItemIsEnabled);
    QVERIFY(!(missing->flags() & Qt::ItemIsEnabled));
    QCOMPARE(missing->toolTip(), QStringLiteral("尚未开放"));
    // Commands follow the same rule as list items: setup.port has its window registered, the mail
    // setup and device info do not.
    QVERIFY(action(w, "setup.port")->isEnabled());
    QVERIFY(!action(w, "setup.mail")->isEnabled());
    QVERIFY(!action(w, "file.deviceInfo")->isEnabled());

    // Running a disabled command by id opens nothing, so of the two calls only the manage command
    // reaches the opener, with the item caption as its title argument.
    w.runCommand(QStringLiteral("customers.search")); // disabled: nothing opens
    w.runCommand(QStringLiteral("customers.manage"));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().name, QStringLiteral("TFManPerson"));
    QCOMPARE(m_opened.first().args.value(QStringLiteral("title")).toString(), QStringLiteral("客户资料维护"));

    // A subsystem that registers later lights its items up.
    registerStandIns({QStringLiteral("TFSearchPerson")});
    // Calling setUserName again re-checks availability, so the newly registered search window
    // enables the second item.
    w.setUserName(QStringLiteral("张三"));
    QVERIFY(list(w, "lvManCustom")->item(1)->flags() & Qt::ItemIsEnabled);
}

void tst_TFMainFrm::rewardStrip_data()
{
    // Sales made today against the expected number of diamond and purse pictures among the 18
    // reward images: 23 sales show 4 diamonds and 3 purses, 100 sales show 18 diamonds and no
    // purses.
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("diamonds");
    QTest::addColumn<int>("purses");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("23") << 23 << 4 << 3;
    QTest::newRow("100") << 100 << 18 << 0;
}

void tst_TFMainFrm::rewardStrip()
{
    QFETCH(int, sales);
    QFETCH(int, diamonds);
    QFETCH(int, purses);
    // Today's date in ISO form, so every inserted sale counts as today's and this month's.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < sales; ++i)
        Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate) VALUES (?, ?)"),
                 {QString::number(i), today});
    TFMainFrm w;
    int d = 0, p = 0;
    QList<QLabel *> images;
    for (int i = 1; i <= 18; ++i)
        images << part<QLabel>(w, QStringLiteral("Image%1").arg(i));
    for (QLabel *img : images) {
        // Each image is classified by its "picture" property; the comparison adds 0 or 1.
        d += img->property("picture").toString() == QLatin1String("diamond");
        p += img->property("picture").toString() == QLatin1String("purse");
    }
    QCOMPARE(d, diamonds);
    QCOMPARE(p, purses);
    // The reward caption shows only when there is at least one sale.
    QCOMPARE(!label(w, "lblGuerdon")->isHidden(), sales > 0);
    QCOMPARE(label(w, "lblMonthSale")->text(), QStringLiteral("本月销售记录（%1）").arg(sales));
}

void tst_TFMainFrm::countersFromAWorkerThread()
{
    TFMainFrm w;
    QCOMPARE(label(w, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（0）"));
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, curDate) VALUES (?, ?)"),
             {QStringLiteral("客户"), QDate::currentDate().toString(Qt::ISODate)});
    // The refresh is requested from a thread that is not the GUI thread, covering both the
    // customer counters and the totals line.
    QThread *worker =
        QThread::create([] { CounterRefresh::request(CounterRefresh::Customers | CounterRefresh::Totals); });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    // QTRY_COMPARE because the label changes later, once the request reaches the window through
    // its event loop, not while the worker runs.
    QTRY_COMPARE(label(w, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（1）"));
    QCOMPARE(label(w, "lblTotal1")->text(), QStringLiteral("到目前总共：客户1人，交流0次，销售0笔，"));
}

void tst_TFMainFrm::failedCounterKeepsItsText()
{
    TFMainFrm w;
    QLabel *sms = label(w, "lblTodaySms");
    const QString before = sms->text();
    QCOMPARE(before, QStringLiteral("今天已发短信（0）"));
    // Dropping the log table makes the SMS count query fail.
    Sql::run(QStringLiteral("DROP TABLE S_SmsLog"));
    w.refreshGroups(CounterRefresh::Sms);
    // A failed count leaves the previous text unchanged rather than writing a zero or a blank.
    QCOMPARE(sms->text(), before);
}

void tst_TFMainFrm::scannerOpensTheCustomer_data()
{
    // Milliseconds between key clicks: 3 ms reads as a card scanner and opens the customer, 150 ms
    // reads as hand typing and opens nothing.
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("opens");
    QTest::newRow("scanner") << 3 << true;
    QTest::newRow("hand typing") << 150 << false;
}

void tst_TFMainFrm::scannerOpensTheCustomer()
{
    QFETCH(int, gapMs);
    QFETCH(bool, opens);
    registerStandIns({QStringLiteral("TFEditPerson")});
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo) VALUES (?, ?)"),
                            {QStringLiteral("王五"), QStringLiteral("12345")});
    const int id = int(Sql::lastInsertId(q));
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    qint64 now = 10000;
    // The window reads key times from this lambda, which sees now by reference, so each click gets
    // the timestamp the loop has set.
    w.setKeyClock([&] { return now; });
    // Iterates the five digits only; the terminating zero is not part of the QByteArray.
    for (const char c : QByteArray("12345")) {
        QTest::keyClick(&w, c);
        now += gapMs;
    }
    QTest::keyClick(&w, Qt::Key_Return);
    // Return ends the number; posted and pending events are flushed so an open queued by the
    // window has run before the count is checked.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(m_opened.size(), opens ? 1 : 0);
    if (opens) {
        QCOMPARE(m_opened.first().name, QStringLiteral("TFEditPerson"));
        // The editor gets the row id of the customer whose number was scanned, along with the edit
        // title.
        QCOMPARE(m_opened.first().args.value(QStringLiteral("customId")).toInt(), id);
        QCOMPARE(m_opened.first().args.value(QStringLiteral("title")).toString(), QStringLiteral("编辑客户资料"));
    }
}

void tst_TFMainFrm::unknownCardOffersANewRecord()
{
    registerStandIns({QStringLiteral("TFEditPerson"), QStringLiteral("TFSearchPerson")});
    Sql::run(QStringLiteral("INSERT INTO S_ClassType (ClassId, nodeName, prentId) VALUES (7, ?, 0)"),
             {QStringLiteral("老客户")});
    // nodeid.ini in the home holds the default category id, here 7 with a CRLF ending, matching
    // the category inserted above.
    QFile f(m_home->file(QStringLiteral("nodeid.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("7\r\n");
    f.close();
    TFMainFrm w;
    // The planned Yes accepts the offer to make a new record.
    m_home->prompt().plan({Prompt::Yes});
    w.openByCardNo(QStringLiteral("A'01"));
    // The message carries the card number exactly as given, apostrophe included.
    QVERIFY(m_home->prompt().shown(QStringLiteral("卡号：A'01不存在。\n\r\n\r添加该卡号到新记录吗？")));
    QCOMPARE(m_opened.size(), 1);
    const QVariantMap args = m_opened.first().args;
    QCOMPARE(args.value(QStringLiteral("customNo")).toString(), QStringLiteral("A'01"));
    QCOMPARE(args.value(QStringLiteral("nodeId")).toInt(), 7);
    QCOMPARE(args.value(QStringLiteral("nodeName")).toString(), QStringLiteral("老客户"));
    // The editor is asked for a new record preset with the number, the default category id and its
    // name, and page 4.
    QCOMPARE(args.value(QStringLiteral("page")).toInt(), 4);

    // Two customers with one number: the search opens on it.
    for (int i = 0; i < 2; ++i)
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo) VALUES ('x', '888')"));
    // Two rows share the number, so instead of an editor the search window opens with the number
    // as its argument.
    w.openByCardNo(QStringLiteral("888"));
    QCOMPARE(m_opened.last().name, QStringLiteral("TFSearchPerson"));
    QCOMPARE(m_opened.last().args.value(QStringLiteral("customNo")).toString(), QStringLiteral("888"));
}

void tst_TFMainFrm::hotKeysNeedALogIn()
{
    registerStandIns(
        {QStringLiteral("TFEditPerson"), QStringLiteral("TFSearchPerson"), QStringLiteral("TFInputCardSN")});
    TFMainFrm w;
    // No user is set yet, so none of the three hot keys opens anything.
    w.hotKeyF2();
    w.hotKeyF3();
    w.hotKeyF6();
    QVERIFY(m_opened.isEmpty());
    w.setUserName(QStringLiteral("张三"));
    // A locked window also blocks the hot keys even with a user set.
    w.setLocked(true);
    w.hotKeyF2();
    QVERIFY(m_opened.isEmpty());
    w.setLocked(false);
    // A new database: its first category takes the customer, no choice to make.
    w.hotKeyF2();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.last().args.value(QStringLiteral("nodeName")).toString(), CategoryTree::firstCategoryName());
    // With a single category in a new database the editor gets that category's name and a positive
    // id.
    QVERIFY(m_opened.last().args.value(QStringLiteral("nodeId")).toLongLong() > 0);
    // Several categories and no default: the editor asks for one.
    CategoryTree().addSibling(0);
    w.hotKeyF2();
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last().args.value(QStringLiteral("nodeName")).toString(), QStringLiteral("请选择目录"));
    QVERIFY(!m_opened.last().args.contains(QStringLiteral("nodeId")));
    w.hotKeyF3();
    QCOMPARE(m_opened.last().name, QStringLiteral("TFSearchPerson"));
    // F6: the card dialog hands its number over before closing with OK.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        m_opened.append({name, args});
        if (name == QLatin1String("TFInputCardSN"))
            ShellServices::instance().handCardNumber(QStringLiteral("555"));
        return int(QDialog::Accepted);
    });
    m_home->prompt().plan({Prompt::No});
    w.hotKeyF6();
    QCOMPARE(m_opened.last().name, QStringLiteral("TFInputCardSN"));
    QVERIFY(m_home->prompt().lastText().startsWith(QStringLiteral("卡号：555不存在。")));
}

void tst_TFMainFrm::closeHidesToTheTray()
{
    TFMainFrm w;
    // exitRequested is the window's signal that the program should end; closing must never emit
    // it.
    QSignalSpy exits(&w, &TFMainFrm::exitRequested);
    w.setUserName(QStringLiteral("张三"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.close();
    QVERIFY(w.isHidden());
    QCOMPARE(exits.size(), 0);
    // Closing to the tray shows no message box.
    QVERIFY(m_home->prompt().boxes().isEmpty());
    w.showFromTray();
    QVERIFY(w.isVisible());
    // Exit answered No keeps the program.
    m_home->prompt().plan({Prompt::No});
    // The planned No answers the exit question, so the window stays visible and no exit is
    // requested.
    w.exitSystem();
    QCOMPARE(exits.size(), 0);
    QVERIFY(w.isVisible());
}

void tst_TFMainFrm::exitAsksAboutBackup_data()
{
    // Whether customer data changed, whether L12 is set, and whether the backup question is
    // expected: it is asked only when data changed and L12 is not set.
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("l12");
    QTest::addColumn<bool>("asked");
    QTest::newRow("changed") << true << false << true;
    QTest::newRow("unchanged") << false << false << false;
    QTest::newRow("changed, L12") << true << true << false;
}

void tst_TFMainFrm::exitAsksAboutBackup()
{
    QFETCH(bool, changed);
    QFETCH(bool, l12);
    QFETCH(bool, asked);
    registerStandIns({QStringLiteral("TFSelectBack")});
    if (l12)
        DataModule::instance().setRights({{QStringLiteral("L12"), true}});
    TFMainFrm w;
    QSignalSpy exits(&w, &TFMainFrm::exitRequested);
    w.setUserName(QStringLiteral("张三"));
    w.setDataChanged(changed);
    // Yes answers every box, so exit always goes ahead once the questions are done.
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    w.exitSystem();
    // The exit confirmation comes first, before any backup question.
    QCOMPARE(m_home->prompt().texts().first(), QStringLiteral("确定要退出吗？"));
    QCOMPARE(m_home->prompt().shown(QStringLiteral("客户资料已变更，进行备份吗？")), asked);
    QCOMPARE(!m_opened.isEmpty() && m_opened.first().name == QLatin1String("TFSelectBack"), asked);
    // Exit is requested once in every row, whether or not the backup window opened.
    QCOMPARE(exits.size(), 1);
}

void tst_TFMainFrm::exitStopsTheSenders()
{
    bool smsRunning = true, mailRunning = true;
    QStringList stopped;
    // Each job is given a name, a check that reports whether it runs, and a stop call; the stop
    // calls record their order here.
    BackgroundJobs::add({QStringLiteral("sms"), [&] { return smsRunning; },
                         [&] {
                             stopped << QStringLiteral("sms");
                             smsRunning = false;
                         },
                         true});
    BackgroundJobs::add({QStringLiteral("mail"), [&] { return mailRunning; },
                         [&] {
                             stopped << QStringLiteral("mail");
                             mailRunning = false;
                         },
                         false});
    TFMainFrm w;
    QSignalSpy exits(&w, &TFMainFrm::exitRequested);
    w.setUserName(QStringLiteral("张三"));
    // Yes confirms exit and No refuses the warning that jobs are still running, so nothing is
    // stopped, no exit is requested and exitConfirmed stays false.
    m_home->prompt().plan({Prompt::Yes, Prompt::No});
    w.exitSystem();
    QVERIFY(m_home->prompt().shown(QStringLiteral("系统正在处理数据，确定要退出吗？")));
    QCOMPARE(exits.size(), 0);
    QVERIFY(stopped.isEmpty());
    QVERIFY(!w.exitConfirmed());

    m_home->prompt().plan({Prompt::Yes, Prompt::Yes});
    w.exitSystem();
    QCOMPARE(exits.size(), 1);
    // With both answers Yes the jobs are stopped in the order they were added, then exit is
    // requested once.
    QCOMPARE(stopped, (QStringList{QStringLiteral("sms"), QStringLiteral("mail")}));
    // The jobs capture this test's locals by reference, so they must be removed before those
    // locals go out of scope.
    BackgroundJobs::clear();
}

void tst_TFMainFrm::windowsReachTheShellThroughItsServices()
{
    const ShellServices &s = ShellServices::instance();
    {
        TFMainFrm w;
        // While a window exists, the three service callbacks are set and isLocked follows
        // setLocked.
        QVERIFY(s.isLocked && s.bringToFront && s.handCardNumber);
        QVERIFY(!s.isLocked());
        w.setLocked(true);
        QVERIFY(s.isLocked());
    }
    // Nothing points at a window that is gone.
    QVERIFY(!s.isLocked && !s.bringToFront && !s.handCardNumber);
}

void tst_TFMainFrm::aPopUpKeepsTheWindowMaximised()
{
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // bringToFront on a maximised window must not restore it to normal size.
    ShellServices::instance().bringToFront(); // what an incoming call does
    QVERIFY(w.isMaximized());
    w.close(); // to the tray
    QVERIFY(w.isHidden());
    // From the tray, bringToFront shows the window again, still maximised.
    ShellServices::instance().bringToFront();
    QVERIFY(w.isVisible());
    QVERIFY(w.isMaximized());
}

void tst_TFMainFrm::placeOnScreen_data()
{
    // Available screen area and whether the window is expected maximised there: both areas with a
    // width of 1280 maximise it, 1920 by 1080 does not.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << true;
    QTest::newRow("1280x800 less a panel") << QRect(0, 0, 1280, 770) << true;
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << false;
}

void tst_TFMainFrm::placeOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(bool, maximised);
    TFMainFrm w;
    w.placeOnScreen(available);
    QCOMPARE(bool(w.windowState() & Qt::WindowMaximized), maximised);
    // The window and a title bar of 32 pixels fit the available area.
    QVERIFY2(w.geometry().adjusted(0, -32, 0, 0).intersected(available) == w.geometry().adjusted(0, -32, 0, 0),
             qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    // The minimum size fits even the shortest area with 770 rows, or maximising could not hold.
    QVERIFY(w.minimumWidth() <= available.width() && w.minimumHeight() <= available.height());
    if (!maximised)
        QCOMPARE(w.size(), QSize(1280, 800));
}

void tst_TFMainFrm::portStatusSurvivesStatusTips()
{
    TFMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    StatusSource port;
    // The port text reaches the status bar only after followStatus connects this widget.
    w.followStatus(&port);
    emit port.mainStatusChanged(QStringLiteral("端口COM1已打开"));
    // Hovering a menu item shows its status tip as a temporary message and clears it afterwards.
    w.statusBar()->showMessage(QStringLiteral("打开客户资料"));
    w.statusBar()->clearMessage();
    bool shown = false;
    // The port text must sit on a visible status bar label, so clearing the temporary message of a
    // status tip does not wipe it.
    for (QLabel *l : w.statusBar()->findChildren<QLabel *>())
        shown = shown || (l->isVisible() && l->text() == QStringLiteral("端口COM1已打开"));
    QVERIFY(shown);
}

void tst_TFMainFrm::hotKeysWorkInModalWindows()
{
    registerStandIns({QStringLiteral("TFEditPerson"), QStringLiteral("TFSearchPerson")});
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The customer list is a modal window with its own edits.
    QDialog customers(&w);
    customers.setObjectName(QStringLiteral("TFManPerson"));
    auto *edit = new QLineEdit(&customers);
    customers.setModal(true);
    customers.show();
    QVERIFY(QTest::qWaitForWindowExposed(&customers));
    edit->setFocus();
    // F3 and F2 pressed inside the modal edit still reach the main window and open search and
    // editor.
    QTest::keyClick(edit, Qt::Key_F3);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.last().name, QStringLiteral("TFSearchPerson"));
    QTest::keyClick(edit, Qt::Key_F2);
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last().name, QStringLiteral("TFEditPerson"));
    // Typing goes on as before.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QCOMPARE(edit->text(), QStringLiteral("abc"));
}

void tst_TFMainFrm::countersFollowDeletesAndSends()
{
    // A full date-time string for today, so the row counts as a customer added today.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, curDate) VALUES (?, ?)"),
                            {QStringLiteral("客户"), now});
    const qint64 id = Sql::lastInsertId(q);
    TFMainFrm w;
    QCOMPARE(label(w, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（1）"));

    // A customer deleted in the customer list: the dashboard catches up when the list closes.
    QDialog customers;
    customers.setObjectName(QStringLiteral("TFManPerson"));
    customers.show();
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId = ?"), {id});
    // Hiding a dialog named like the customer list makes the window recount at once; the next
    // checks run without waiting.
    customers.hide();
    QCOMPARE(label(w, "lblTodayCustom")->text(), QStringLiteral("今天新增客户（0）"));
    QCOMPARE(label(w, "lblTotal1")->text(), QStringLiteral("到目前总共：客户0人，交流0次，销售0笔，"));

    // A message sent: the queue reports an SMS refresh, which brings the total along.
    Sql::run(QStringLiteral("INSERT INTO S_SmsLog (CurTime) VALUES (?)"), {now});
    // An SMS refresh is handled later through the event loop, hence QTRY_COMPARE; the totals line
    // with the SMS count is updated along with it.
    CounterRefresh::request(CounterRefresh::Sms);
    QTRY_COMPARE(label(w, "lblTodaySms")->text(), QStringLiteral("今天已发短信（1）"));
    QCOMPARE(label(w, "lblTotal2")->text(), QStringLiteral("发送邮件0封，发送短信1条。"));
}

void tst_TFMainFrm::unreadMessagesCounter()
{
    // Three received messages, the first already read, so the counter starts at two unread.
    for (int i = 0; i < 3; ++i)
        Sql::run(
            QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, isRead) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("1380000000%1").arg(i), QStringLiteral("2026-03-01 08:00:0%1").arg(i),
             QStringLiteral("m%1").arg(i), i == 0 ? 1 : 0});
    registerStandIns({QStringLiteral("TFRecieveSms")});
    TFMainFrm w;
    w.setUserName(QStringLiteral("张三"));
    QLabel *unread = label(w, "lblUnreadSms");
    QCOMPARE(unread->text(), QStringLiteral("未读短信（2）"));

    // A click opens the received messages like the list item; reading them there counts when it closes.
    QTest::mouseClick(unread, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].name, QStringLiteral("TFRecieveSms"));
    QCOMPARE(m_opened[0].args.value(QStringLiteral("title")).toString(), QStringLiteral("查询接收到的短信"));
    QDialog received;
    received.setObjectName(QStringLiteral("TFRecieveSms"));
    received.show();
    Sql::run(QStringLiteral("UPDATE Receive_sms SET isRead = 1"));
    // Hiding a dialog named like the received-message window recounts unread messages, now all
    // read.
    received.hide();
    QCOMPARE(unread->text(), QStringLiteral("未读短信（0）"));

    // Without the SMS right the counter opens nothing.
    DataModule::instance().setRights({{QStringLiteral("L5"), true}});
    // setUserName re-applies rights; with L5 set the counter click opens nothing, so the log keeps
    // its single entry.
    w.setUserName(QStringLiteral("张三"));
    QTest::mouseClick(unread, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
}

void tst_TFMainFrm::fileMenuAcceleratorsAreUnique()
{
    TFMainFrm w;
    QMenu *file = w.menuBar()->actions().first()->menu();
    QCOMPARE(file->title(), QStringLiteral("文件管理(&F)"));
    QStringList keys;
    for (QAction *a : file->actions()) {
        // The accelerator is the character right after the first ampersand; items without one and
        // separators are skipped.
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        if (amp < 0 || a->isSeparator())
            continue;
        // Upper-cased, so the same letter in either case still counts as a clash.
        const QString key = a->text().mid(amp + 1, 1).toUpper();
        QVERIFY2(!keys.contains(key), qPrintable(a->text()));
        keys << key;
    }
    // The word is 簿 (a book), never 薄 (thin), in every caption.
    for (QAction *a : w.findChildren<QAction *>())
        QVERIFY2(!a->text().contains(QStringLiteral("薄")), qPrintable(a->text()));
    for (QListWidget *lv : w.findChildren<QListWidget *>())
        for (const QString &c : captions(lv))
            QVERIFY2(!c.contains(QStringLiteral("薄")), qPrintable(c));
    QVERIFY(captions(list(w, "lvTools")).contains(QStringLiteral("日志记事簿")));
    QCOMPARE(action(w, "file.phoneBook")->text(), QStringLiteral("手机号码簿(&P)"));
}

void tst_TFMainFrm::helpTopicsShowsTheShippedPage()
{
    TFMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction *topics = action(w, "help.topics");
    QVERIFY(topics->isEnabled());
    // The help topic shows a page inside the program with no message box.
    topics->trigger();
    QVERIFY(m_home->prompt().boxes().isEmpty());
    auto *page = w.findChild<QTextBrowser *>(QStringLiteral("helpText"));
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QVERIFY(page->toPlainText().contains(QStringLiteral("F2")));
    QVERIFY(page->toPlainText().contains(QStringLiteral("客户资料查询")));
    // The help page lives in its own top-level window, which is closed here.
    page->window()->close();
}

void tst_TFMainFrm::qtTextsAreChinese()
{
    // install returns true once the Qt translations are in place for the application.
    QVERIFY(QtTranslations::install(qApp));
    // Standard button texts from Qt's platform theme come back translated.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
}

QTEST_MAIN(tst_TFMainFrm)
#include "tst_TFMainFrm.moc"
