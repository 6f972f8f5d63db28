/*
 * Drives the planner window through mouse, keyboard and its own buttons over the database that
 * TestHome provides, with a ManualClock installed through ScopedClock so that "now" is whatever
 * each test sets. Each test opens one window with openWindow and acts on its time view, month view
 * or navigation controls. It then checks the result both in the window and directly in EventStore.
 * Alarms are found by moving the clock and calling alarmClock()->check() by hand rather than
 * waiting on a timer. init builds the home, the clock and the scoped clock in that order, and
 * cleanup deletes the window first and the rest in reverse.
 */
#include "ManualClock.h"
#include "OnDialog.h"
#include "TestHome.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"
#include "planner/ui/PlannerEventDialog.h"
#include "planner/ui/PlannerMonthView.h"
#include "planner/ui/PlannerTimeView.h"
#include "planner/ui/TFMySch.h"
#include "planner/ui/TFNoticeWin.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {
// A Wednesday morning.
const QDateTime Morning(QDate(2024, 3, 6), QTime(8, 0));

// Every test date lies in March 2024, so at(7, 10) is Thursday 7 March at 10:00 and at(8, 13, 40)
// is Friday 8 March at 13:40.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// Writes the event straight into EventStore and returns its id, without the window. A nonzero
// repeat code also gets a range end of 31 December 2024, so a series covers every week the tests
// look at.
qint64 addEvent(const QString &description, const QDateTime &start, const QDateTime &end, int repeat = 0)
{
    PlannerEvent e;
    e.description = description;
    e.start = start;
    e.end = end;
    e.repeatCode = repeat;
    if (repeat)
        e.repeatRangeEnd = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59));
    return EventStore::add(e);
}

// Clicking the button found by its object name runs the dialog's own checks, just as a user's
// click would.
void clickOk(PlannerEventDialog &d)
{
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BB_ok")), Qt::LeftButton);
}
} // namespace

// The planner window as its user works it: over a real database, with the time where the test puts it.
class tst_TFMySch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createMoveAndAlarm();
    void endNotAfterStartIsRefused_data();
    void endNotAfterStartIsRefused();
    void movingARepeatingEventMovesTheSeries();
    void deleteAsks_data();
    void deleteAsks();
    void monthViewEditsOnDoubleClick();
    void monthViewReadsMoreWhenItGrows();
    void viewsAndCalendarFollowEachOther();
    void alarmWaitsForAMessageBox();
    void showingRereadsTheStore();

private:
    // Only one window per test: it is kept in m_window so that cleanup can delete it.
    TFMySch *openWindow();

    TestHome *m_home = nullptr;
    ManualClock *m_clock = nullptr;
    // While this object lives, the manual clock is the time source.
    ScopedClock *m_scoped = nullptr;
    TFMySch *m_window = nullptr;
};

void tst_TFMySch::init()
{
    m_home = new TestHome;
    // The clock must exist before the ScopedClock that takes a reference to it.
    m_clock = new ManualClock(Morning);
    m_scoped = new ScopedClock(*m_clock);
}

void tst_TFMySch::cleanup()
{
    // The window goes first, while the clock and home it may still use are alive.
    delete m_window;
    m_window = nullptr;
    delete m_scoped;
    delete m_clock;
    delete m_home;
}

TFMySch *tst_TFMySch::openWindow()
{
    m_window = new TFMySch;
    m_window->resize(1100, 760);
    m_window->show();
    return m_window;
}

void tst_TFMySch::createMoveAndAlarm()
{
    TFMySch *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("日历"));
    QCOMPARE(w->mode(), TFMySch::Mode::Day); // it starts on today
    QCOMPARE(w->timeView()->days(), QList<QDate>{Morning.date()});
    w->btnWeek->click();
    PlannerTimeView *view = w->timeView();
    // 6 March 2024 is a Wednesday, so the week shown runs from Monday 4 to Sunday 10 March.
    QCOMPARE(view->days().first(), QDate(2024, 3, 4)); // Monday first
    QCOMPARE(view->days().size(), 7);

    // Double-click the Thursday 10:00 slot and fill in the dialog.
    const QPoint slot = view->pointAt(at(7, 10)) + QPoint(0, 4);
    // The point sits 4 pixels below the 10:00 line, inside the slot that starts there. It must
    // fall within the viewport or the double-click lands nowhere.
    QVERIFY(view->viewport()->rect().contains(slot));
    bool dialogSeen = false;
    // The handler has to be set before the double-click, because the dialog opens inside that call
    // and the checks run right after it returns.
    onDialog<PlannerEventDialog>([&](PlannerEventDialog &d) {
        dialogSeen = true;
        QCOMPARE(d.startEdit()->dateTime(), at(7, 10));
        // A new event from a slot gets 30 minutes by default: 10:00 to 10:30.
        QCOMPARE(d.endEdit()->dateTime(), at(7, 10, 30));
        d.descriptionEdit()->setText(QStringLiteral("拜访王老板"));
        d.categoryBox()->setCurrentIndex(3);
        d.alarmBox()->setChecked(true);
        d.advanceEdit()->setValue(20);
        // Together with the value 20, this arms the alarm 20 minutes before the start.
        d.advanceUnitBox()->setCurrentIndex(PlannerEvent::Minutes);
        clickOk(d);
    });
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, slot);
    QVERIFY(dialogSeen);
    // The store is asked for the whole shown week, 4 to 11 March, so any stray second event would
    // also be counted.
    QList<PlannerOccurrence> stored = EventStore::occurrences(at(4, 0), at(11, 0));
    QCOMPARE(stored.size(), 1);
    const qint64 id = stored.first().event.id;
    QCOMPARE(stored.first().event.description, QStringLiteral("拜访王老板"));
    QCOMPARE(stored.first().event.category, 3);
    QCOMPARE(stored.first().start, at(7, 10));
    QCOMPARE(stored.first().end, at(7, 10, 30));
    QCOMPARE(view->occurrences().size(), 1);

    // Drag it to Friday 14:00.
    const QRect item = view->occurrenceRect(0);
    QVERIFY(!item.isEmpty());
    // The grab point is 4 pixels below the top of the item at its middle, away from the bottom
    // edge, which resizes instead of moving.
    const QPoint grab = item.topLeft() + QPoint(item.width() / 2, 4);
    // The drop offset is the screen distance from Thursday 10:00 to Friday 14:00, moving the item
    // one column across and four hours down.
    const QPoint drop = grab + (view->pointAt(at(8, 14)) - view->pointAt(at(7, 10)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, grab);
    // A short first move starts the drag before the long move to the target.
    QTest::mouseMove(view->viewport(), grab + QPoint(10, 10));
    QTest::mouseMove(view->viewport(), drop);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, drop);
    // QTRY waits in case the store is written after the release is processed. The 30-minute length
    // must survive the move.
    QTRY_COMPARE_WITH_TIMEOUT(EventStore::find(id)->start, at(8, 14), 10000);
    QCOMPARE(EventStore::find(id)->end, at(8, 14, 30));
    QCOMPARE(view->occurrences().first().start, at(8, 14));

    // Pull its bottom edge down to 15:30.
    const QRect moved = view->occurrenceRect(0);
    // One pixel inside the bottom edge, where a press resizes the item instead of moving it.
    const QPoint edge(moved.center().x(), moved.bottom() - 1);
    const QPoint to = view->pointAt(at(8, 15, 30));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(view->viewport(), edge + QPoint(0, 10));
    // Only y changes, so the start stays at 14:00 and only the end moves to 15:30.
    QTest::mouseMove(view->viewport(), QPoint(edge.x(), to.y()));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(edge.x(), to.y()));
    QTRY_COMPARE_WITH_TIMEOUT(EventStore::find(id)->end, at(8, 15, 30), 10000);
    QCOMPARE(EventStore::find(id)->start, at(8, 14));

    // The alarm: 20 minutes ahead of Friday 14:00. Not while the user works in the planner.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // 13:40 is exactly 20 minutes before 14:00 and so due, but the active planner window holds the
    // notice back.
    m_clock->setNow(at(8, 13, 40));
    w->alarmClock()->check();
    QVERIFY(!w->noticeWindow());
    w->hide();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != w, 10000);
    // Once the window is hidden, one minute before the alarm time (13:39) must still show nothing.
    m_clock->setNow(at(8, 13, 39));
    w->alarmClock()->check();
    QVERIFY(!w->noticeWindow());
    m_clock->setNow(at(8, 13, 40));
    w->alarmClock()->check();
    TFNoticeWin *alarms = w->noticeWindow();
    QVERIFY(alarms);
    QTRY_VERIFY_WITH_TIMEOUT(alarms->isVisible(), 10000);
    QCOMPARE(w->notices().ids(), QList<qint64>{id});
    QCOMPARE(alarms->grid()->item(0, TFNoticeWin::ColSubject)->text(), QStringLiteral("拜访王老板"));
    // The due text counts the minutes to the start: 14:00 − 13:40 = 20.
    QCOMPARE(alarms->grid()->item(0, TFNoticeWin::ColDue)->text(), QStringLiteral("距现在还有 20 分钟"));
    QCOMPARE(alarms->startLabel()->text(), QStringLiteral("开始时间: 2024-3-8 14:00:00 星期五"));
    // Listed once, however many checks find it due.
    m_clock->setNow(at(8, 13, 41));
    w->alarmClock()->check();
    QCOMPARE(alarms->grid()->rowCount(), 1);
    QCOMPARE(alarms->grid()->item(0, TFNoticeWin::ColDue)->text(), QStringLiteral("距现在还有 19 分钟"));

    // Put off for five minutes: gone from the list, back when they are over.
    alarms->pauseBox()->setCurrentIndex(alarms->pauseBox()->findText(QStringLiteral("5 分钟")));
    alarms->button(QStringLiteral("BB_snooze"))->click();
    QVERIFY(w->notices().isEmpty());
    QVERIFY(!alarms->isVisible());
    QCOMPARE(EventStore::find(id)->snoozeTime, at(8, 13, 46));
    m_clock->setNow(at(8, 13, 45));
    w->alarmClock()->check();
    QVERIFY(w->notices().isEmpty());
    m_clock->setNow(at(8, 13, 46));
    w->alarmClock()->check();
    QCOMPARE(w->notices().ids(), QList<qint64>{id});
    QTRY_VERIFY_WITH_TIMEOUT(alarms->isVisible(), 10000);

    // Cleared: disarmed, the window closes, and no check brings it back.
    QPointer<TFNoticeWin> open(alarms);
    alarms->button(QStringLiteral("BB_clear"))->click();
    QVERIFY(w->notices().isEmpty());
    QVERIFY(!EventStore::find(id)->alarmSet);
    QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), 10000);
    // At 14:05 the event has started and is disarmed, so no check may list it again.
    m_clock->setNow(at(8, 14, 5));
    w->alarmClock()->check();
    QVERIFY(w->notices().isEmpty());
    QVERIFY(!w->noticeWindow());
    // The whole flow must pass without a single prompt.
    QVERIFY(m_home->prompt().texts().isEmpty());
}

void tst_TFMySch::endNotAfterStartIsRefused_data()
{
    // An end of start + minutes: −30 gives 09:30 and 0 gives 10:00, both against a 10:00 start.
    QTest::addColumn<int>("minutes"); // end less start
    QTest::newRow("end before start") << -30;
    QTest::newRow("end at start") << 0;
}

void tst_TFMySch::endNotAfterStartIsRefused()
{
    QFETCH(int, minutes);
    PlannerEvent e;
    e.start = at(7, 10);
    e.end = at(7, 11);
    // The dialog opens on an unsaved 10:00–11:00 event. Only its own OK writes to the store.
    PlannerEventDialog d(e);
    d.show();
    d.descriptionEdit()->setText(QStringLiteral("开会"));
    d.endEdit()->setDateTime(at(7, 10).addSecs(minutes * 60));
    clickOk(d);
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("结束时间必须晚于开始时间。"));
    // The refusal keeps the dialog open and unaccepted, and the store stays empty.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    QVERIFY(EventStore::occurrences(at(1, 0), at(31, 0)).isEmpty());

    // Put right, it saves.
    d.endEdit()->setDateTime(at(7, 10, 30));
    // With the end at 10:30 the same dialog accepts and saves exactly one event.
    clickOk(d);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(EventStore::occurrences(at(1, 0), at(31, 0)).size(), 1);
}

void tst_TFMySch::movingARepeatingEventMovesTheSeries()
{
    // Daily at 09:00 from Monday; dragging Wednesday's showing to 11:00 moves every day to 11:00.
    const qint64 id = addEvent(QStringLiteral("晨会"), at(4, 9), at(4, 9, 30), PlannerEvent::Daily);
    TFMySch *w = openWindow();
    w->btnWeek->click();
    PlannerTimeView *view = w->timeView();
    // A daily series starting Monday 4 March fills all seven days of the week.
    QCOMPARE(view->occurrences().size(), 7);
    int wednesday = -1;
    for (int i = 0; i < view->occurrences().size(); ++i)
        if (view->occurrences()[i].start == at(6, 9))
            wednesday = i;
    QVERIFY(wednesday >= 0);
    const QRect item = view->occurrenceRect(wednesday);
    const QPoint grab = item.topLeft() + QPoint(item.width() / 2, 4);
    // The item is dragged two hours down within Wednesday's column.
    const QPoint drop = grab + (view->pointAt(at(6, 11)) - view->pointAt(at(6, 9)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(view->viewport(), grab + QPoint(0, 12));
    QTest::mouseMove(view->viewport(), drop);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, drop);
    // The shift is applied to the series' own start on 4 March, not to the date dragged, and the
    // repeat code survives.
    QTRY_COMPARE_WITH_TIMEOUT(EventStore::find(id)->start, at(4, 11), 10000);
    QCOMPARE(EventStore::find(id)->end, at(4, 11, 30));
    QCOMPARE(EventStore::find(id)->repeatCode, int(PlannerEvent::Daily));
    for (const PlannerOccurrence &o : view->occurrences())
        QCOMPARE(o.start.time(), QTime(11, 0));
}

void tst_TFMySch::deleteAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("weekView"); // the Delete key in the week view, else in the month view
    QTest::newRow("no keeps it") << false << true;
    QTest::newRow("yes deletes it") << true << true;
    QTest::newRow("yes in the month view") << true << false;
}

void tst_TFMySch::deleteAsks()
{
    QFETCH(bool, yes);
    QFETCH(bool, weekView);
    const qint64 id = addEvent(QStringLiteral("交货"), at(6, 10), at(6, 11));
    const qint64 other = addEvent(QStringLiteral("对账"), at(6, 14), at(6, 15));
    TFMySch *w = openWindow();
    // The planned answer is consumed by the one confirmation the Delete key raises.
    m_home->prompt().plan({yes ? Prompt::Yes : Prompt::No});
    const QDate day(2024, 3, 6);
    if (weekView) {
        w->btnWeek->click();
        PlannerTimeView *view = w->timeView();
        int index = -1;
        for (int i = 0; i < view->occurrences().size(); ++i)
            if (view->occurrences()[i].event.id == id)
                index = i;
        QVERIFY(index >= 0);
        // The click selects the item, and selectedIndex must report it before Delete acts.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->occurrenceRect(index).center());
        QCOMPARE(view->selectedIndex(), index);
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(view->occurrences().size(), yes ? 1 : 2);
    } else {
        w->btnMonth->click();
        PlannerMonthView *month = w->monthView();
        // The month grid's day list gives the cell index for 6 March.
        const int cell = int(month->days().indexOf(day));
        QVERIFY(cell >= 0);
        QCOMPARE(month->cells()[cell].shown.size(), 2);
        QTest::mouseClick(month, Qt::LeftButton, {}, month->lineRect(cell, 0).center());
        QTest::keyClick(month, Qt::Key_Delete);
        QCOMPARE(month->cells()[cell].shown.size(), yes ? 1 : 2);
    }
    // Exactly one question per deletion, whatever the answer.
    QCOMPARE(m_home->prompt().count(QStringLiteral("确定删除日程“交货”吗？")), 1);
    QCOMPARE(EventStore::find(id).has_value(), !yes);
    // The other event on the same day must never be touched.
    QVERIFY(EventStore::find(other).has_value());
}

void tst_TFMySch::monthViewEditsOnDoubleClick()
{
    const qint64 id = addEvent(QStringLiteral("月底盘点"), at(29, 16), at(29, 17));
    TFMySch *w = openWindow();
    w->btnMonth->click();
    QCOMPARE(w->mode(), TFMySch::Mode::Month);
    PlannerMonthView *month = w->monthView();
    // The grid starts on Monday 26 February, the Monday before 1 March 2024.
    QCOMPARE(month->days().first(), QDate(2024, 2, 26)); // the Monday before 1 March
    const int cell = int(month->days().indexOf(QDate(2024, 3, 29)));
    QCOMPARE(month->cells()[cell].shown.size(), 1);
    // An empty day of the month stays white after a day with an event was painted.
    const QImage painted = month->grab().toImage();
    // Cell + 1 is 30 March, which has no event. Its centre must still be plain white after 29
    // March was painted.
    QCOMPARE(painted.pixelColor(month->cellRect(cell + 1).center()), QColor(Qt::white));
    bool seen = false;
    onDialog<PlannerEventDialog>([&](PlannerEventDialog &d) {
        seen = true;
        QCOMPARE(d.descriptionEdit()->text(), QStringLiteral("月底盘点"));
        d.descriptionEdit()->setText(QStringLiteral("月底盘点和对账"));
        d.endEdit()->setDateTime(at(29, 18));
        clickOk(d);
    });
    // A double-click on the event's line opens the dialog on that event instead of a new one.
    QTest::mouseDClick(month, Qt::LeftButton, {}, month->lineRect(cell, 0).center());
    QVERIFY(seen);
    QCOMPARE(EventStore::find(id)->description, QStringLiteral("月底盘点和对账"));
    QCOMPARE(EventStore::find(id)->end, at(29, 18));
    // Still one event: the edit changed it rather than adding a copy.
    QCOMPARE(EventStore::occurrences(at(1, 0), at(31, 0)).size(), 1);
}

// The month view reads only the lines its cells have room for; grown taller, it reads again and lists more.
void tst_TFMySch::monthViewReadsMoreWhenItGrows()
{
    // Thirty half-hour events on 14 March, starting every 10 minutes from 08:00.
    for (int i = 0; i < 30; ++i)
        addEvent(QStringLiteral("拜访%1").arg(i), at(14, 8).addSecs(600 * i), at(14, 8, 30).addSecs(600 * i));
    TFMySch *w = openWindow();
    w->btnMonth->click();
    PlannerMonthView *month = w->monthView();
    const int cell = int(month->days().indexOf(QDate(2024, 3, 14)));
    const auto listedAll = [&] {
        const auto &c = month->cells()[cell];
        // All 30 must be accounted for: with room for 5 lines, 4 are shown and 26 are counted as
        // hidden.
        return c.shown.size() == month->linesPerCell() - 1 && c.hidden == 30 - c.shown.size();
    };
    QVERIFY(listedAll());
    // 2400 more pixels of height give the cells many more lines, and the view must re-read to fill
    // them.
    w->resize(w->width(), w->height() + 2400);
    QTRY_VERIFY_WITH_TIMEOUT(month->linesPerCell() > 20, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(listedAll(), 10000);
}

void tst_TFMySch::viewsAndCalendarFollowEachOther()
{
    TFMySch *w = openWindow();
    // The navigation calendar uses the same Monday-first weeks as the views.
    QCOMPARE(w->calNav->firstDayOfWeek(), Qt::Monday);
    // Choosing a day in the navigation calendar moves the views there.
    w->calNav->setSelectedDate(QDate(2024, 3, 15));
    QCOMPARE(w->date(), QDate(2024, 3, 15));
    QCOMPARE(w->timeView()->days(), QList<QDate>{QDate(2024, 3, 15)});
    QVERIFY(w->lblLunar->text().contains(QStringLiteral("初六"))); // 15 March 2024 is the sixth of the second month
    // Three days without the weekend from a Friday: Friday, Monday, Tuesday.
    w->chkWeekend->setChecked(false);
    w->sldDays->setValue(3);
    // Without the weekend, three days from Friday 15 March skip the 16th and 17th.
    QCOMPARE(w->timeView()->days(), (QList<QDate>{QDate(2024, 3, 15), QDate(2024, 3, 18), QDate(2024, 3, 19)}));
    // Paging on goes past the shown days, and the calendar follows.
    w->btnNext->click();
    // Next starts right after the last shown day (the 19th), so the 20th comes next rather than
    // the 16th.
    QCOMPARE(w->timeView()->days().first(), QDate(2024, 3, 20));
    QCOMPARE(w->calNav->selectedDate(), QDate(2024, 3, 20));
    w->btnPrev->click();
    QCOMPARE(w->timeView()->days().first(), QDate(2024, 3, 15));
    w->btnMonth->click();
    w->btnNext->click();
    // In month mode, Next moves one month and keeps the day of the month: 15 March becomes 15
    // April.
    QCOMPARE(w->calNav->selectedDate(), QDate(2024, 4, 15));
    QCOMPARE(w->monthView()->month(), QDate(2024, 4, 1));
    // Today is the one-day view of the clock's day.
    w->btnToday->click();
    QCOMPARE(w->mode(), TFMySch::Mode::Day);
    QCOMPARE(w->timeView()->days(), QList<QDate>{Morning.date()});
    // Today returns to the one-day view of the clock's date, whatever mode was active.
    QCOMPARE(w->lblRange->text(), QStringLiteral("2024年3月6日 星期三"));
    // The close box only hides it.
    QPointer<TFMySch> alive(w);
    w->close();
    QVERIFY(!w->isVisible());
    // Posted deferred deletes are run first, so a deleteLater from close would already have
    // destroyed the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
}

void tst_TFMySch::alarmWaitsForAMessageBox()
{
    const qint64 id = addEvent(QStringLiteral("送货"), at(6, 9), at(6, 10)); // alarm 15 minutes ahead
    TFMySch *w = openWindow();
    w->hide(); // the user is elsewhere
    m_clock->setNow(at(6, 8, 50));
    // Acquire and release come in pairs. While held, the check must add nothing to the notices,
    // not just hide the window.
    ReminderHold::acquire(); // as while a message box is up
    w->alarmClock()->check();
    QVERIFY(w->notices().isEmpty());
    QVERIFY(!w->noticeWindow());
    ReminderHold::release();
    // After the release, the very next check lists the event that was due during the hold.
    m_clock->setNow(at(6, 8, 51));
    w->alarmClock()->check();
    QCOMPARE(w->notices().ids(), QList<qint64>{id});
    QVERIFY(w->noticeWindow());
    QTRY_VERIFY_WITH_TIMEOUT(w->noticeWindow()->isVisible(), 10000);
}

void tst_TFMySch::showingRereadsTheStore()
{
    TFMySch *w = openWindow();
    QVERIFY(w->timeView()->occurrences().isEmpty());
    // Hidden here, the window holds occurrences read while it was shown.
    w->hide();
    // Written elsewhere (a follow-up's reminder) while the planner is hidden.
    addEvent(QStringLiteral("回访张先生"), at(6, 15), at(6, 15, 30));
    // Showing the window again must read the store afresh to pick up the event written while it
    // was hidden.
    w->show();
    QCOMPARE(w->timeView()->occurrences().size(), 1);
    QCOMPARE(w->timeView()->occurrences().first().event.description, QStringLiteral("回访张先生"));
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_TFMySch)
#include "tst_TFMySch.moc"
