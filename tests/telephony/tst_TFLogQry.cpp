/*
 * Tests the sent-message log window offscreen over log rows written by the real queue path. send()
 * enqueues one message, takes it as the next sendable, claims it and settles it as success or
 * failure, so each row holds what the sender itself writes. init() makes sure the tables exist,
 * empties queue, log and sending tables, resets the prompt to answer Yes and clears rights. It
 * also registers the telephony windows, which cleanup() removes along with any opener. Tests that
 * open the single-send window call fakeComposer, which registers a plain dialog under TFSendOneSms
 * and an opener that records each name and argument map in m_opened without showing anything.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/GbkText.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/SmsLog.h"
#include "telephony/SmsQueue.h"
#include "telephony/ui/TFLogQry.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The sent-message log window, offscreen, over rows the queue really settled.
class tst_TFLogQry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensOnAnEmptyDatabase();
    void filtersFromTheBoxes();
    void resendThroughTheWindow_data();
    void resendThroughTheWindow();
    void deleteAndClearAll();
    void exportAndPrintNeedTheSmsRight_data();
    void exportAndPrintNeedTheSmsRight();
    void composerCommands();
    void customerEditorShowsOneNumber();
    void opensFromTheMainWindow();
    void gridLayoutIsKept();

private:
    // A message that went through the queue: queued, claimed and settled as the sender does.
    static void send(const QString &text, const QString &mobile, const QString &name, bool ok);
    // Stands in for the single-send window and records how it is opened.
    void fakeComposer();
    static QPushButton *button(TFLogQry &w, const char *name) { return w.button(QLatin1String(name)); }
    // The label reads 记录数：N, where N is the number of rows the window lists.
    static QString countText(TFLogQry &w) { return w.findChild<QLabel *>(QStringLiteral("lblCount"))->text(); }

    TestHome *m_home = nullptr;
    // Holds the name and arguments of each window the opener was asked for, in call order; emptied
    // in init().
    QList<QPair<QString, QVariantMap>> m_opened;
};

void tst_TFLogQry::initTestCase()
{
    m_home = new TestHome;
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_TFLogQry::cleanupTestCase()
{
    delete std::exchange(m_home, nullptr);
}

void tst_TFLogQry::init()
{
    // The tables are created before the DELETE statements, so those work on a fresh home.
    SmsQueue::ensureTables();
    for (const char *t : {"Ready_sms", "S_SmsLog", "S_SmsSending"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    m_home->prompt().clear();
    // Unplanned confirmations go ahead; tests plan No where they need a refusal.
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    // Rights are reset so one test's L5 setting does not carry into the next.
    DataModule::instance().setRights({});
    // Registered in every init() because cleanup() clears the registry.
    registerTelephonyWindows();
    m_opened.clear();
}

void tst_TFLogQry::cleanup()
{
    WindowRegistry::setOpener({});
    WindowRegistry::clear();
}

void tst_TFLogQry::send(const QString &text, const QString &mobile, const QString &name, bool ok)
{
    SmsQueue::enqueue({{text, mobile, QStringLiteral("老客户"), name, QStringLiteral("移动"), true}});
    // The queue was emptied in init() and holds only this message, so nextSendable returns it.
    const std::optional<SmsQueue::QueuedSms> sms = SmsQueue::nextSendable();
    QVERIFY(sms);
    // The row has to be claimed before it can be settled; each step is checked so a failing queue
    // stops the test here.
    QVERIFY(SmsQueue::claim(sms->id));
    QVERIFY(SmsQueue::settle(*sms, {ok, 3}));
}

void tst_TFLogQry::fakeComposer()
{
    WindowRegistry::add(QStringLiteral("TFSendOneSms"),
                        [](QWidget *parent, const QVariantMap &) -> QWidget * { return new QDialog(parent); });
    WindowRegistry::setOpener([this](const QString &name, const QVariantMap &args, QWidget *) {
        m_opened.append({name, args});
        // Reports Accepted without showing any window.
        return int(QDialog::Accepted);
    });
}

void tst_TFLogQry::opensOnAnEmptyDatabase()
{
    // Without the single-send window there is nothing to reply or forward with.
    WindowRegistry::clear();
    TFLogQry w;
    QCOMPARE(w.objectName(), QStringLiteral("TFLogQry"));
    QCOMPARE(w.windowTitle(), QStringLiteral("查询已发短信"));
    QCOMPARE(countText(w), QStringLiteral("记录数：0"));
    for (const char *tick : {"CB_from", "CB_to"})
        QVERIFY(!w.findChild<QCheckBox *>(QLatin1String(tick))->isChecked());
    for (const char *date : {"DT_from", "DT_to"})
        QCOMPARE(w.findChild<QDateEdit *>(QLatin1String(date))->date(), Clock::current().today());
    auto *success = w.findChild<QComboBox *>(QStringLiteral("CB_isOk"));
    // 是 and 否 come first, and the third item, 所有, is the starting choice.
    QCOMPARE(success->count(), 3);
    QCOMPARE(success->itemText(0), QStringLiteral("是"));
    QCOMPARE(success->itemText(1), QStringLiteral("否"));
    QCOMPARE(success->currentText(), QStringLiteral("所有"));
    QVERIFY(!button(w, "BB_reply")->isEnabled());
    QVERIFY(!button(w, "BB_forward")->isEnabled());
    registerTelephonyWindows();
    {
        // A window built after registration enables both commands.
        TFLogQry withComposer;
        QVERIFY(button(withComposer, "BB_reply")->isEnabled());
        QVERIFY(button(withComposer, "BB_forward")->isEnabled());
    }
    // Commands on an empty list do nothing and ask nothing.
    for (const char *b : {"BB_resend", "BB_delete", "BB_clearAll"})
        QTest::mouseClick(button(w, b), Qt::LeftButton);
    QVERIFY(m_home->prompt().boxes().isEmpty());
    QCOMPARE(SmsLog::count(), 0);
}

void tst_TFLogQry::filtersFromTheBoxes()
{
    send(QStringLiteral("生日快乐"), QStringLiteral("13800000001"), QStringLiteral("张三"), true);
    // The percent sign is searched for below: typing % in E_smsInfo matches only this row, so % is
    // taken literally and not as a wildcard.
    send(QStringLiteral("50% off"), QStringLiteral("13800000002"), QStringLiteral("李四"), false);
    send(QStringLiteral("再见"), QStringLiteral("13800000001"), QStringLiteral("张三"), false);
    TFLogQry w;
    QCOMPARE(countText(w), QStringLiteral("记录数：3"));
    auto *success = w.findChild<QComboBox *>(QStringLiteral("CB_isOk"));
    // 否 keeps the two failed rows.
    success->setCurrentText(QStringLiteral("否"));
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(countText(w), QStringLiteral("记录数：2"));
    // Failed attempts are drawn red.
    const QModelIndex first = w.model()->index(0, 0);
    QCOMPARE(w.model()->data(first, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // Together with 否, the number leaves only the failed message to 13800000001, 再见.
    w.findChild<QLineEdit *>(QStringLiteral("E_mobileNo"))->setText(QStringLiteral("13800000001"));
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(countText(w), QStringLiteral("记录数：1"));
    QCOMPARE(w.model()->value(0, QStringLiteral("SmsInfo")).toString(), QStringLiteral("再见"));

    success->setCurrentText(QStringLiteral("所有"));
    w.findChild<QLineEdit *>(QStringLiteral("E_mobileNo"))->clear();
    w.findChild<QLineEdit *>(QStringLiteral("E_smsInfo"))->setText(QStringLiteral("%"));
    QTest::keyClick(w.findChild<QLineEdit *>(QStringLiteral("E_smsInfo")), Qt::Key_Return);
    QCOMPARE(countText(w), QStringLiteral("记录数：1"));
    QCOMPARE(w.model()->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("李四"));

    // Ticking a date keeps only that day's attempts; the rows were all sent today.
    w.findChild<QLineEdit *>(QStringLiteral("E_smsInfo"))->clear();
    w.findChild<QCheckBox *>(QStringLiteral("CB_from"))->setChecked(true);
    // A start date of tomorrow excludes every row sent today; start and end both set to today give
    // all three back.
    w.findChild<QDateEdit *>(QStringLiteral("DT_from"))->setDate(QDate::currentDate().addDays(1));
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(countText(w), QStringLiteral("记录数：0"));
    w.findChild<QDateEdit *>(QStringLiteral("DT_from"))->setDate(QDate::currentDate());
    w.findChild<QCheckBox *>(QStringLiteral("CB_to"))->setChecked(true);
    w.findChild<QDateEdit *>(QStringLiteral("DT_to"))->setDate(QDate::currentDate());
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(countText(w), QStringLiteral("记录数：3"));
}

void tst_TFLogQry::resendThroughTheWindow_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void tst_TFLogQry::resendThroughTheWindow()
{
    QFETCH(bool, confirm);
    // 230 copies of one character plus 完 makes 231 characters, which must come back whole in
    // Ready_sms.
    const QString longText = QString(230, QChar(0x77ED)) + QStringLiteral("完");
    send(longText, QStringLiteral("13800000001"), QStringLiteral("甲"), false);
    send(QStringLiteral("ok"), QStringLiteral("13800000002"), QStringLiteral("乙"), true);
    send(QStringLiteral("again"), QStringLiteral("13800000003"), QStringLiteral("丙"), false);
    // Clears the flag the sends above raised, so the later check sees only what the resend sets.
    SmsQueue::takeAddFlag();
    QSignalSpy queueChanged(&SmsQueue::Notifier::instance(), &SmsQueue::Notifier::queueChanged);

    TFLogQry w;
    // All three rows are selected, but only the two failed ones are resent.
    w.grid()->selectAllRows();
    m_home->prompt().plan({confirm ? Prompt::Yes : Prompt::No});
    QTest::mouseClick(button(w, "BB_resend"), Qt::LeftButton);
    QCOMPARE(m_home->prompt().boxes().at(0).text, QStringLiteral("确定要删除所选发送失败的短信后重新发送吗？"));
    if (!confirm) {
        QCOMPARE(m_home->prompt().boxes().size(), 1);
        QCOMPARE(SmsQueue::count(), 0);
        QCOMPARE(countText(w), QStringLiteral("记录数：3"));
        return;
    }
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("操作完成。\r\n共2条发送失败的短信移动到待发短信列表中。"));
    QCOMPARE(SmsQueue::count(), 2);
    QCOMPARE(
        Sql::scalar(QStringLiteral("SELECT SmsInfo FROM Ready_sms WHERE MobileNo = ?"), {"13800000001"}).toString(),
        longText);
    QVERIFY(SmsQueue::takeAddFlag());
    // Both rows moved with a single queueChanged emission.
    QCOMPARE(queueChanged.size(), 1);
    // The window queries again, and the resent rows are gone from the log, leaving the successful
    // one.
    QCOMPARE(countText(w), QStringLiteral("记录数：1"));
    QCOMPARE(w.model()->value(0, QStringLiteral("isOk")).toString(), QStringLiteral("是"));
}

void tst_TFLogQry::deleteAndClearAll()
{
    for (int i = 0; i < 5; ++i)
        send(QStringLiteral("m%1").arg(i), QStringLiteral("1380000000%1").arg(i), {}, i % 2 == 0);
    TFLogQry w;
    QCOMPARE(countText(w), QStringLiteral("记录数：5"));
    // Newest first: the current row is the last one sent.
    w.grid()->setCurrentRow(0);
    w.grid()->view()->clearSelection();
    QTest::mouseClick(button(w, "BB_delete"), Qt::LeftButton);
    QCOMPARE(countText(w), QStringLiteral("记录数：4"));
    QCOMPARE(SmsLog::countForNumber(QStringLiteral("13800000004")), 0);

    // The grid's "清除全部(&A)" takes what the list shows; declined, it takes nothing.
    w.findChild<QComboBox *>(QStringLiteral("CB_isOk"))->setCurrentText(QStringLiteral("否"));
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    // The 否 filter shows the failed rows 1 and 3.
    QCOMPARE(countText(w), QStringLiteral("记录数：2"));
    // A box typed but not searched does not change what is cleared.
    w.findChild<QComboBox *>(QStringLiteral("CB_isOk"))->setCurrentText(QStringLiteral("所有"));
    auto *clearAll = w.grid()->view()->findChild<QAction *>(QStringLiteral("actionClearAll"));
    QVERIFY(clearAll);
    m_home->prompt().plan({Prompt::No});
    // The first trigger gets the planned No, so the log keeps its 4 rows.
    clearAll->trigger();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("确定要清空所有的日志吗？"));
    QCOMPARE(SmsLog::count(), 4);
    // The second trigger gets the default Yes and removes the two failed rows listed, not every
    // row as the box's 所有 would suggest: 4 goes to 2.
    clearAll->trigger();
    QCOMPARE(countText(w), QStringLiteral("记录数：0"));
    QCOMPARE(SmsLog::count(), 2);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE isOk = ?"), {QStringLiteral("否")}), 0);

    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    // Querying with 所有 lists the last two rows, and clearing then empties the log.
    clearAll->trigger();
    QCOMPARE(SmsLog::count(), 0);
}

void tst_TFLogQry::exportAndPrintNeedTheSmsRight_data()
{
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<QString>("file");
    QTest::newRow("allowed, text") << false << QStringLiteral("log.txt");
    QTest::newRow("allowed, workbook") << false << QStringLiteral("log.xlsx");
    QTest::newRow("forbidden") << true << QStringLiteral("log.txt");
}

void tst_TFLogQry::exportAndPrintNeedTheSmsRight()
{
    QFETCH(bool, forbidden);
    QFETCH(QString, file);
    send(QStringLiteral("导出的短信"), QStringLiteral("13800000001"), QStringLiteral("甲"), true);
    // L5 set to true forbids export and print.
    DataModule::instance().setRights({{QStringLiteral("L5"), forbidden}});
    TFLogQry w;
    QCOMPARE(button(w, "BB_export")->isVisibleTo(&w), !forbidden);
    QCOMPARE(button(w, "BB_print")->isVisibleTo(&w), !forbidden);
    const QString path = m_home->file(file);
    // exportTo itself refuses when forbidden, whatever the buttons show.
    QCOMPARE(w.exportTo(path), !forbidden);
    QCOMPARE(QFile::exists(path), !forbidden);
    if (forbidden) {
        // Refused where it runs, not only by the hidden buttons: no file, no printer dialog.
        QVERIFY(!w.print());
        QVERIFY(m_home->prompt().boxes().isEmpty());
        return;
    }
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("导出完成"));
    if (file.endsWith(QLatin1String(".txt"))) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is decoded with GbkText::decodeAuto before the column header 短信内容 and the
        // message are searched for.
        const QString text = GbkText::decodeAuto(f.readAll());
        QVERIFY(text.contains(QStringLiteral("短信内容")));
        QVERIFY(text.contains(QStringLiteral("导出的短信")));
    }
    QFile::remove(path);
}

void tst_TFLogQry::composerCommands()
{
    send(QStringLiteral("第一条"), QStringLiteral("13800000001"), QStringLiteral("甲"), true);
    send(QStringLiteral("第二条"), QStringLiteral("13800000002"), QStringLiteral("乙"), false);
    send(QStringLiteral("第三条"), QStringLiteral("13800000001"), QStringLiteral("甲"), true);
    fakeComposer();
    TFLogQry w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(button(w, "BB_reply")->isEnabled());
    QVERIFY(button(w, "BB_forward")->isEnabled());

    // A double-click shows the row's message read-only.
    QTableView *view = w.grid()->view();
    // Newest first, so row 1 is 第二条 to 13800000002.
    const QModelIndex second = w.model()->index(1, w.model()->columnOf(QStringLiteral("MobileNo")));
    view->scrollTo(second);
    // The view takes a double-click only on the cell the button went down on.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].first, QStringLiteral("TFSendOneSms"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("mode")).toString(), QStringLiteral("view"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("mobileNo")).toString(), QStringLiteral("13800000002"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("text")).toString(), QStringLiteral("第二条"));

    // A reply goes to every chosen number once.
    w.grid()->selectAllRows();
    QTest::mouseClick(button(w, "BB_reply"), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 2);
    // The three rows hold two numbers; 13800000001 appears twice but is listed once, joined with a
    // semicolon.
    QCOMPARE(m_opened[1].second.value(QStringLiteral("mobileNo")).toString(),
             QStringLiteral("13800000001;13800000002"));
    QCOMPARE(m_opened[1].second.value(QStringLiteral("mode")).toString(), QString());
    QCOMPARE(m_opened[1].second.value(QStringLiteral("text")).toString(), QString());

    // Forwarding takes the current row's text and no number.
    w.grid()->setCurrentRow(2);
    QTest::mouseClick(button(w, "BB_forward"), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 3);
    QCOMPARE(m_opened[2].second.value(QStringLiteral("mode")).toString(), QStringLiteral("forward"));
    QCOMPARE(m_opened[2].second.value(QStringLiteral("text")).toString(), QStringLiteral("第一条"));
    QCOMPARE(m_opened[2].second.value(QStringLiteral("mobileNo")).toString(), QString());
}

void tst_TFLogQry::customerEditorShowsOneNumber()
{
    send(QStringLiteral("a"), QStringLiteral("13800000001"), QStringLiteral("甲"), true);
    send(QStringLiteral("b"), QStringLiteral("13800000002"), QStringLiteral("乙"), true);
    send(QStringLiteral("c"), QStringLiteral("13800000001"), QStringLiteral("甲"), false);
    // What the customer editor's "已发短信" hands over.
    TFLogQry w({{QStringLiteral("customId"), 7}, {QStringLiteral("mobileNo"), QStringLiteral("13800000001")}});
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("E_mobileNo"))->text(), QStringLiteral("13800000001"));
    QCOMPARE(countText(w), QStringLiteral("记录数：2"));
    QCOMPARE(w.model()->value(0, QStringLiteral("SmsInfo")).toString(), QStringLiteral("c"));
}

void tst_TFLogQry::opensFromTheMainWindow()
{
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    // The shared marker is appended to the title of the log window the command opens.
    main.setSharedMarker(QStringLiteral("[共享数据库]"));
    QString title;
    // The callback copies the title of the TFLogQry that the command brings up.
    onDialog<TFLogQry>([&](TFLogQry &d) { title = d.windowTitle(); });
    main.runCommand(QStringLiteral("sms.sent"));
    QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("查询已发短信[共享数据库]"), 10000);
}

void tst_TFLogQry::gridLayoutIsKept()
{
    int width = 0;
    {
        TFLogQry w;
        QHeaderView *h = w.grid()->view()->horizontalHeader();
        // Column 5 is widened by 77 pixels; rejecting the window writes the layout to GLSmsLog.ini
        // in the home.
        width = h->sectionSize(5) + 77;
        h->resizeSection(5, width);
        w.reject();
    }
    QVERIFY(QFile::exists(m_home->file(QStringLiteral("GLSmsLog.ini"))));
    TFLogQry again;
    // A new window reads the saved file and restores the wider column.
    QCOMPARE(again.grid()->view()->horizontalHeader()->sectionSize(5), width);
    // The file is removed so later tests start from the default layout.
    QFile::remove(m_home->file(QStringLiteral("GLSmsLog.ini")));
}

QTEST_MAIN(tst_TFLogQry)
#include "tst_TFLogQry.moc"
