/*
 * Builds the planner window: a toolbar that picks the day, week or month view and its range, a
 * navigation calendar with a lunar panel on the left, and a stack holding the time view and the
 * month view. m_mode and m_date are the shared state; each navigation step sets them and calls
 * refresh, which updates the range label, calendar and lunar panel and then calls reload, which
 * reads only the shown days from the event store into the current view. The views' create, edit,
 * delete and move requests go to an event dialog or straight to the store, and a reload follows.
 * During a check, takeAlert collects the alarm clock's alerts into the notice list, and showAlerts
 * then hands them to the notices window in a single fill.
 */
#include "planner/ui/TFMySch.h"

#include "app/ui/LunarInfoPanel.h"
#include "app/ui/TFCnCal.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "common/NoticeSuppressor.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"
#include "planner/PlannerLayout.h"
#include "planner/ui/PlannerEventDialog.h"
#include "planner/ui/PlannerMonthView.h"
#include "planner/ui/PlannerStyle.h"
#include "planner/ui/PlannerTimeView.h"
#include "planner/ui/TFNoticeWin.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

TFMySch::TFMySch(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_date(Clock::current().today())
{
    setObjectName(QStringLiteral("TFMySch"));
    setWindowTitle(QStringLiteral("日历"));

    btnToday = new QPushButton(QStringLiteral("今天(&T)"), this);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    btnDay = new QPushButton(QStringLiteral("一天(&D)"), this);
    btnDay->setObjectName(QStringLiteral("btnDay"));
    btnWeek = new QPushButton(QStringLiteral("全周(&W)"), this);
    btnWeek->setObjectName(QStringLiteral("btnWeek"));
    btnMonth = new QPushButton(QStringLiteral("全月(&M)"), this);
    btnMonth->setObjectName(QStringLiteral("btnMonth"));
    for (QPushButton *b : {btnDay, btnWeek, btnMonth})
        b->setCheckable(true);
    btnPrev = new QPushButton(QStringLiteral("◀"), this);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnPrev->setToolTip(QStringLiteral("向前"));
    btnNext = new QPushButton(QStringLiteral("▶"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("向后"));
    for (QPushButton *b : {btnPrev, btnNext})
        b->setFixedWidth(32);
    sldDays = new QSlider(Qt::Horizontal, this);
    sldDays->setObjectName(QStringLiteral("sldDays"));
    sldDays->setRange(1, 7);
    sldDays->setPageStep(1);
    sldDays->setTickPosition(QSlider::TicksBelow);
    sldDays->setFixedWidth(120);
    auto *lblDays = new QLabel(QStringLiteral("显示的天数："), this);
    auto *lblDayCount = new QLabel(QStringLiteral("1"), this);
    lblDayCount->setMinimumWidth(12);
    chkWeekend = new QCheckBox(QStringLiteral("是否包括周末："), this);
    chkWeekend->setObjectName(QStringLiteral("chkWeekend"));
    chkWeekend->setLayoutDirection(Qt::RightToLeft); // the box after its question, as the label reads
    // Weekends are included by default, so the day view starts out on consecutive calendar days.
    chkWeekend->setChecked(true);
    lblRange = new QLabel(this);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    QFont rangeFont = lblRange->font();
    rangeFont.setBold(true);
    lblRange->setFont(rangeFont);

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{btnToday, btnDay, btnWeek, btnMonth})
        top->addWidget(w);
    top->addSpacing(12);
    top->addWidget(btnPrev);
    top->addWidget(btnNext);
    top->addSpacing(12);
    top->addWidget(lblRange);
    top->addStretch();
    top->addWidget(lblDays);
    top->addWidget(sldDays);
    top->addWidget(lblDayCount);
    top->addSpacing(12);
    top->addWidget(chkWeekend);

    calNav = new QCalendarWidget(this);
    calNav->setObjectName(QStringLiteral("calNav"));
    // The locale first: setting it puts back the locale's own first day of the week.
    calNav->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calNav->setFirstDayOfWeek(Qt::Monday);
    calNav->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    calNav->setWeekdayTextFormat(Qt::Saturday, weekend);
    calNav->setWeekdayTextFormat(Qt::Sunday, weekend);
    auto *navBox = new QGroupBox(QStringLiteral("日程快速导航"), this);
    auto *navLayout = new QVBoxLayout(navBox);
    navLayout->addWidget(calNav);

    // What the lunar calendar says about the chosen day; the button opens the whole calendar on it.
    auto *lunarBox = new QGroupBox(QStringLiteral("万年历"), this);
    lunarBox->setObjectName(QStringLiteral("grpLunar"));
    lunarPanel = new LunarInfoPanel(lunarBox);
    // lblLunar is only exposed as a member; the label itself belongs to the lunar panel.
    lblLunar = lunarPanel->lunarLabel();
    btnCnCal = new QPushButton(QStringLiteral("打开万年历..."), lunarBox);
    btnCnCal->setObjectName(QStringLiteral("btnCnCal"));
    auto *lunarLayout = new QVBoxLayout(lunarBox);
    lunarLayout->addWidget(lunarPanel);
    lunarLayout->addStretch();
    lunarLayout->addWidget(btnCnCal, 0, Qt::AlignRight);

    auto *left = new QVBoxLayout;
    left->addWidget(navBox);
    left->addWidget(lunarBox, 1);
    auto *leftPane = new QWidget(this);
    leftPane->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // The pane's width is the calendar's preferred width plus 24, but never under 260: a 230-wide
    // calendar gives 260, a 250-wide one gives 274.
    leftPane->setFixedWidth(std::max(calNav->sizeHint().width() + 24, 260));

    m_timeView = new PlannerTimeView(this);
    m_monthView = new PlannerMonthView(this);
    // The time view serves both day and week modes; only month mode switches the stack to the
    // month view.
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_timeView);
    m_views->addWidget(m_monthView);

    auto *body = new QHBoxLayout;
    body->addWidget(leftPane);
    body->addWidget(m_views, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(btnToday, &QPushButton::clicked, this, &TFMySch::btnTodayClick);
    connect(btnDay, &QPushButton::clicked, this, &TFMySch::btnDayClick);
    connect(btnWeek, &QPushButton::clicked, this, &TFMySch::btnWeekClick);
    connect(btnMonth, &QPushButton::clicked, this, &TFMySch::btnMonthClick);
    connect(btnPrev, &QPushButton::clicked, this, &TFMySch::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TFMySch::btnNextClick);
    // Moving the slider always switches to day mode, even from week or month, and setMode
    // refreshes, so the new day count shows at once.
    connect(sldDays, &QSlider::valueChanged, this, [this, lblDayCount](int value) {
        lblDayCount->setNum(value);
        setMode(Mode::Day);
    });
    // The weekend box only affects the day view's days, so in week and month mode no refresh is
    // needed.
    connect(chkWeekend, &QCheckBox::toggled, this, [this] {
        if (m_mode == Mode::Day)
            refresh();
    });
    // refresh sets calNav's selection under a signal blocker, so this fires only for the user's
    // own picks; setDate also ignores the day already shown.
    connect(calNav, &QCalendarWidget::selectionChanged, this, [this] { setDate(calNav->selectedDate()); });
    connect(btnCnCal, &QPushButton::clicked, this, &TFMySch::btnCnCalClick);

    connect(m_timeView, &PlannerTimeView::createRequested, this, &TFMySch::createEvent);
    connect(m_monthView, &PlannerMonthView::createRequested, this, &TFMySch::createEvent);
    connect(m_timeView, &PlannerTimeView::editRequested, this, &TFMySch::editOccurrence);
    connect(m_monthView, &PlannerMonthView::editRequested, this, &TFMySch::editOccurrence);
    connect(m_timeView, &PlannerTimeView::deleteRequested, this, &TFMySch::deleteOccurrence);
    connect(m_monthView, &PlannerMonthView::deleteRequested, this, &TFMySch::deleteOccurrence);
    connect(m_timeView, &PlannerTimeView::moveRequested, this, &TFMySch::moveOccurrence);
    connect(m_timeView, &PlannerTimeView::dateChosen, this, &TFMySch::setDate);
    connect(m_monthView, &PlannerMonthView::dateChosen, this, &TFMySch::setDate);
    // The month view asks for more lines when its cells can hold more; reload reads the summaries
    // again with at least linesPerCell lines per day.
    connect(m_monthView, &PlannerMonthView::moreLinesNeeded, this, &TFMySch::reload);
    // A day picked in the month grid opens alone in the day view; m_date is set first, so both the
    // slider's refresh (when its value changes) and setMode's refresh show the new day.
    connect(m_monthView, &PlannerMonthView::dayRequested, this, [this](const QDate &date) {
        m_date = date;
        sldDays->setValue(1);
        setMode(Mode::Day);
    });

    // A failed connection is reported but does not stop the window from being built; each later
    // read catches and reports its own error.
    try {
        EventStore::connect();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法打开日程数据。\r\n") + e.message());
    }

    // The alarm clock emits due for each event it hands over and checked once a check is done; the
    // pair drives takeAlert and then showAlerts.
    m_alarmClock = new AlarmClock(this);
    connect(m_alarmClock, &AlarmClock::due, this, &TFMySch::takeAlert);
    connect(m_alarmClock, &AlarmClock::checked, this, &TFMySch::showAlerts);
    // Rewritten reminders replace the events the list holds copies of: the due ones come back at the next check.
    EventStore::onRemindersRewritten(this, [this] {
        m_notices.clear();
        if (m_noticeWin)
            m_noticeWin->relist();
    });
    // Another window of the program opens: the notices step aside, minimised.
    WindowRegistry::onOpened(this, [this](const QString &, QWidget *window) {
        if (m_noticeWin && window != m_noticeWin)
            m_noticeWin->rebuildMinimized();
    });
    // Started last, once its signals and the store callbacks are connected, so alerts from the
    // first check already reach the handlers.
    m_alarmClock->start();

    resize(1000, 680);
    // setMode shows today alone and reads it from the store; the grid is then scrolled to 07:00.
    setMode(Mode::Day);
    m_timeView->scrollToTime(QTime(7, 0));
}

// The notices window is a top-level window of its own; it goes with the list it shows.
TFMySch::~TFMySch()
{
    // m_noticeWin is a QPointer and the notices window deletes itself on close, so after a close
    // this is null and the delete does nothing.
    delete m_noticeWin;
}

TFNoticeWin *TFMySch::noticeWindow() const
{
    return m_noticeWin;
}

// Checked in this order: a global suppression (held by the notices window while it handles a
// record), then the active window, then any visible log-in window.
bool TFMySch::noticesHeldBack() const
{
    if (NoticeSuppressor::active())
        return true;
    const QWidget *active = QApplication::activeWindow();
    // Only this window or an event dialog being active holds alerts back; any other active window
    // lets them through.
    if (active == this || qobject_cast<const PlannerEventDialog *>(active))
        return true;
    // The log-in dialog lives for the whole run; only while it shows (at start or locked) is it in the way.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return w->isVisible() && w->windowTitle() == QStringLiteral("系统登录");
    });
}

// Runs a whole one-event check in one call: takes the alert, then lists it at once instead of
// waiting for the clock's checked signal.
void TFMySch::alarmDue(const PlannerEvent &event)
{
    takeAlert(event);
    showAlerts();
}

void TFMySch::takeAlert(const PlannerEvent &event)
{
    // Held back, the event stays due: the alarm clock hands it again at its next check, a minute later.
    if (noticesHeldBack())
        return;
    // Marked displayed until the window lists it, so that nothing hands it twice meanwhile.
    m_alarmClock->setDisplayed(event.id, true);
    // m_notices keeps a copy of the event for the notices window; m_alertsTaken keeps its id so
    // that showAlerts can lift the displayed mark after filling.
    m_notices.add(event);
    m_alertsTaken.append(event.id);
}

// Runs after every check; when this check took nothing, the window is left as it is rather than
// being refilled.
void TFMySch::showAlerts()
{
    if (m_alertsTaken.isEmpty())
        return;
    if (!m_noticeWin) {
        // Built without a parent, as its own top-level window over m_notices; it deletes itself
        // when closed, the QPointer goes null, and the next alert builds a new one.
        m_noticeWin = new TFNoticeWin(&m_notices);
        // Clearing, snoozing or editing in the notices window changes stored events, so the shown
        // range is read again.
        connect(m_noticeWin, &TFNoticeWin::eventsChanged, this, &TFMySch::reload);
    }
    // fill lists the alert rows and shows the window, or hides it when no rows are left.
    m_noticeWin->fill();
    // The displayed marks set in takeAlert are lifted now that the window lists these events, and
    // the id list is emptied for the next check.
    for (qint64 id : std::as_const(m_alertsTaken))
        m_alarmClock->setDisplayed(id, false);
    m_alertsTaken.clear();
}

void TFMySch::closeEvent(QCloseEvent *event)
{
    // The planner lives for the whole run; its close box only hides it.
    event->ignore();
    hide();
}

// Reminders written by other windows while the planner was hidden show when it comes up.
void TFMySch::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program itself asks for trigger a reload; shows that come from the window
    // system are spontaneous and skip it.
    if (!event->spontaneous())
        reload();
}

// Day mode depends on the slider count and the weekend box; week and month derive their days from
// m_date alone.
QList<QDate> TFMySch::shownDays() const
{
    switch (m_mode) {
    case Mode::Day:
        return PlannerLayout::dayViewDays(m_date, sldDays->value(), chkWeekend->isChecked());
    case Mode::Week:
        return PlannerLayout::weekDays(m_date);
    case Mode::Month:
        return PlannerLayout::monthDays(m_date);
    }
    return {};
}

// There is no same-mode check: clicking the already checked view button unchecks it, and this call
// checks it again and refreshes, so exactly one of the three stays checked.
void TFMySch::setMode(Mode mode)
{
    m_mode = mode;
    btnDay->setChecked(mode == Mode::Day);
    btnWeek->setChecked(mode == Mode::Week);
    btnMonth->setChecked(mode == Mode::Month);
    m_views->setCurrentWidget(mode == Mode::Month ? static_cast<QWidget *>(m_monthView) : m_timeView);
    refresh();
}

// Invalid dates and the day already shown are ignored, so an echo from calNav or a view does not
// trigger a second refresh.
void TFMySch::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    refresh();
}

// Pushes m_mode and m_date to every part of the window, then reads the data through reload;
// nothing before reload touches the store.
void TFMySch::refresh()
{
    const QList<QDate> days = shownDays();
    if (m_mode == Mode::Month) {
        // The month view is handed only m_date; the day list is used only by the time view and the
        // range label.
        m_monthView->setMonth(m_date);
        lblRange->setText(QStringLiteral("%1年%2月").arg(m_date.year()).arg(m_date.month()));
    } else {
        m_timeView->setDays(days);
        // A single day gets the long label; several days show the first and last dates in yyyy-M-d
        // form, without leading zeros.
        if (days.size() == 1)
            lblRange->setText(PlannerStyle::oneDayLabel(days.first()));
        else
            lblRange->setText(QStringLiteral("%1 — %2").arg(days.first().toString(QStringLiteral("yyyy-M-d")),
                                                            days.last().toString(QStringLiteral("yyyy-M-d"))));
    }
    {
        // Blocked so that setting the selection does not come back through selectionChanged into
        // setDate.
        const QSignalBlocker block(calNav);
        calNav->setSelectedDate(m_date);
    }
    lunarPanel->setDate(m_date);
    reload();
}

void TFMySch::reload()
{
    const QList<QDate> days = shownDays();
    if (days.isEmpty())
        return;
    // Only the visible range is read: the store finds the repeating events that reach into it.
    const QDateTime from(days.first(), QTime(0, 0));
    // The range is half-open, from midnight of the first day to midnight after the last: one shown
    // day d reads from d 00:00 up to d+1 00:00.
    const QDateTime to(days.last().addDays(1), QTime(0, 0));
    if (m_mode == Mode::Month) {
        // The month view reads only what its cells list; some lines to spare save a read on every resize.
        const int perDay = std::max(m_monthView->linesPerCell(), 8);
        QList<PlannerDaySummary> summaries;
        try {
            // After a read error the summaries stay empty and the view is still given them, so it
            // shows no events rather than the previous ones.
            summaries = EventStore::daySummaries(days.first(), days.last(), perDay);
        } catch (const DbError &e) {
            Prompt::error(QStringLiteral("无法读取日程数据。\r\n") + e.message());
        }
        m_monthView->setSummaries(summaries, perDay);
        return;
    }
    QList<PlannerOccurrence> occurrences;
    try {
        occurrences = EventStore::occurrences(from, to);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取日程数据。\r\n") + e.message());
    }
    // The same holds here: after an error the time view gets an empty list.
    m_timeView->setOccurrences(occurrences);
}

void TFMySch::btnCnCalClick()
{
    // Picking a day there shows it here; closing the calendar leaves the planner where it was.
    TFCnCal calendar({{QStringLiteral("date"), m_date}, {QStringLiteral("pick"), true}}, this);
    // The calendar is modal; only an accepted pick moves the planner, and setDate ignores a pick
    // of the same day.
    if (calendar.exec() == QDialog::Accepted)
        setDate(calendar.pickedDate());
}

// m_date is set before the slider, so the refresh the slider may cause already shows today;
// setMode then refreshes again either way.
void TFMySch::btnTodayClick()
{
    m_date = Clock::current().today();
    sldDays->setValue(1); // shows the day view when it changes
    setMode(Mode::Day);
}

void TFMySch::btnDayClick()
{
    setMode(Mode::Day);
}

void TFMySch::btnWeekClick()
{
    setMode(Mode::Week);
}

void TFMySch::btnMonthClick()
{
    setMode(Mode::Month);
}

// Example for a step back in the day view: with 5 days shown, weekends left out and a Monday
// start, it skips Sunday and Saturday, counts Friday through Monday, and lands on the previous
// Monday.
void TFMySch::btnPrevClick()
{
    switch (m_mode) {
    case Mode::Day: {
        // Back by as many shown days as the view holds, skipping the weekend days it leaves out.
        QDate d = m_date;
        for (int n = 0; n < sldDays->value();) {
            d = d.addDays(-1);
            // dayOfWeek runs from 1 for Monday to 7 for Sunday, so 6 and 7 are the weekend days
            // that are not counted.
            if (chkWeekend->isChecked() || d.dayOfWeek() < 6)
                ++n;
        }
        m_date = d;
        break;
    }
    case Mode::Week:
        // Week and month move m_date by whole weeks or months; weekDays and monthDays then place
        // the range around it.
        m_date = m_date.addDays(-7);
        break;
    case Mode::Month:
        // addMonths clamps to the month's last day: March 31 moves back to February 28 or 29.
        m_date = m_date.addMonths(-1);
        break;
    }
    refresh();
}

// Day mode moves to the day after the last shown day instead of counting days forward as
// btnPrevClick counts back.
void TFMySch::btnNextClick()
{
    switch (m_mode) {
    case Mode::Day:
        m_date = shownDays().last().addDays(1);
        break;
    case Mode::Week:
        m_date = m_date.addDays(7);
        break;
    case Mode::Month:
        m_date = m_date.addMonths(1);
        break;
    }
    refresh();
}

// The dialog gets a new event covering the chosen slot, and an all-day request is passed through
// makeAllDay first; no store call is made here, and only an accepted dialog leads to a reload.
void TFMySch::createEvent(const QDateTime &start, const QDateTime &end, bool allDay)
{
    PlannerEvent e;
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    if (allDay)
        e.makeAllDay();
    PlannerEventDialog dialog(e, this);
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

void TFMySch::editOccurrence(const PlannerOccurrence &occurrence)
{
    // The stored row, not the view's copy: another station or an alarm may have changed it.
    std::optional<PlannerEvent> stored;
    try {
        stored = EventStore::find(occurrence.event.id);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取日程数据。\r\n") + e.message());
        return;
    }
    // The event is gone from the store: the view is read again so it drops the event, and no
    // dialog opens.
    if (!stored) {
        reload();
        return;
    }
    // The dialog edits the stored event itself, not this occurrence's times.
    PlannerEventDialog dialog(*stored, this);
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

// The event row itself is removed, so for a repeating event every occurrence goes, as the question
// warns.
void TFMySch::deleteOccurrence(const PlannerOccurrence &occurrence)
{
    const QString question = occurrence.event.repeats()
                                 ? QStringLiteral("“%1”是重复日程，删除后所有重复都将删除。确定删除吗？")
                                 : QStringLiteral("确定删除日程“%1”吗？");
    if (!Prompt::ask(question.arg(occurrence.event.description)))
        return;
    try {
        EventStore::remove(occurrence.event.id);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法删除数据信息。\r\n") + e.message());
    }
    // The event also leaves the notice list, so the notices window no longer shows it.
    m_notices.remove(occurrence.event.id);
    if (m_noticeWin)
        m_noticeWin->relist();
    reload();
}

void TFMySch::moveOccurrence(const PlannerOccurrence &occurrence, const QDateTime &start, const QDateTime &end)
{
    std::optional<PlannerEvent> stored;
    try {
        stored = EventStore::find(occurrence.event.id);
        if (stored) {
            // Moving one showing of a repeating event moves the whole series by the same distance; a resize
            // gives every showing the new length.
            PlannerEvent e = *stored;
            // shift is how far this occurrence was dragged: one shown at 10:00 and dropped at
            // 11:30 gives 5400 seconds, which is added to the stored start.
            const qint64 shift = occurrence.start.secsTo(start);
            const qint64 length = start.secsTo(end);
            e.start = e.start.addSecs(shift);
            // The end is rebuilt from the new length: for a resize from 10:00–11:00 to
            // 10:00–12:00, shift is 0 and length is 7200, so the end becomes start plus two hours.
            e.end = e.start.addSecs(length);
            if (shift != 0)
                e.snoozeTime = QDateTime(); // a moved event's alarm is due afresh
            EventStore::update(e);
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + e.message());
    }
    // Reload runs on success, on error and for a vanished event alike, so the view goes back to
    // what the store holds.
    reload();
}
