/*
 * Lists the notice list's pending reminders in a grid and lets the user act on them: handle the
 * customer or history record a reminder belongs to, open its event, clear it, snooze it for a
 * chosen pause, or stage an SMS to its customers. The owner calls fill, relist or
 * rebuildMinimized; each of these goes through listRows, which rebuilds the rows from the list and
 * keeps the user's selection where it can, and then through showCurrent, which enables the
 * commands for the current row. Hidden columns carry each row's id, kind, key and start text, and
 * the handlers read them back through cell. Actions that change stored events emit eventsChanged,
 * and the window deletes itself when closed.
 */
#include "planner/ui/TFNoticeWin.h"

#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/NoticeSuppressor.h"
#include "common/Prompt.h"
#include "customers/ui/CustomerNotesPanel.h"
#include "customers/ui/GroupSmsStaging.h"
#include "data/DbError.h"
#include "planner/EventStore.h"
#include "planner/NoticeList.h"
#include "planner/ui/PlannerEventDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Registry name of the group-send window; the SMS command is enabled only while that window is
// registered.
const QString kGroupSend = QStringLiteral("TFGroupSend");
const QString kEditorCaption = QStringLiteral("客户信息编辑");

// Kinds "2" and "3": handling opens the customer editor on its default page.
bool isCustomerKind(const QString &kind)
{
    return kind == QLatin1String("2") || kind == QLatin1String("3");
}

// Kinds "1", "4" and "5": "1" opens TFCommList or TFCustomHistory, while "4" and "5" open the
// editor on its notices page.
bool isHistoryKind(const QString &kind)
{
    return kind == QLatin1String("1") || kind == QLatin1String("4") || kind == QLatin1String("5");
}

} // namespace

// m_list is borrowed, not owned; TFMySch keeps the NoticeList and deletes this window in its own
// destructor, so the list outlives it.
TFNoticeWin::TFNoticeWin(NoticeList *list, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_list(list)
    , m_grid(new QTableWidget(this))
    , m_subject(new QLabel(this))
    , m_start(new QLabel(this))
    , m_pause(new QComboBox(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("TFNoticeWin"));
    // Closing deletes the window; TFMySch holds it through a QPointer and builds a new one at the
    // next alert.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("0个提醒"));

    m_subject->setObjectName(QStringLiteral("lblSubject"));
    QFont bold = m_subject->font();
    bold.setBold(true);
    m_subject->setFont(bold);
    m_subject->setWordWrap(true);
    m_start->setObjectName(QStringLiteral("lblStart"));

    m_grid->setObjectName(QStringLiteral("grdNotice"));
    m_grid->setColumnCount(ColumnCount);
    // The header order must match the order of the texts built in listRows; the first four columns
    // carry data and are hidden.
    m_grid->setHorizontalHeaderLabels({QStringLiteral("RecordID"), QStringLiteral("UserField0"),
                                       QStringLiteral("UserField1"), QStringLiteral("StartTime"),
                                       QStringLiteral("主题"), QStringLiteral("到期时间")});
    for (int c : {ColId, ColKind, ColKey, ColStart})
        m_grid->setColumnHidden(c, true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected: clear, snooze and SMS act on all of them, while handle and
    // open act only on the current row.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setSectionResizeMode(ColSubject, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(ColDue, QHeaderView::ResizeToContents);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &TFNoticeWin::showCurrent);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFNoticeWin::gridDblClick);
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, &TFNoticeWin::openGridMenu);

    m_sms = m_menu->addAction(QStringLiteral("发短信(&S)"));
    m_sms->setObjectName(QStringLiteral("N_sms"));
    m_menu->setToolTipsVisible(true);
    connect(m_sms, &QAction::triggered, this, &TFNoticeWin::N_smsClick);

    // Each button gets a name and is found again through button(), which showCurrent and the
    // handlers use to read and set its enabled state.
    const QList<std::tuple<const char *, QString, void (TFNoticeWin::*)()>> commands{
        {"BB_handle", QStringLiteral("处理事件(&E)"), &TFNoticeWin::BB_handleClick},
        {"BB_open", QStringLiteral("打开项目(&O)"), &TFNoticeWin::BB_openClick},
        {"BB_clear", QStringLiteral("清除提醒(&D)"), &TFNoticeWin::BB_clearClick},
        {"BB_clearAll", QStringLiteral("全部清除(&A)"), &TFNoticeWin::BB_clearAllClick},
        {"BB_snooze", QStringLiteral("暂停(&S)"), &TFNoticeWin::BB_snoozeClick}};
    for (const auto &[name, text, slot] : commands) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        m_buttons.append(b);
    }

    m_pause->setObjectName(QStringLiteral("cbPause"));
    for (const NoticeList::Pause &p : NoticeList::pauses())
        m_pause->addItem(p.text);
    m_pause->setCurrentIndex(NoticeList::defaultPause());
    auto *pauseLabel = new QLabel(QStringLiteral("单击“暂停”按钮在此时间后再次提醒(&C):"), this);
    pauseLabel->setBuddy(m_pause);

    auto *side = new QVBoxLayout;
    // The four side buttons in this order; the snooze button sits apart, next to the pause choice
    // it uses.
    for (const char *name : {"BB_handle", "BB_open", "BB_clear", "BB_clearAll"})
        side->addWidget(button(QLatin1String(name)));
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addLayout(side);
    auto *pauseRow = new QHBoxLayout;
    pauseRow->addWidget(m_pause, 1);
    pauseRow->addWidget(button(QStringLiteral("BB_snooze")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_subject);
    layout->addWidget(m_start);
    layout->addLayout(middle, 1);
    layout->addWidget(pauseLabel);
    layout->addLayout(pauseRow);
    resize(560, 320);
    // With the grid still empty there is no row, so every command starts out disabled.
    showCurrent();
}

TFNoticeWin::~TFNoticeWin() = default;

// A linear search by object name that returns null for an unknown name; every name passed in this
// file belongs to a button made in the constructor.
QPushButton *TFNoticeWin::button(const QString &objectName) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

// Row -1 (no current row) and missing items both give an empty string, so callers can pass
// currentRow() unchecked.
QString TFNoticeWin::cell(int row, int column) const
{
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

// The current row counts only when it is also selected; otherwise the first selected row in the
// selection model's order is used, and -1 when nothing is selected.
int TFNoticeWin::currentRow() const
{
    const int row = m_grid->currentRow();
    if (row >= 0 && m_grid->selectionModel()->isRowSelected(row, {}))
        return row;
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Rows are scanned from top to bottom, so the ids come back in grid order.
QList<qint64> TFNoticeWin::selectedIds() const
{
    QList<qint64> ids;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->selectionModel()->isRowSelected(r, {}))
            ids.append(cell(r, ColId).toLongLong());
    return ids;
}

// The selection is remembered by event id, not by row number, because rows can shift when the list
// is rebuilt.
void TFNoticeWin::listRows(NoticeTexts::Mode mode)
{
    const QList<qint64> before = selectedIds();
    const QList<NoticeTexts::Row> rows = m_list->rows(Clock::current().now(), mode);
    // Signals are blocked while the rows are rewritten, so showCurrent runs once at the end
    // instead of at every selection change.
    const QSignalBlocker quiet(m_grid);
    m_grid->clearSelection();
    // Items that exist are reused and only their text is set; setRowCount drops extra rows and
    // adds empty ones.
    m_grid->setRowCount(int(rows.size()));
    QList<int> keep;
    for (int r = 0; r < rows.size(); ++r) {
        const NoticeTexts::Row &row = rows.at(r);
        const QStringList texts{QString::number(row.id), row.kind, row.key, row.startText, row.subject, row.dueText};
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *item = m_grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(r, c, item);
            }
            item->setText(texts.at(c));
        }
        if (before.contains(row.id))
            keep.append(r);
    }
    setWindowTitle(QStringLiteral("%1个提醒").arg(rows.size()));
    // The first row, unless the user is on rows that are all still listed: a refill every minute must not move
    // the rows a click is about to clear.
    if (keep.size() != before.size() || keep.isEmpty())
        keep = rows.isEmpty() ? QList<int>{} : QList<int>{0};
    // Example: three rows were selected and one was cleared elsewhere, so keep holds 2 of 3 and
    // only the first row is selected.
    for (int r : std::as_const(keep))
        m_grid->selectionModel()->select(m_grid->model()->index(r, ColSubject),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just made, so currentRow
    // returns the first kept row.
    if (!keep.isEmpty())
        m_grid->selectionModel()->setCurrentIndex(m_grid->model()->index(keep.first(), ColSubject),
                                                  QItemSelectionModel::NoUpdate);
    showCurrent();
}

// Lists the alert rows; an empty list hides the window rather than showing an empty one.
void TFNoticeWin::fill()
{
    listRows(NoticeTexts::Mode::Alert);
    if (m_grid->rowCount() == 0) {
        hide();
        return;
    }
    show(); // a minimised window stays minimised
    // Flags the window to the user when it is not the active one.
    QApplication::alert(this);
}

// Used when another window of the program opens: lists in Rebuild mode and steps aside minimised,
// or hides when nothing is left.
void TFNoticeWin::rebuildMinimized()
{
    listRows(NoticeTexts::Mode::Rebuild);
    if (m_grid->rowCount() == 0)
        hide();
    else
        showMinimized();
}

// Refreshes the rows without showing or raising the window; only an empty list changes its
// visibility, by hiding it.
void TFNoticeWin::relist()
{
    listRows(NoticeTexts::Mode::Alert);
    if (m_grid->rowCount() == 0)
        hide();
}

// Every state comes from the current row's hidden kind and key; with no current row, every row
// command is off.
void TFNoticeWin::showCurrent()
{
    const int row = currentRow();
    const QString kind = cell(row, ColKind);
    const QString key = cell(row, ColKey);
    m_subject->setText(cell(row, ColSubject));
    m_start->setText(row < 0 ? QString() : QStringLiteral("开始时间: ") + cell(row, ColStart));
    // Handle needs a key and one of the kinds "1" to "5", the only kinds BB_handleClick knows how
    // to route.
    button(QStringLiteral("BB_handle"))
        ->setEnabled(row >= 0 && !key.isEmpty() && (isCustomerKind(kind) || isHistoryKind(kind)));
    // A birthday is rewritten with its customer; its event is not edited by hand.
    button(QStringLiteral("BB_open"))->setEnabled(row >= 0 && !(kind == QLatin1String("2") && !key.isEmpty()));
    button(QStringLiteral("BB_clear"))->setEnabled(row >= 0);
    button(QStringLiteral("BB_snooze"))->setEnabled(row >= 0);
    button(QStringLiteral("BB_clearAll"))->setEnabled(m_grid->rowCount() > 0);
    // While no group-send window is registered, the SMS command stays in the menu but is disabled
    // and carries a tooltip.
    const bool canSend = WindowRegistry::has(kGroupSend);
    m_sms->setEnabled(canSend && row >= 0);
    m_sms->setToolTip(canSend ? QString() : QStringLiteral("尚未开放"));
    m_sms->setStatusTip(m_sms->toolTip());
}

// Enabled states are refreshed first, so the menu matches the current selection.
void TFNoticeWin::openGridMenu(const QPoint &pos)
{
    showCurrent();
    m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
}

// Guarded again because gridDblClick calls this directly.
void TFNoticeWin::BB_handleClick()
{
    const int row = currentRow();
    if (row < 0 || !button(QStringLiteral("BB_handle"))->isEnabled())
        return;
    const QString kind = cell(row, ColKind);
    const NoticeSuppressor hold; // no alert over the record the user is handling
    qint64 customId = 0;
    try {
        customId = NoticeList::customerOf(kind, cell(row, ColKey));
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取数据信息。\r\n") + e.message());
        return;
    }
    // A non-positive id means no customer belongs to the reminder; the user is told and nothing
    // opens.
    if (customId <= 0) {
        Prompt::info(QStringLiteral("找不到该提醒所属的客户。"));
        return;
    }
    // The windows are top-level of their own: this one steps aside, minimised, while they are open.
    if (kind == QLatin1String("1")) {
        // TFCommList is used when it is registered, TFCustomHistory otherwise.
        const QString list = WindowRegistry::has(QStringLiteral("TFCommList")) ? QStringLiteral("TFCommList")
                                                                               : QStringLiteral("TFCustomHistory");
        WindowRegistry::open(list, {{QStringLiteral("customId"), customId}});
        return;
    }
    QVariantMap args{{QStringLiteral("customId"), customId}, {QStringLiteral("title"), kEditorCaption}};
    // Since kind "1" returned above and handling needs a known kind, this case covers kinds "4"
    // and "5", which open on the notices page.
    if (kind != QLatin1String("2") && kind != QLatin1String("3"))
        args.insert(QStringLiteral("page"), int(CustomerNotesPanel::Notices));
    WindowRegistry::open(QStringLiteral("TFEditPerson"), args);
}

void TFNoticeWin::BB_openClick()
{
    const int row = currentRow();
    if (row < 0 || !button(QStringLiteral("BB_open"))->isEnabled())
        return;
    const NoticeSuppressor hold;
    std::optional<PlannerEvent> stored;
    try {
        stored = EventStore::find(cell(row, ColId).toLongLong());
        // The event is gone from the store: the list is read again and the row drops out without a
        // dialog.
        if (!stored) {
            m_list->reload();
            relist();
            return;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取日程数据。\r\n") + e.message());
        return;
    }
    // The dialog is modal over this window; only acceptance reloads the list, relists and tells
    // the planner.
    PlannerEventDialog dialog(*stored, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        m_list->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取日程数据。\r\n") + e.message());
    }
    relist();
    emit eventsChanged();
}

// All acknowledgements share one timestamp; a store error ends the loop at that id, yet
// eventsChanged and relist still run for what was done.
void TFNoticeWin::clearIds(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    const NoticeSuppressor hold;
    const QDateTime now = Clock::current().now();
    try {
        for (qint64 id : ids)
            m_list->acknowledge(id, now);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + e.message());
    }
    emit eventsChanged();
    relist();
    // When the last reminder is cleared the window closes and so deletes itself.
    if (m_grid->rowCount() == 0)
        close();
}

void TFNoticeWin::BB_clearClick()
{
    clearIds(selectedIds());
}

// Clears every listed row, selected or not, after a confirmation; an empty grid asks nothing.
void TFNoticeWin::BB_clearAllClick()
{
    if (m_grid->rowCount() == 0 || !Prompt::ask(QStringLiteral("确定要清除所有提醒吗？")))
        return;
    QList<qint64> ids;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        ids.append(cell(r, ColId).toLongLong());
    clearIds(ids);
}

void TFNoticeWin::BB_snoozeClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    const NoticeSuppressor hold;
    const QDateTime now = Clock::current().now();
    try {
        // The combo box index is passed to the list as it stands; relist then hides the window if
        // the list emptied, but does not close it as clearing does.
        for (qint64 id : ids)
            m_list->snooze(id, now, m_pause->currentIndex());
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + e.message());
    }
    emit eventsChanged();
    relist();
}

// Ids no longer in the list are skipped; the customers come from the chosen events, and when there
// are none the user is told and nothing is staged.
void TFNoticeWin::N_smsClick()
{
    if (!WindowRegistry::has(kGroupSend))
        return;
    QList<PlannerEvent> chosen;
    for (qint64 id : selectedIds())
        if (const PlannerEvent *e = m_list->find(id))
            chosen.append(*e);
    const NoticeSuppressor hold;
    QList<qint64> customers;
    try {
        customers = NoticeList::smsCustomers(chosen);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取数据信息。\r\n") + e.message());
        return;
    }
    if (customers.isEmpty()) {
        Prompt::info(QStringLiteral("所选提醒没有对应的客户。"));
        return;
    }
    stageSmsAndOpenGroupSend(customers, nullptr);
}

// A double-click prefers handling the record, opens the event only when handling is off, and does
// nothing when both are off.
void TFNoticeWin::gridDblClick()
{
    if (button(QStringLiteral("BB_handle"))->isEnabled())
        BB_handleClick();
    else if (button(QStringLiteral("BB_open"))->isEnabled())
        BB_openClick();
}
