/*
 * Edits one planner event in a form and saves it through EventStore. The constructor fills the
 * widgets from the given event and wires them so that toggling all-day, alarm or repeat updates
 * which fields are enabled, and moving the start carries the end along. event() builds the result
 * by copying the stored event and overwriting the fields the form edits. BB_okClick checks that
 * result, adds or updates it in the store, keeps the saved copy and accepts the dialog, or stays
 * open on a warning or storage error.
 */
#include "planner/ui/PlannerEventDialog.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "planner/EventStore.h"
#include "planner/ui/PlannerStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString DateTimeFormat = QStringLiteral("yyyy-M-d HH:mm");
const QString DateFormat = QStringLiteral("yyyy-M-d");

// A 14 by 14 pixel square in the colour with a dark grey border drawn on its outermost pixels (0
// to 13), used as a category's icon.
QIcon swatch(const QColor &color)
{
    QPixmap pm(14, 14);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}
} // namespace

PlannerEventDialog::PlannerEventDialog(const PlannerEvent &event, QWidget *parent)
    : QDialog(parent)
    , m_event(event)
    , m_description(new QLineEdit(this))
    , m_start(new QDateTimeEdit(this))
    , m_end(new QDateTimeEdit(this))
    , m_allDay(new QCheckBox(QStringLiteral("全天事件"), this))
    , m_category(new QComboBox(this))
    , m_alarm(new QCheckBox(QStringLiteral("提前提醒"), this))
    , m_advance(new QSpinBox(this))
    , m_advanceUnit(new QComboBox(this))
    , m_repeat(new QComboBox(this))
    , m_interval(new QSpinBox(this))
    , m_repeatEnd(new QDateEdit(this))
    , m_notes(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("PlannerEventDialog"));
    // An id of 0 means an event not yet stored.
    setWindowTitle(event.id ? QStringLiteral("修改日程") : QStringLiteral("新建日程"));
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setMaxLength(255);
    m_description->setText(event.description);
    for (QDateTimeEdit *e : {m_start, m_end}) {
        e->setDisplayFormat(DateTimeFormat);
        e->setCalendarPopup(true);
    }
    m_start->setObjectName(QStringLiteral("start"));
    m_end->setObjectName(QStringLiteral("end"));
    m_start->setDateTime(event.start);
    m_end->setDateTime(event.end);
    m_allDay->setObjectName(QStringLiteral("allDay"));
    m_allDay->setChecked(event.allDay);

    m_category->setObjectName(QStringLiteral("category"));
    // Ten categories, added in order 0 to 9, so an item's index equals its category code, which
    // event() relies on.
    for (int c = 0; c <= 9; ++c)
        m_category->addItem(swatch(PlannerStyle::categoryColor(c)), PlannerStyle::categoryName(c), c);
    // Out-of-range stored values are clamped onto the nearest item instead of leaving no
    // selection.
    m_category->setCurrentIndex(qBound(0, event.category, 9));

    m_alarm->setObjectName(QStringLiteral("alarm"));
    m_alarm->setChecked(event.alarmSet);
    m_advance->setObjectName(QStringLiteral("advance"));
    m_advance->setRange(0, 999);
    m_advance->setValue(event.alarmAdvance);
    m_advanceUnit->setObjectName(QStringLiteral("advanceUnit"));
    m_advanceUnit->addItems({QStringLiteral("分钟"), QStringLiteral("小时"), QStringLiteral("天")});
    // The unit's index (0 minutes, 1 hours, 2 days) is what event() stores as alarmAdvanceType.
    m_advanceUnit->setCurrentIndex(qBound(0, event.alarmAdvanceType, 2));

    // The list follows PlannerEvent::RepeatCode, so an item's index is its code.
    m_repeat->setObjectName(QStringLiteral("repeat"));
    m_repeat->addItems({QStringLiteral("不重复"), QStringLiteral("每天"), QStringLiteral("每周"),
                        QStringLiteral("每月(按星期)"), QStringLiteral("每月(按日期)"), QStringLiteral("每年(按天数)"),
                        QStringLiteral("每年(按日期)"), QStringLiteral("每隔N天")});
    m_repeat->setCurrentIndex(qBound(0, event.repeatCode, 7));
    m_interval->setObjectName(QStringLiteral("interval"));
    m_interval->setRange(1, 3650);
    // The spin box starts at 1, so a stored 0 shows as 1; event() writes 0 back for every code but
    // EveryNDays.
    m_interval->setValue(std::max(event.customInterval, 1));
    m_repeatEnd->setObjectName(QStringLiteral("repeatEnd"));
    m_repeatEnd->setDisplayFormat(DateFormat);
    m_repeatEnd->setCalendarPopup(true);
    // Without a repeating event and a valid range end, the date offered is 30 December of the
    // start's year plus 30, e.g. a start in year Y offers 30 December of Y + 30.
    m_repeatEnd->setDate(event.repeats() && event.repeatRangeEnd.isValid()
                             ? event.repeatRangeEnd.date()
                             : QDate(event.start.date().year() + 30, 12, 30));
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlainText(event.notes);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("标题："), m_description);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(m_start, 1);
    startRow->addWidget(m_allDay);
    form->addRow(QStringLiteral("开始时间："), startRow);
    form->addRow(QStringLiteral("结束时间："), m_end);
    form->addRow(QStringLiteral("种类："), m_category);
    auto *alarmRow = new QHBoxLayout;
    alarmRow->addWidget(m_alarm);
    alarmRow->addWidget(m_advance);
    alarmRow->addWidget(m_advanceUnit);
    alarmRow->addStretch();
    form->addRow(QStringLiteral("提醒："), alarmRow);
    auto *repeatRow = new QHBoxLayout;
    repeatRow->addWidget(m_repeat, 1);
    repeatRow->addWidget(new QLabel(QStringLiteral("N ="), this));
    repeatRow->addWidget(m_interval);
    form->addRow(QStringLiteral("重复："), repeatRow);
    form->addRow(QStringLiteral("重复截止日期："), m_repeatEnd);
    form->addRow(QStringLiteral("备注："), m_notes);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BB_ok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    connect(ok, &QPushButton::clicked, this, &PlannerEventDialog::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_allDay, &QCheckBox::toggled, this, &PlannerEventDialog::updateEnabled);
    connect(m_alarm, &QCheckBox::toggled, this, &PlannerEventDialog::updateEnabled);
    connect(m_repeat, &QComboBox::currentIndexChanged, this, &PlannerEventDialog::updateEnabled);
    // Moving the start keeps the length, as a diary does.
    m_shownStart = event.start;
    // The length is measured against the start shown before this change: start 9:00 and end 10:30,
    // moved to 14:00, gives 5400 s and an end of 15:30. When the end was not after the old start,
    // the end is left as it is.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &start) {
        const qint64 length = m_shownStart.secsTo(m_end->dateTime());
        m_shownStart = start;
        if (length > 0)
            m_end->setDateTime(start.addSecs(length));
    });
    // Called once here so that the formats and enabled fields match the loaded event before any
    // toggle.
    updateEnabled();
    resize(460, sizeHint().height());
}

void PlannerEventDialog::updateEnabled()
{
    const bool allDay = m_allDay->isChecked();
    // An all-day event shows only a date for its start.
    m_start->setDisplayFormat(allDay ? DateFormat : DateTimeFormat);
    m_end->setEnabled(!allDay); // an all-day event covers its start day
    m_advance->setEnabled(m_alarm->isChecked());
    m_advanceUnit->setEnabled(m_alarm->isChecked());
    const int repeat = m_repeat->currentIndex();
    // The interval only matters for the every-N-days rule.
    m_interval->setEnabled(repeat == PlannerEvent::EveryNDays);
    // Every code but NoRepeat has a range end to edit.
    m_repeatEnd->setEnabled(repeat != PlannerEvent::NoRepeat);
}

PlannerEvent PlannerEventDialog::event() const
{
    // Fields the form does not edit, such as id and snoozeTime, carry over from the stored copy.
    PlannerEvent e = m_event;
    e.description = m_description->text().trimmed();
    e.notes = m_notes->toPlainText();
    e.start = m_start->dateTime();
    e.end = m_end->dateTime();
    e.allDay = m_allDay->isChecked();
    // Runs after start and end are read, so it acts on the edited values rather than the stored
    // ones.
    if (e.allDay)
        e.makeAllDay();
    e.category = m_category->currentIndex();
    e.alarmSet = m_alarm->isChecked();
    e.alarmAdvance = m_advance->value();
    e.alarmAdvanceType = m_advanceUnit->currentIndex();
    // The repeat list's order follows RepeatCode, so the index is the code.
    e.repeatCode = m_repeat->currentIndex();
    e.customInterval = e.repeatCode == PlannerEvent::EveryNDays ? m_interval->value() : 0;
    // The range end is a last day: occurrences on that day still count.
    e.repeatRangeEnd = e.repeats() ? QDateTime(m_repeatEnd->date(), QTime(23, 59, 59)) : QDateTime();
    // A new time or alarm starts the alarm afresh rather than waiting for an old snooze.
    if (e.start != m_event.start || e.alarmAdvance != m_event.alarmAdvance ||
        e.alarmAdvanceType != m_event.alarmAdvanceType || e.alarmSet != m_event.alarmSet)
        e.snoozeTime = QDateTime();
    return e;
}

void PlannerEventDialog::BB_okClick()
{
    PlannerEvent e = event();
    // The end is checked first; only a valid span goes on to the range-end check.
    if (e.end <= e.start) {
        Prompt::warning(QStringLiteral("结束时间必须晚于开始时间。"));
        m_end->setFocus();
        return;
    }
    // The range end is 23:59:59 of its chosen day, so a range ending on the start's own day
    // passes.
    if (e.repeats() && e.repeatRangeEnd < e.start) {
        Prompt::warning(QStringLiteral("重复截止日期不能早于开始日期。"));
        m_repeatEnd->setFocus();
        return;
    }
    try {
        // A nonzero id updates the stored event; otherwise add stores it and its returned id is
        // kept on e.
        if (e.id)
            EventStore::update(e);
        else
            e.id = EventStore::add(e);
    } catch (const DbError &err) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + err.message());
        return;
    }
    // Keeping the saved event, with its new id, means event() called after accept builds on what
    // was stored.
    m_event = e;
    accept();
}
