/*
 * Perpetual-calendar dialog that keeps a solar date box, the lunar date boxes, a calendar grid and
 * the lunar information panel on the same date. Each control's change signal calls showDate with
 * itself as the source. showDate updates every other control, so an edit never bounces back into
 * the control being typed in. In pick mode, a return button and double-clicks on the grid end the
 * dialog with the date read from the solar box.
 */
#include "app/ui/TFCnCal.h"

#include "app/ui/LunarDateBoxes.h"
#include "app/ui/LunarInfoPanel.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/LunarCalendar.h"
#include "common/Prompt.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

TFCnCal::TFCnCal(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_pick(args.value(QStringLiteral("pick")).toBool())
    , m_solar(new QLineEdit(this))
    , m_lunar(new LunarDateBoxes(this))
    , m_calendar(new QCalendarWidget(this))
    , m_info(new LunarInfoPanel(this))
{
    setObjectName(QStringLiteral("TFCnCal"));
    setWindowTitle(QStringLiteral("万年历"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Looked up beside other work, it stays open; only picking a date waits for the answer.
    setProperty("modeless", !m_pick);
    m_solar->setObjectName(QStringLiteral("DT_solar"));
    m_solar->setPlaceholderText(QStringLiteral("yyyy-m-d"));
    m_calendar->setObjectName(QStringLiteral("calMain"));
    // The locale first: setting it puts back the locale's own first day of the week.
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The grid cannot move outside the range the lunar calendar covers.
    m_calendar->setDateRange(LunarCalendar::firstDate(), LunarCalendar::lastDate());
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("快速输入公历："), m_solar);
    form->addRow(QStringLiteral("快速输入农历："), m_lunar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_calendar);
    layout->addWidget(m_info);
    if (m_pick) {
        m_return = new QPushButton(QStringLiteral("返回日期"), this);
        m_return->setObjectName(QStringLiteral("BB_return"));
        m_return->setAutoDefault(false);
        connect(m_return, &QPushButton::clicked, this, &TFCnCal::BB_returnClick);
        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(m_return);
        layout->addLayout(bottom);
    }

    // textEdited fires only for user typing, not for the setText in showDate; a partial entry that
    // does not parse yet is ignored.
    connect(m_solar, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QDate date = Dates::parseDate(text);
        if (date.isValid())
            showDate(date, m_solar);
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { showDate(m_calendar->selectedDate(), m_calendar); });
    connect(m_lunar, &LunarDateBoxes::solarChosen, this, [this](const QDate &date) { showDate(date, m_lunar); });
    // activated comes from a double-click or Enter on a day; outside pick mode it does nothing
    // beyond the normal selection.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
        if (!m_pick)
            return;
        showDate(date, m_calendar);
        BB_returnClick();
    });

    QDate first = args.value(QStringLiteral("date")).toDate();
    if (!first.isValid())
        first = Clock::current().today();
    showDate(first, nullptr);
}

void TFCnCal::showDate(const QDate &date, const QObject *from)
{
    if (from != m_solar)
        m_solar->setText(Dates::display(date));
    // A date outside the grid's range still reaches the box, the lunar boxes and the panel but
    // leaves the grid selection unchanged; the blocker stops selectionChanged from calling
    // showDate again.
    if (from != m_calendar && date >= m_calendar->minimumDate() && date <= m_calendar->maximumDate()) {
        const QSignalBlocker block(m_calendar);
        m_calendar->setSelectedDate(date);
    }
    m_lunar->setSolar(date);
    m_info->setDate(date);
}

void TFCnCal::BB_returnClick()
{
    // The picked date is read back from the solar box rather than the grid, so this relies on
    // Dates::parseDate accepting what Dates::display writes there.
    const QDate date = Dates::parseDate(m_solar->text());
    if (!date.isValid()) {
        Prompt::warning(QStringLiteral("请选择日期！"));
        m_solar->setFocus();
        return;
    }
    m_picked = date;
    accept();
}
