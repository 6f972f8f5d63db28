/*
 * Lists events whose alarm fell due, one row per event id, and lets the user acknowledge or put
 * off the chosen rows through EventStore. addDue adds or refreshes a row and marks the id
 * displayed on the AlarmClock; unlist removes the row and clears that mark, so the two stay
 * paired. Clearing and snoozing share settleChosen, which settles and unlists each id in turn,
 * reports storage errors, tells the views to reload and hides the window once it is empty.
 */
#include "planner/ui/PlannerAlarmWindow.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "planner/AlarmClock.h"
#include "planner/EventStore.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The event id is kept on column 0 of each row; every lookup below reads it from there.
constexpr int IdRole = Qt::UserRole;
constexpr int SnoozeMinutes = 5;
} // namespace

PlannerAlarmWindow::PlannerAlarmWindow(AlarmClock *clock, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_clock(clock)
    , m_list(new QTreeWidget(this))
    , m_clear(new QPushButton(QStringLiteral("清除提醒"), this))
    , m_snooze(new QPushButton(QStringLiteral("5 分钟后再提醒"), this))
{
    setObjectName(QStringLiteral("PlannerAlarmWindow"));
    setWindowTitle(QStringLiteral("提醒"));
    m_list->setObjectName(QStringLiteral("alarmList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("开始时间"), QStringLiteral("内容")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_clear->setObjectName(QStringLiteral("btnClear"));
    m_snooze->setObjectName(QStringLiteral("btnSnooze"));
    connect(m_clear, &QPushButton::clicked, this, &PlannerAlarmWindow::btnClearClick);
    connect(m_snooze, &QPushButton::clicked, this, &PlannerAlarmWindow::btnSnoozeClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_clear);
    buttons->addWidget(m_snooze);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(420, 220);
}

PlannerAlarmWindow::~PlannerAlarmWindow() = default;

QList<qint64> PlannerAlarmWindow::listedIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ids.append(m_list->topLevelItem(i)->data(0, IdRole).toLongLong());
    return ids;
}

void PlannerAlarmWindow::addDue(const PlannerEvent &event)
{
    // Not over a message box: the event stays due, so a check after the box has gone lists it.
    if (ReminderHold::active())
        return;
    // An event already listed gets its row refreshed instead of a second row.
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount() && !item; ++i)
        if (m_list->topLevelItem(i)->data(0, IdRole).toLongLong() == event.id)
            item = m_list->topLevelItem(i);
    if (!item) {
        item = new QTreeWidgetItem(m_list);
        item->setData(0, IdRole, event.id);
    }
    item->setText(0, event.allDay ? event.start.toString(QStringLiteral("yyyy-M-d"))
                                  : event.start.toString(QStringLiteral("yyyy-M-d HH:mm")));
    item->setText(1, event.description);
    // Marks the id displayed, which unlist undoes.
    if (m_clock)
        m_clock->setDisplayed(event.id, true);
    show();
    raise();
}

QList<qint64> PlannerAlarmWindow::chosenIds() const
{
    QList<qint64> ids;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        ids.append(item->data(0, IdRole).toLongLong());
    // With nothing selected, the buttons act on every listed event.
    return ids.isEmpty() ? listedIds() : ids;
}

void PlannerAlarmWindow::unlist(qint64 id)
{
    // Walks backwards because taking an item out shifts the indices after it.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (m_list->topLevelItem(i)->data(0, IdRole).toLongLong() == id)
            delete m_list->takeTopLevelItem(i);
    if (m_clock)
        m_clock->setDisplayed(id, false);
}

void PlannerAlarmWindow::btnClearClick()
{
    const QDateTime now = Clock::current().now();
    settleChosen([now](qint64 id) { EventStore::acknowledge(id, now); });
}

void PlannerAlarmWindow::btnSnoozeClick()
{
    // Computed once, so every chosen event is put off to the same moment.
    const QDateTime until = Clock::current().now().addSecs(SnoozeMinutes * 60);
    settleChosen([until](qint64 id) { EventStore::snooze(id, until); });
}

void PlannerAlarmWindow::settleChosen(const std::function<void(qint64)> &settle)
{
    // A DbError ends the loop: ids settled before it are already off the list, the failing one and
    // the rest stay listed.
    try {
        for (qint64 id : chosenIds()) {
            settle(id);
            unlist(id);
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + e.message());
    }
    // Emitted even after an error, since earlier ids may already have been saved.
    emit eventsChanged();
    if (m_list->topLevelItemCount() == 0)
        hide();
}

// Closing puts every listed alarm off rather than losing it: the next check lists them again.
void PlannerAlarmWindow::closeEvent(QCloseEvent *event)
{
    // Only unlists; nothing is written to the store.
    for (qint64 id : listedIds())
        unlist(id);
    event->accept();
}
