/*
 * Tests the notices window as the planner's alarm clock fills it. init creates a customer group
 * with three customers, the first with a birthday reminder and the third with a follow-up and a
 * notice note. It then renumbers the notice's record to the second customer's id, so the notice's
 * customer can be found only through its note. Reminders are written through ReminderSink, and the
 * planner is created but never shown, so an active planner does not hold alerts back. alert()
 * moves the clock and runs one check, returning whatever notice window the planner holds, while
 * rowOf and selectRows find and select rows by the hidden kind column. The tests cover order, due
 * texts, clearing, snoozing, SMS staging, opening records through WindowRegistry, and what holds
 * notices back.
 */
#include "ManualClock.h"
#include "OnDialog.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/NoticeSuppressor.h"
#include "customers/CustomerRepository.h"
#include "customers/FollowUps.h"
#include "customers/RecipientStaging.h"
#include "customers/ReminderSink.h"
#include "data/Sql.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"
#include "planner/ui/PlannerEventDialog.h"
#include "planner/ui/TFMySch.h"
#include "planner/ui/TFNoticeWin.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// A Friday: 张三's birthday, ten minutes before the notice of 王五.
const QDateTime Morning(QDate(2024, 3, 8), QTime(9, 50));
// The subject expected for the birthday row.
const QString Birthday = QStringLiteral("张三:生日快乐[公历1980-3-8]");

// Every save marks the mobile number as changed. Only the birthday customer also flags its
// birthday reminder, which is what creates its reminder event.
qint64 addCustomer(qint64 node, const QString &name, const QString &mobile, const QVariantMap &more = {},
                   bool birthday = false)
{
    CustomerRepository::SaveRequest r;
    r.changes = {{"nodeId", node}, {"CustomName", name}, {"mobileNo", mobile}};
    r.changes.insert(more);
    r.mobileChanged = true;
    r.birthdayReminderChanged = birthday;
    return CustomerRepository::save(r).customId;
}

// Each reminder lasts 30 minutes (1800 s) and goes through the current sink, as reminders written
// elsewhere in the program do. The tests use kind "1" for follow-ups, "2" for birthdays and "4"
// for notices.
void writeReminder(const QString &kind, qint64 key, const QString &title, const QDateTime &start)
{
    ReminderEvent r;
    r.kind = kind;
    r.key = key;
    r.title = title;
    r.start = start;
    r.end = start.addSecs(1800);
    ReminderSink::current().DoMyEvent(r);
}

// Ordering by number keeps the comparisons independent of insertion order. The owner condition
// limits the rows to this user's staging.
QStringList stagedNumbers()
{
    QStringList out;
    QSqlQuery q = Sql::exec("SELECT MobileNo FROM Temp_Ready_sms WHERE " + RecipientStaging::ownerCondition() +
                                " ORDER BY MobileNo",
                            {RecipientStaging::owner()});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 eventOf(const QString &kind)
{
    // The kind is stored in the event's UserField0.
    return Sql::scalar("SELECT RecordID FROM Events WHERE UserField0 = ?", {kind}).toLongLong();
}

} // namespace

// The notices window as reminders reach it: the alarm clock of the planner window finds them due at the test's
// time, the window lists them, and its commands clear, snooze, open and send from there.
class tst_TFNoticeWin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void birthdayFromAlarmToClearing();
    void smsStagesTheCustomersOfTheChosenRows();
    void smsWaitsForTheGroupSendWindow();
    void handleOpensTheRecordBehindTheRow_data();
    void handleOpensTheRecordBehindTheRow();
    void openItemEditsTheEvent();
    void heldBack_data();
    void heldBack();
    void rewritingRemindersEmptiesTheList();
    void clearAllAsksAndClosesTheWindow();

private:
    TFNoticeWin *alert(const QDateTime &now);
    int rowOf(const QString &kind) const;
    void selectRows(const QList<int> &rows);

    TestHome *m_home = nullptr;
    ManualClock *m_clock = nullptr;
    ScopedClock *m_scoped = nullptr;
    TFMySch *m_planner = nullptr;
    // Windows built by registry factories are kept here so cleanup can delete them.
    QList<QWidget *> m_opened;
    qint64 m_zhang = 0;
    qint64 m_li = 0;
    qint64 m_wang = 0;
    qint64 m_followUp = 0;
    // Holds the second customer's id after the renumbering in init.
    qint64 m_notice = 0;
};

void tst_TFNoticeWin::init()
{
    m_home = new TestHome;
    m_clock = new ManualClock(Morning);
    m_scoped = new ScopedClock(*m_clock);
    // The session user must be set before the saves below.
    Session::setUser(1, QStringLiteral("甲"));
    // The customer group that all three customers are saved under.
    const qint64 node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('老客户')"));
    m_zhang = addCustomer(node, QStringLiteral("张三"), QStringLiteral("13800000001"),
                          {{"CustomBirth", QDate(1980, 3, 8)}, {"userDefField5", QStringLiteral("公历提醒")}}, true);
    m_li = addCustomer(node, QStringLiteral("李四"), QStringLiteral("13800000002"));
    m_wang = addCustomer(node, QStringLiteral("王五"), QStringLiteral("13800000003"));
    FollowUps::Note n;
    n.customId = m_wang;
    n.recTime = Morning;
    n.subject = QStringLiteral("报价");
    m_followUp = FollowUps::save(n);
    // The same note is reused, so the notice shares the third customer and record time. It becomes
    // a notice due at 10:00, ten minutes after Morning.
    n.kind = FollowUps::Kind::Notice;
    n.subject = QStringLiteral("合同续签");
    n.nextTime = QDateTime(Morning.date(), QTime(10, 0));
    n.whoDo = QStringLiteral("只提醒一次");
    const qint64 notice = FollowUps::save(n);
    // The notice's record number is 李四's customer number: only its record tells whose it is.
    Sql::run("UPDATE S_CustomHistory SET CHistoryId = ? WHERE CHistoryId = ?", {m_li, notice});
    Sql::run("UPDATE Events SET UserField1 = ? WHERE UserField0 = '4' AND UserField1 = ?",
             {QString::number(m_li), QString::number(notice)});
    m_notice = m_li;
    // The reminder is rewritten with the new key, 10 minutes after Morning.
    writeReminder("4", m_notice, QStringLiteral("王五：合同续签"), QDateTime(Morning.date(), QTime(10, 0)));
    // Never shown, so only hold, suppressor or log-in conditions keep alerts back.
    m_planner = new TFMySch; // not shown: the user works elsewhere
}

void tst_TFNoticeWin::cleanup()
{
    // The planner goes before the registry and session are cleared. The registry clear drops every
    // factory and opener a test added.
    delete m_planner;
    m_planner = nullptr;
    qDeleteAll(m_opened);
    m_opened.clear();
    WindowRegistry::clear();
    Session::clear();
    delete m_scoped;
    delete m_clock;
    delete m_home;
}

TFNoticeWin *tst_TFNoticeWin::alert(const QDateTime &now)
{
    m_clock->setNow(now);
    m_planner->alarmClock()->check();
    // Null when nothing was shown: nothing due, or the alert was held back.
    return m_planner->noticeWindow();
}

int tst_TFNoticeWin::rowOf(const QString &kind) const
{
    const QTableWidget *grid = m_planner->noticeWindow()->grid();
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, TFNoticeWin::ColKind)->text() == kind)
            return r;
    // −1 when no row carries that kind.
    return -1;
}

void tst_TFNoticeWin::selectRows(const QList<int> &rows)
{
    QTableWidget *grid = m_planner->noticeWindow()->grid();
    grid->clearSelection();
    for (int r : rows)
        grid->selectionModel()->select(grid->model()->index(r, TFNoticeWin::ColSubject),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row becomes the first one given, with NoUpdate leaving the selection as just
    // built.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(rows.first(), TFNoticeWin::ColSubject),
                                            QItemSelectionModel::NoUpdate);
}

void tst_TFNoticeWin::birthdayFromAlarmToClearing()
{
    const qint64 birthday = eventOf("2");
    const qint64 notice = eventOf("4");
    // A birthday event starts one second after midnight on the day.
    QCOMPARE(EventStore::find(birthday)->start, QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1)));

    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 10000);
    QCOMPARE(w->windowTitle(), QStringLiteral("2个提醒"));
    QTableWidget *grid = w->grid();
    QCOMPARE(grid->rowCount(), 2);
    for (int c : {TFNoticeWin::ColId, TFNoticeWin::ColKind, TFNoticeWin::ColKey, TFNoticeWin::ColStart})
        QVERIFY(grid->isColumnHidden(c));
    QCOMPARE(grid->horizontalHeaderItem(TFNoticeWin::ColSubject)->text(), QStringLiteral("主题"));
    QCOMPARE(grid->horizontalHeaderItem(TFNoticeWin::ColDue)->text(), QStringLiteral("到期时间"));
    // In the order the alarms went off: the birthday's at 23:45 the evening before.
    QCOMPARE(grid->item(0, TFNoticeWin::ColSubject)->text(), Birthday);
    QCOMPARE(grid->item(0, TFNoticeWin::ColDue)->text(), QStringLiteral("[今日寿星]"));
    // The hidden key column holds the birthday customer's id.
    QCOMPARE(grid->item(0, TFNoticeWin::ColKey)->text(), QString::number(m_zhang));
    QCOMPARE(grid->item(1, TFNoticeWin::ColSubject)->text(), QStringLiteral("王五：合同续签"));
    // 10:00 − 09:50 leaves 10 minutes.
    QCOMPARE(grid->item(1, TFNoticeWin::ColDue)->text(), QStringLiteral("距现在还有 10 分钟"));
    // With no choice made, the first row is selected.
    QCOMPARE(w->selectedIds(), QList<qint64>{birthday});
    QCOMPARE(w->subjectLabel()->text(), Birthday);
    QCOMPARE(w->startLabel()->text(), QStringLiteral("开始时间: 2024-3-8 0:00:01 星期五"));
    QVERIFY(w->button("BB_handle")->isEnabled());
    QVERIFY(!w->button("BB_open")->isEnabled()); // a birthday is changed with its customer
    QCOMPARE(w->pauseBox()->currentText(), QStringLiteral("15 分钟"));

    // A minute later both are due again: listed once each, the times moved on, the user's row kept.
    selectRows({1});
    QVERIFY(w->button("BB_open")->isEnabled());
    // At 09:51 the same window is reused: no new rows, the minutes updated to 9, and row 1 still
    // selected.
    QCOMPARE(alert(Morning.addSecs(60)), w);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(1, TFNoticeWin::ColDue)->text(), QStringLiteral("距现在还有 9 分钟"));
    QCOMPARE(w->selectedIds(), QList<qint64>{notice});

    // Cleared, the birthday moves a year on and stays armed; the notice stays listed.
    selectRows({0});
    // Clearing a birthday moves it to the same time next year and keeps it armed, unlike other
    // events, which are disarmed.
    w->button("BB_clear")->click();
    const PlannerEvent moved = *EventStore::find(birthday);
    QCOMPARE(moved.start, QDateTime(QDate(2025, 3, 8), QTime(0, 0, 1)));
    QVERIFY(moved.alarmSet);
    QCOMPARE(w->windowTitle(), QStringLiteral("1个提醒"));
    QCOMPARE(m_planner->notices().ids(), QList<qint64>{notice});
    // At 09:52 only the notice is listed.
    QCOMPARE(alert(Morning.addSecs(120)), w);
    QCOMPARE(grid->rowCount(), 1);

    // Put off for a week: gone and hidden until the week is over.
    w->pauseBox()->setCurrentIndex(w->pauseBox()->findText(QStringLiteral("1 周")));
    w->button("BB_snooze")->click();
    QVERIFY(!w->isVisible());
    QVERIFY(m_planner->notices().isEmpty());
    // A week from 09:52 on 8 March is 09:52 on 15 March.
    const QDateTime back = Morning.addSecs(120).addDays(7);
    QCOMPARE(EventStore::find(notice)->snoozeTime, back);
    // One minute short of the snooze end, the window stays hidden.
    QCOMPARE(alert(back.addSecs(-60)), w);
    QVERIFY(!w->isVisible());
    QCOMPARE(alert(back), w);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 10000);
    QCOMPARE(w->grid()->item(0, TFNoticeWin::ColSubject)->text(), QStringLiteral("王五：合同续签"));
    // From 10:00 on 8 March to 09:52 on 15 March is 6 days 23:52, counted as 6 whole days.
    QCOMPARE(w->grid()->item(0, TFNoticeWin::ColDue)->text(), QStringLiteral("已过期 6 天")); // 6 days 23:52 ago
    QVERIFY(m_home->prompt().texts().isEmpty());
}

void tst_TFNoticeWin::smsStagesTheCustomersOfTheChosenRows()
{
    int groupSends = 0;
    // The factory counts the opens and keeps its widget for cleanup.
    WindowRegistry::add("TFGroupSend", [this, &groupSends](QWidget *, const QVariantMap &) {
        ++groupSends;
        auto *g = new QWidget;
        g->setObjectName("TFGroupSend");
        m_opened.append(g);
        return g;
    });
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    QCOMPARE(w->grid()->rowCount(), 2);
    selectRows({0, 1});
    // The action is enabled only because a TFGroupSend factory is registered.
    QVERIFY(w->smsAction()->isEnabled());
    QCOMPARE(w->smsAction()->text(), QStringLiteral("发短信(&S)"));
    w->smsAction()->trigger();
    QCOMPARE(groupSends, 1);
    // 张三 of the birthday and 王五 of the notice; not 李四, whose number the notice's record number is.
    QCOMPARE(stagedNumbers(), (QStringList{"13800000001", "13800000003"}));

    // The group-send window opened: the notices step aside, minimised, the birthday naming its date.
    QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized(), 10000);
    QCOMPARE(w->grid()->rowCount(), 2);
    // From 00:00:01 to 09:50 is 9 h 49 min, shown as 9 hours, with the birthday date added once
    // group sending starts.
    QCOMPARE(w->grid()->item(0, TFNoticeWin::ColDue)->text(), QStringLiteral("已过期 9 小时(生日提醒：3月8日)"));
    QVERIFY(m_home->prompt().texts().isEmpty());
}

void tst_TFNoticeWin::smsWaitsForTheGroupSendWindow()
{
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    selectRows({0});
    // With no TFGroupSend registered, the action is disabled and triggering it stages nothing.
    QVERIFY(!w->smsAction()->isEnabled());
    QCOMPARE(w->smsAction()->toolTip(), QStringLiteral("尚未开放"));
    w->smsAction()->trigger();
    QVERIFY(stagedNumbers().isEmpty());
}

void tst_TFNoticeWin::handleOpensTheRecordBehindTheRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("commList"); // the contact-record list is there
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("window");
    // The value that stands for no page argument in the opener's arguments.
    QTest::addColumn<int>("page"); // -1: none asked for
    QTest::newRow("birthday") << "2" << false << false << "TFEditPerson" << -1;
    QTest::newRow("birthday by double-click") << "2" << false << true << "TFEditPerson" << -1;
    QTest::newRow("notice") << "4" << false << false << "TFEditPerson" << 1;
    QTest::newRow("follow-up") << "1" << false << true << "TFCustomHistory" << -1;
    QTest::newRow("follow-up with contact records") << "1" << true << false << "TFCommList" << -1;
}

void tst_TFNoticeWin::handleOpensTheRecordBehindTheRow()
{
    QFETCH(QString, kind);
    QFETCH(bool, commList);
    QFETCH(bool, doubleClick);
    QFETCH(QString, window);
    QFETCH(int, page);
    // A third reminder, a follow-up due at 09:40, so every kind has a row.
    writeReminder("1", m_followUp, QStringLiteral("王五：提醒您联系"), QDateTime(Morning.date(), QTime(9, 40)));
    if (commList)
        WindowRegistry::add("TFCommList", [](QWidget *, const QVariantMap &) { return new QWidget; });
    QStringList names;
    QVariantMap opened;
    // The opener records the name and arguments of each window opened and returns Rejected, so no
    // real window runs.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        names << name;
        opened = args;
        return int(QDialog::Rejected);
    });
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    QCOMPARE(w->grid()->rowCount(), 3);
    const int row = rowOf(kind);
    QVERIFY(row >= 0);
    selectRows({row});
    if (doubleClick) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTableWidget *grid = w->grid();
        const QRect cell = grid->visualItemRect(grid->item(row, TFNoticeWin::ColSubject));
        // The view takes a double-click only on the cell the button went down on.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        w->button("BB_handle")->click();
    }
    QCOMPARE(names, QStringList{window});
    // A notice leads to the third customer through its note, even though its key is the second
    // customer's id.
    const qint64 customer = kind == "2" ? m_zhang : m_wang;
    QCOMPARE(opened.value("customId").toLongLong(), customer);
    // Only the notice asks for a page (1). The others leave page out, which reads as −1.
    QCOMPARE(opened.value("page", -1).toInt(), page);
    if (window == "TFEditPerson")
        QCOMPARE(opened.value("title").toString(), QStringLiteral("客户信息编辑"));
}

void tst_TFNoticeWin::openItemEditsTheEvent()
{
    const qint64 notice = eventOf("4");
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    selectRows({rowOf("4")});
    bool seen = false;
    onDialog<PlannerEventDialog>([&](PlannerEventDialog &d) {
        seen = true;
        QCOMPARE(d.descriptionEdit()->text(), QStringLiteral("王五：合同续签"));
        d.descriptionEdit()->setText(QStringLiteral("王五：合同续签（带章）"));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BB_ok")), Qt::LeftButton);
    });
    // Open edits the row's event itself, here the notice.
    w->button("BB_open")->click();
    QVERIFY(seen);
    QCOMPARE(EventStore::find(notice)->description, QStringLiteral("王五：合同续签（带章）"));
    // After the save, the row's subject is refreshed from the edited event.
    QCOMPARE(w->grid()->item(rowOf("4"), TFNoticeWin::ColSubject)->text(), QStringLiteral("王五：合同续签（带章）"));
}

void tst_TFNoticeWin::heldBack_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("log-in window") << "login";
    QTest::newRow("suppressed") << "suppressor";
    QTest::newRow("message box") << "hold";
    QTest::newRow("planner in front") << "planner";
}

void tst_TFNoticeWin::heldBack()
{
    QFETCH(QString, by);
    // The smart pointers free whichever blocker was made once the test ends.
    std::unique_ptr<QDialog> login;
    std::unique_ptr<NoticeSuppressor> suppressor;
    if (by == "login") {
        login.reset(new QDialog);
        login->setWindowTitle(QStringLiteral("系统登录"));
        login->show();
    } else if (by == "suppressor") {
        suppressor.reset(new NoticeSuppressor);
    } else if (by == "hold") {
        ReminderHold::acquire();
    } else {
        m_planner->show();
        m_planner->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_planner));
    }
    // Every blocker makes the due check show no window and keep the list empty.
    QVERIFY(!alert(Morning));
    QVERIFY(m_planner->notices().isEmpty());

    // Gone, the next minute's check shows what is due. The log-in dialog lives on hidden for the whole run.
    if (login)
        login->hide();
    // Resetting destroys the suppressor; when none was made, this does nothing.
    suppressor.reset();
    if (by == "hold")
        ReminderHold::release();
    // The planner must also stop being the active window, not just be hidden.
    if (by == "planner") {
        m_planner->hide();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != m_planner, 10000);
    }
    TFNoticeWin *w = alert(Morning.addSecs(60));
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 10000);
    // Both due items come back together at the next minute's check.
    QCOMPARE(w->grid()->rowCount(), 2);
}

void tst_TFNoticeWin::rewritingRemindersEmptiesTheList()
{
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    QCOMPARE(m_planner->notices().size(), 2);
    // Another customer's service end is saved: reminders are rewritten.
    CustomerRepository::SaveRequest r;
    r.customId = m_li;
    r.changes = {{"endDate", QDate(2024, 12, 31)}};
    r.expiryChanged = true;
    // Saving the second customer's end date with expiryChanged rewrites reminders. The planner's
    // list is emptied and the window hidden at once, inside the save.
    CustomerRepository::save(r);
    QVERIFY(m_planner->notices().isEmpty());
    QVERIFY(!w->isVisible());
    QCOMPARE(w->grid()->rowCount(), 0);
    // What is still due comes back at the next check.
    QCOMPARE(alert(Morning.addSecs(60)), w);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 10000);
    QCOMPARE(w->grid()->rowCount(), 2);

    // Closed, the window is gone but the list stays with the planner; the next alert builds a new one.
    QPointer<TFNoticeWin> closed(w);
    w->close();
    // The closed window is deleted, and the planner drops its pointer to it.
    QTRY_VERIFY_WITH_TIMEOUT(closed.isNull(), 10000);
    QVERIFY(!m_planner->noticeWindow());
    // The list is kept by the planner, not the window, so it survives the close.
    QCOMPARE(m_planner->notices().size(), 2);
    // The next alert builds a fresh window holding the same two rows.
    TFNoticeWin *again = alert(Morning.addSecs(120));
    QVERIFY(again);
    QCOMPARE(again->grid()->rowCount(), 2);
}

void tst_TFNoticeWin::clearAllAsksAndClosesTheWindow()
{
    TFNoticeWin *w = alert(Morning);
    QVERIFY(w);
    QPointer<TFNoticeWin> alive(w);
    // The first answer is No: the rows stay and the notice stays armed.
    m_home->prompt().plan({Prompt::No});
    w->button("BB_clearAll")->click();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("确定要清除所有提醒吗？"));
    QCOMPARE(w->grid()->rowCount(), 2);
    QVERIFY(EventStore::find(eventOf("4"))->alarmSet);

    // The answer Yes clears everything: the notice is disarmed and the birthday moves to 2025. The
    // window closes and is deleted, and nothing is due a minute later.
    m_home->prompt().plan({Prompt::Yes});
    w->button("BB_clearAll")->click();
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    QVERIFY(m_planner->notices().isEmpty());
    QVERIFY(!EventStore::find(eventOf("4"))->alarmSet);
    QCOMPARE(EventStore::find(eventOf("2"))->start.date(), QDate(2025, 3, 8));
    QVERIFY(EventStore::dueAt(Morning.addSecs(60)).isEmpty());
}

QTEST_MAIN(tst_TFNoticeWin)
#include "tst_TFNoticeWin.moc"
