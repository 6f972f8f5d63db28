/*
 * Drives the SMS queue panel and the main frame offscreen against a simulated phone, and also
 * checks the plain length-counter text. Rig builds the shared setup: a test home, a scaled device
 * clock and the phone, with DeviceHub pointed at that phone and a zero reopen delay, then a panel
 * over five queued rows. Tests find widgets by object name and check button states, labels,
 * signals, database counts and prompt boxes scripted through the home's prompt. The panel's view
 * loads only once the event loop runs, so each test waits for a count or a label before reading
 * it.
 */
#include "ScaledClock.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "app/BackgroundJobs.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsLength.h"
#include "telephony/SmsQueue.h"
#include "telephony/TSMSTrd.h"
#include "telephony/ui/SmsQueuePanel.h"
#include "telephony/ui/TFEditSms.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The queue half of the communication window and the message editor, offscreen.
class tst_SmsQueuePanel : public QObject
{
    Q_OBJECT
private slots:
    void lengthText_data();
    void lengthText();
    void panelShowsQueue();
    void repeatLabelClickRecounts();
    void unknownRowsSettledByOperator_data();
    void unknownRowsSettledByOperator();
    void stopButtonEndsRun();
    void exitAsksWhileSending();

private:
    // A panel over a simulated phone with five queued messages and one second between messages.
    struct Rig {
        TestHome home;
        // rig() hands this clock to DeviceHub, and the destructor clears the hub's pointer before
        // the members are destroyed.
        ScaledClock deviceClock{0.02};
        SimSmsPhone phone;
        SmsQueuePanel *panel = nullptr;
        QPushButton *start = nullptr, *stop = nullptr;
        ~Rig()
        {
            delete panel; // ends a run before the phone goes
            // The hub's phone line and clock are released here while the members still exist;
            // members are destroyed only after this body, in reverse order: phone, clock, then
            // home.
            DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
            DeviceHub::instance().setClock(nullptr);
        }
    };
    // With no parent, the panel is freed only by the Rig's destructor, so a caller that deletes it
    // early must null the pointer.
    static std::unique_ptr<Rig> rig(QWidget *parent = nullptr);
    static qint64 logCount() { return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")); }
};

std::unique_ptr<tst_SmsQueuePanel::Rig> tst_SmsQueuePanel::rig(QWidget *parent)
{
    auto r = std::make_unique<Rig>();
    DeviceHub &hub = DeviceHub::instance();
    hub.setClock(&r->deviceClock);
    hub.setReopenDelay(0);
    // The state is set before the panel is made, so the panel finds the simulated phone's path and
    // a 9600 rate.
    hub.updateState([&](CommState &s) {
        s.phonePort = r->phone.devicePath();
        s.phoneRate = 9600;
        s.smsCenter = QStringLiteral("8613800731500");
    });
    QList<SmsQueue::NewSms> rows;
    // Five rows with distinct numbers and texts, so opening the panel removes none of them as a
    // duplicate.
    for (int i = 0; i < 5; ++i)
        rows.append({QStringLiteral("第%1条").arg(i),
                     QStringLiteral("1380000000%1").arg(i),
                     {},
                     {},
                     QStringLiteral("移动"),
                     true});
    SmsQueue::enqueue(rows);
    r->panel = new SmsQueuePanel(parent);
    // The struct's one second between messages comes from this field, which keeps the runs in
    // these tests short.
    r->panel->findChild<QLineEdit *>(QStringLiteral("edtInterval"))->setText(QStringLiteral("1"));
    r->start = r->panel->findChild<QPushButton *>(QStringLiteral("BB_DealSms"));
    r->stop = r->panel->findChild<QPushButton *>(QStringLiteral("BB_StopSms"));
    // The view opens once the event loop runs.
    auto *estimate = r->panel->findChild<QLabel *>(QStringLiteral("E_Result"));
    // A timeout only warns, so rig() still returns and the calling test's own checks report the
    // failure.
    if (!QTest::qWaitFor([estimate] { return estimate->text().contains(QStringLiteral("共5条")); }, 10000))
        qWarning("the queue view did not open in time");
    return r;
}

void tst_SmsQueuePanel::lengthText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Pure ASCII counts against 160; one Chinese character puts the whole text against 70, e.g.
    // two of them plus "a" gives 3/70; empty text reads as English, 0/160.
    QTest::newRow("english") << QStringLiteral("hello") << QStringLiteral("(英文：5/160)");
    QTest::newRow("chinese") << QStringLiteral("你好a") << QStringLiteral("(中文：3/70)");
    QTest::newRow("empty") << QString() << QStringLiteral("(英文：0/160)");
}

void tst_SmsQueuePanel::lengthText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(SmsLength::counterText(text), shown);
}

void tst_SmsQueuePanel::panelShowsQueue()
{
    TestHome home;
    // Two rows repeat both number and text, a third shares the number with other text, and a
    // fourth uses another number; opening deletes one exact duplicate, leaving 3 rows, and one
    // repeated number is counted.
    SmsQueue::enqueue({{QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("b"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("c"), QStringLiteral("13011111111"), {}, {}, QStringLiteral("联通"), true}});
    SmsQueuePanel panel;
    QSignalSpy lines(&panel, &SmsQueuePanel::resultLine);
    QSignalSpy counts(&panel, &SmsQueuePanel::waitingCountChanged);
    QTRY_VERIFY(!counts.isEmpty());
    // The count signal can come later than construction, hence the QTRY wait; the last value must
    // be the 3 rows left after the duplicate was deleted.
    QCOMPARE(counts.last().at(0).toLongLong(), 3);
    QVERIFY(lines.at(0).at(0).toString().startsWith(
        QStringLiteral("手机号码和短信内容完全重复的记录：1 条，已删除，时间：")));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("lblRepeat"))->text(), QStringLiteral("手机号码重复的记录数：1"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("E_Result"))->text(),
             QStringLiteral("目前待发短信共3条，需用时约0小时0分钟27秒"));
    // A fresh home shows these pacing values in the fields.
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtTotalCount"))->text(), QStringLiteral("199"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtWaitMin"))->text(), QStringLiteral("51"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtInterval"))->text(), QStringLiteral("5"));
    QCOMPARE(SmsQueuePanel::waitingLabel(3), QStringLiteral("待发短信(3)"));
}

void tst_SmsQueuePanel::repeatLabelClickRecounts()
{
    TestHome home;
    SmsQueue::enqueue({{QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true}});
    SmsQueuePanel panel;
    auto *label = panel.findChild<QLabel *>(QStringLiteral("lblRepeat"));
    // The wait lets the view load; with a single row there are no repeated numbers.
    QTRY_COMPARE(label->text(), QStringLiteral("手机号码重复的记录数：0"));
    // Rows written behind the panel's back (another computer) show up on a click.
    Sql::run(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, MobileType, WhoSend) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("b"), QStringLiteral("13811111111"), QStringLiteral("移动"), QStringLiteral("默认")});
    // A direct insert does not refresh the label: it keeps the old count until it is clicked.
    QCOMPARE(label->text(), QStringLiteral("手机号码重复的记录数：0"));
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("手机号码重复的记录数：1"));
    // With one repeat found, the label's style sheet names red.
    QVERIFY(label->styleSheet().contains(QStringLiteral("red")));
}

void tst_SmsQueuePanel::unknownRowsSettledByOperator_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("sent");
    // Each row pairs the object name of a panel action with whether that action's verdict is
    // "sent".
    QTest::newRow("reached the phone") << QStringLiteral("actionMarkUnknownSent") << true;
    QTest::newRow("send again") << QStringLiteral("actionResendUnknown") << false;
}

// Rows a stopped sender left in doubt (claimed, never settled): the operator's choice applies to the undecided
// rows among the selected ones and to no other.
void tst_SmsQueuePanel::unknownRowsSettledByOperator()
{
    QFETCH(QString, action);
    QFETCH(bool, sent);
    TestHome home;
    // A customer with the first number lets the sent case check that LastSmsDate is stamped with
    // today's date.
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo) VALUES ('a', ?)"),
             {QStringLiteral("13811111111")});
    SmsQueue::enqueue({{QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("b"), QStringLiteral("13822222222"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("c"), QStringLiteral("13833333333"), {}, {}, QStringLiteral("移动"), true}});
    QList<qint64> ids;
    for (QSqlQuery q = Sql::exec(QStringLiteral("SELECT ReadySmsId FROM Ready_sms ORDER BY ReadySmsId")); q.next();)
        ids.append(q.value(0).toLongLong());
    QCOMPARE(ids.size(), 3);
    // The first two rows are left claimed and unsettled, as after a stopped run.
    QVERIFY(SmsQueue::claim(ids[0]));
    QVERIFY(SmsQueue::claim(ids[1]));

    SmsQueuePanel panel;
    QSignalSpy counts(&panel, &SmsQueuePanel::waitingCountChanged);
    QTRY_VERIFY(!counts.isEmpty());
    auto *view = panel.findChild<QTableView *>(QStringLiteral("DBGE_wait"));
    auto *act = panel.findChild<QAction *>(action);
    QVERIFY(view && act);
    auto *model = qobject_cast<PagedQueryModel *>(view->model());
    QVERIFY(model);
    // Finds the model row whose key matches the id and selects that whole row; an id not in the
    // loaded rows selects nothing, which the size check below catches.
    const auto select = [&](qint64 id) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->keyAt(row).toLongLong() == id)
                view->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // The first and the unclaimed third row are selected; the second stays in doubt.
    select(ids[0]);
    select(ids[2]);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
    // One Yes is planned; exactly one box must appear, and its text must count 1 row, since only
    // the first of the two selected rows is undecided.
    home.prompt().plan({Prompt::Yes});
    act->trigger();

    QCOMPARE(home.prompt().boxes().size(), 1);
    QVERIFY2(home.prompt().lastText().contains(QStringLiteral("1条")), qPrintable(home.prompt().lastText()));
    // The selected undecided row loses its claim under either verdict, while the unselected second
    // row keeps its claim.
    QCOMPARE(SmsQueue::isClaimed(ids[0]), false);
    QCOMPARE(SmsQueue::isClaimed(ids[1]), true);
    // "sent" removes the row (3 to 2 rows) and leaves only the third sendable; "resend" keeps all
    // 3 rows and makes the first sendable again, giving 2.
    QCOMPARE(SmsQueue::count(), sent ? 2 : 3);
    QCOMPARE(SmsQueue::sendableCount(), sent ? 1 : 2);
    QSqlQuery log = Sql::exec(QStringLiteral("SELECT isOk, MobileNo, SmsInfo FROM S_SmsLog"));
    if (sent) {
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toString(), QStringLiteral("是"));
        QCOMPARE(log.value(1).toString(), QStringLiteral("13811111111"));
        QCOMPARE(log.value(2).toString(), QStringLiteral("a"));
        // The day of the settle must be today by the program's clock.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo")).toString().left(10),
                 Dates::toStorage(Clock::current().today()).left(10));
    }
    QVERIFY(!log.next());
    // The count signal may arrive after the action returns, hence the QTRY wait.
    QTRY_COMPARE(counts.last().at(0).toLongLong(), sent ? 2 : 3);

    // A selection without an undecided row changes nothing.
    view->clearSelection();
    select(ids[2]);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    home.prompt().clear();
    act->trigger();
    // Only this notice appears, with no confirmation box, and the counts stay as they were after
    // the first settle.
    QCOMPARE(home.prompt().texts(), QStringList{QStringLiteral("所选短信不是“发送状态未知”的短信。")});
    QCOMPARE(SmsQueue::count(), sent ? 2 : 3);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")), sent ? 1 : 0);
}

void tst_SmsQueuePanel::stopButtonEndsRun()
{
    auto r = rig();
    QSignalSpy counts(r->panel, &SmsQueuePanel::waitingCountChanged);
    QCOMPARE(r->panel->findChild<QLabel *>(QStringLiteral("E_Result"))->text(),
             QStringLiteral("目前待发短信共5条，需用时约0小时0分钟25秒"));
    QVERIFY(r->start->isEnabled());
    QVERIFY(!r->stop->isEnabled());

    // The phone emits cmgsReceived when it gets a send command, so waiting on it puts the run in
    // the middle of a message when Stop is pressed.
    QSignalSpy cmgs(&r->phone, &SimSmsPhone::cmgsReceived);
    QTest::mouseClick(r->start, Qt::LeftButton);
    QVERIFY(r->panel->isSending());
    QVERIFY(!r->start->isEnabled());
    QVERIFY(r->stop->isEnabled());
    QVERIFY(cmgs.wait(10000));
    QTest::mouseClick(r->stop, Qt::LeftButton);
    // Pressing Stop does not end the run at once; the panel leaves the sending state only after
    // the run ends, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!r->panel->isSending(), 10000);
    QVERIFY(r->start->isEnabled());
    QVERIFY(!r->stop->isEnabled());
    QVERIFY(!TSMSTrd::anyRunning());

    // The message in hand went out and was logged; the rest stay queued and the count shows them.
    const qint64 sent = logCount();
    // One or two logged messages are accepted, and the phone must have received exactly as many as
    // were logged.
    QVERIFY2(sent >= 1 && sent <= 2, qPrintable(QString::number(sent)));
    QCOMPARE(qint64(r->phone.sent().size()), sent);
    QCOMPARE(SmsQueue::count(), 5 - sent);
    // No row is left in doubt: the message in hand was settled before the run ended.
    QCOMPARE(SmsQueue::unknownState().size(), 0);
    QCOMPARE(counts.last().at(0).toLongLong(), 5 - sent);
    // The estimate reckons five seconds a row, e.g. with one row sent, 4 rows take 20 seconds.
    QCOMPARE(r->panel->findChild<QLabel *>(QStringLiteral("E_Result"))->text(),
             QStringLiteral("目前待发短信共%1条，需用时约0小时0分钟%2秒").arg(5 - sent).arg((5 - sent) * 5));

    // A new start goes on with the remaining rows.
    QTest::mouseClick(r->start, Qt::LeftButton);
    // The second run sends the remaining rows, so the queue empties and all five rows end up in
    // the log.
    QTRY_VERIFY_WITH_TIMEOUT(!r->panel->isSending(), 20000);
    QCOMPARE(SmsQueue::count(), 0);
    QCOMPARE(logCount(), 5);
}

void tst_SmsQueuePanel::exitAsksWhileSending()
{
    auto r = rig();
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    QSignalSpy exits(&main, &TFMainFrm::exitRequested);
    QSignalSpy cmgs(&r->phone, &SimSmsPhone::cmgsReceived);
    QTest::mouseClick(r->start, Qt::LeftButton);
    QVERIFY(cmgs.wait(10000));
    // A running send counts as a background job, which is what makes exitSystem ask before
    // quitting.
    QVERIFY(BackgroundJobs::anyRunning(true));

    // "No" keeps the program and the run going.
    r->home.prompt().plan({Prompt::Yes, Prompt::No});
    main.exitSystem();
    QVERIFY(r->home.prompt().shown(QStringLiteral("系统正在处理数据，确定要退出吗？")));
    QCOMPARE(exits.size(), 0);
    QVERIFY(r->panel->isSending());

    // "Yes" stops the run, waits for its thread and lets the program end; nothing queued is lost.
    r->home.prompt().plan({Prompt::Yes, Prompt::Yes});
    main.exitSystem();
    // These checks run without waiting, so by the time exitSystem returns, the run has stopped and
    // its thread has finished.
    QCOMPARE(exits.size(), 1);
    QVERIFY(!r->panel->isSending());
    QVERIFY(!TSMSTrd::anyRunning());
    QVERIFY(r->start->isEnabled());
    // Every row is either still queued or logged, and none is left claimed.
    QCOMPARE(SmsQueue::count() + logCount(), 5);
    QVERIFY(SmsQueue::count() >= 2);
    QCOMPARE(SmsQueue::unknownState().size(), 0);

    // Once the panel is gone the exit no longer asks.
    delete r->panel;
    // The pointer is nulled so the Rig's destructor does not delete the panel a second time.
    r->panel = nullptr;
    // With the panel gone, no background job remains, so exiting no longer asks.
    QVERIFY(!BackgroundJobs::anyRunning());
}

QTEST_MAIN(tst_SmsQueuePanel)
#include "tst_SmsQueuePanel.moc"
