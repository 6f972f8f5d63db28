/*
 * Panel showing the waiting SMS queue through a PagedQueryModel filtered by carrier. Rows with
 * unknown delivery are marked in dark yellow and rows with repeated numbers in red. Start creates
 * a TSMSTrd from the pacing edits, and m_thread marks a run as current until runEnded() clears it.
 * A queued ended signal brings runEnded(), which refreshes and, on a pause, starts a minute timer
 * whose ticks start the next run. The exit flow goes through stopAndWait(), which blocks until the
 * thread ends. Pacing edits are saved only when the user typed in them.
 */
#include "SmsQueuePanel.h"

#include "TFEditSms.h"
#include "app/BackgroundJobs.h"
#include "app/CounterRefresh.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsQueuePacing.h"
#include "telephony/TSMSTrd.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Compared with the text in column 6 of each row. A match colours the row dark yellow.
const QString kUnknown = QStringLiteral("发送状态未知");

// The validator accepts only digits, but the empty text also passes.
QLineEdit *digitsEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(60);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}

} // namespace

SmsQueuePanel::SmsQueuePanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SmsQueuePanel"));
    buildUi();
    // The main window's "待发短信(n)" and sent counters follow the queue.
    connect(this, &SmsQueuePanel::waitingCountChanged, this, [] { CounterRefresh::request(CounterRefresh::Sms); });
    connect(this, &SmsQueuePanel::dashboardRefresh, this, [] { CounterRefresh::request(CounterRefresh::Sms); });
    const SmsQueuePacing pacing = SmsQueuePacing::load(AppHome::filePath(SmsQueuePacing::fileName()));
    m_totalCountEdit->setText(pacing.totalCount);
    m_waitMinEdit->setText(pacing.waitMin);
    m_intervalEdit->setText(pacing.interval);
    // textEdited fires only on user input, so loading the saved values above does not mark them
    // changed.
    for (QLineEdit *e : {m_totalCountEdit, m_waitMinEdit, m_intervalEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { m_pacingChanged = true; });
    // textChanged also fires on setText, so the estimate follows loaded values as well as typing.
    connect(m_intervalEdit, &QLineEdit::textChanged, this, &SmsQueuePanel::updateEstimate);
    // During a run, queue changes are left to the progress handler and to runEnded().
    connect(&SmsQueue::Notifier::instance(), &SmsQueue::Notifier::queueChanged, this, [this] {
        if (!isSending())
            refreshGrid();
    });
    // Duplicates go and the view opens once the window has connected its memo.
    QTimer::singleShot(0, this, &SmsQueuePanel::refreshGrid);
    // The exit flow asks before it stops a run, then waits for the thread before the database goes away.
    m_jobName = QStringLiteral("sms-queue-%1").arg(quintptr(this), 0, 16);
    BackgroundJobs::add({m_jobName, [this] { return isSending(); }, [this] { stopAndWait(); }, true});
}

// The job is removed first because its lambdas capture this. Any run is stopped and waited for
// before the widgets and the thread object go away.
SmsQueuePanel::~SmsQueuePanel()
{
    BackgroundJobs::remove(m_jobName);
    if (m_thread) {
        m_thread->requestStop();
        m_thread->wait();
    }
    if (m_pacingChanged) {
        SmsQueuePacing p;
        p.totalCount = m_totalCountEdit->text();
        p.waitMin = m_waitMinEdit->text();
        p.interval = m_intervalEdit->text();
        p.save(AppHome::filePath(SmsQueuePacing::fileName()));
    }
}

void SmsQueuePanel::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("待发送短信列表"), this);
    auto *boxLayout = new QVBoxLayout(box);

    auto *filter = new QHBoxLayout;
    m_allCarriers = new QRadioButton(QStringLiteral("全部"), box);
    m_unicomOnly = new QRadioButton(QStringLiteral("联通"), box);
    m_mobileOnly = new QRadioButton(QStringLiteral("移动"), box);
    m_allCarriers->setObjectName(QStringLiteral("RB_all"));
    m_unicomOnly->setObjectName(QStringLiteral("RB_lt"));
    m_mobileOnly->setObjectName(QStringLiteral("RB_yd"));
    m_allCarriers->setChecked(true);
    // The group makes the three carrier buttons exclusive. Any click re-filters the list.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *rb : {m_allCarriers, m_unicomOnly, m_mobileOnly}) {
        group->addButton(rb);
        filter->addWidget(rb);
    }
    connect(group, &QButtonGroup::buttonClicked, this, [this] { reopen(); });
    m_repeatLabel = new QLabel(box);
    m_repeatLabel->setObjectName(QStringLiteral("lblRepeat"));
    m_repeatLabel->setCursor(Qt::PointingHandCursor);
    m_repeatLabel->installEventFilter(this); // a click recounts
    filter->addStretch(1);
    filter->addWidget(m_repeatLabel);
    boxLayout->addLayout(filter);

    m_model = new PagedQueryModel(this);
    SmsQueue::showWaiting(*m_model);
    m_model->setSortKeys({{QStringLiteral("ReadySmsId"), false}});
    // The unknown status is tested first, so a row that is both unknown and repeated shows dark
    // yellow. A row with fewer than seven values reads as an empty status.
    m_model->setRowStyler([this](const QVariantList &values, const QVariant &key) {
        PagedQueryModel::RowStyle s;
        if (values.value(6).toString() == kUnknown)
            s.foreground = QColor(Qt::darkYellow);
        else if (m_repeated.contains(key.toLongLong()))
            s.foreground = QColor(Qt::red);
        return s;
    });
    m_waitView = new QTableView(box);
    m_waitView->setObjectName(QStringLiteral("DBGE_wait"));
    m_waitView->setModel(m_model);
    m_waitView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_waitView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_waitView->horizontalHeader()->setStretchLastSection(true);
    connect(m_waitView, &QWidget::customContextMenuRequested, this, &SmsQueuePanel::showMenu);
    connect(m_waitView, &QTableView::doubleClicked, this, [this] { editCurrent(); });
    // The two answers to a message whose delivery is unknown, for the rows selected in the list.
    m_resendUnknownAction = new QAction(QStringLiteral("重新发送状态未知的短信(&U)"), this);
    m_resendUnknownAction->setObjectName(QStringLiteral("actionResendUnknown"));
    connect(m_resendUnknownAction, &QAction::triggered, this, &SmsQueuePanel::resendUnknown);
    m_markUnknownSentAction = new QAction(QStringLiteral("状态未知的短信已经发出(&K)"), this);
    m_markUnknownSentAction->setObjectName(QStringLiteral("actionMarkUnknownSent"));
    connect(m_markUnknownSentAction, &QAction::triggered, this, &SmsQueuePanel::markUnknownSent);
    // The list is what the panel is for: it keeps room for a good many rows however crowded the window is,
    // and takes whatever height the window adds.
    m_waitView->setMinimumHeight(m_waitView->horizontalHeader()->sizeHint().height() +
                                 8 * m_waitView->verticalHeader()->defaultSectionSize() +
                                 m_waitView->horizontalScrollBar()->sizeHint().height() + 2 * m_waitView->frameWidth());
    boxLayout->addWidget(m_waitView, 1);
    m_resultLabel = new QLabel(box);
    m_resultLabel->setObjectName(QStringLiteral("E_Result"));
    boxLayout->addWidget(m_resultLabel);
    layout->addWidget(box, 1);

    auto *pacing = new QGridLayout;
    m_totalCountEdit = digitsEdit(QStringLiteral("edtTotalCount"), this);
    m_waitMinEdit = digitsEdit(QStringLiteral("edtWaitMin"), this);
    m_intervalEdit = digitsEdit(QStringLiteral("edtInterval"), this);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("群发"), this));
    row1->addWidget(m_totalCountEdit);
    row1->addWidget(new QLabel(QStringLiteral("条后暂停"), this));
    row1->addWidget(m_waitMinEdit);
    row1->addWidget(new QLabel(QStringLiteral("分钟。"), this));
    row1->addWidget(new QLabel(QStringLiteral("两条短信之间间隔"), this));
    row1->addWidget(m_intervalEdit);
    row1->addWidget(new QLabel(QStringLiteral("秒。"), this));
    row1->addStretch(1);
    pacing->addLayout(row1, 0, 0);
    auto *note = new QLabel(QStringLiteral("注意：工信部规定09年6月中旬起所有的手机非节假日每小时不能超过200条，每天总"
                                           "量不能超过1000条，节假日每小时不能"
                                           "超过500条，每天总量不能超过2000条。请根据实际情况设置每条短信的间隔和群发后"
                                           "的暂停时间。由此带来的不便请广大"
                                           "用户谅解。"),
                            this);
    note->setWordWrap(true);
    pacing->addWidget(note, 1, 0);
    layout->addLayout(pacing);

    auto *buttons = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_dealButton = new QPushButton(QStringLiteral("开始发送"), this);
    m_dealButton->setObjectName(QStringLiteral("BB_DealSms"));
    m_stopButton = new QPushButton(QStringLiteral("停止发送"), this);
    m_stopButton->setObjectName(QStringLiteral("BB_StopSms"));
    m_stopButton->setEnabled(false);
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_dealButton);
    buttons->addWidget(m_stopButton);
    layout->addLayout(buttons);
    connect(m_dealButton, &QPushButton::clicked, this, &SmsQueuePanel::BB_DealSmsClick);
    connect(m_stopButton, &QPushButton::clicked, this, &SmsQueuePanel::BB_StopSmsClick);

    // Ticks once a minute while a pause lasts. pauseTick() counts the minutes.
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setInterval(60000);
    connect(m_pauseTimer, &QTimer::timeout, this, &SmsQueuePanel::pauseTick);
}

SmsQueue::Carrier SmsQueuePanel::carrier() const
{
    if (m_unicomOnly->isChecked())
        return SmsQueue::Carrier::Unicom;
    if (m_mobileOnly->isChecked())
        return SmsQueue::Carrier::Mobile;
    return SmsQueue::Carrier::All;
}

// m_thread is set in startRun() and cleared only in runEnded(), so it marks exactly the current
// run.
bool SmsQueuePanel::isSending() const
{
    return m_thread != nullptr;
}

// Removes exact duplicates, reports how many, and recounts repeated numbers. A DbError goes to the
// memo, but the list is reopened either way.
void SmsQueuePanel::refreshGrid()
{
    try {
        const int removed = SmsQueue::removeExactDuplicates();
        if (removed > 0)
            emit resultLine(QStringLiteral("手机号码和短信内容完全重复的记录：%1 条，已删除，时间：%2")
                                .arg(removed)
                                .arg(Dates::display(Clock::current().now())));
        countRepeats();
        SmsQueue::takeAddFlag();
    } catch (const DbError &e) {
        emit resultLine(e.message());
    }
    reopen();
}

// Not guarded here: a DbError reaches the caller. The set feeds the row styler, and the label
// turns red when any repeats exist.
void SmsQueuePanel::countRepeats()
{
    const QList<qint64> ids = SmsQueue::repeatedIds();
    m_repeated = QSet<qint64>(ids.begin(), ids.end());
    m_repeatLabel->setText(QStringLiteral("手机号码重复的记录数：%1").arg(ids.size()));
    m_repeatLabel->setStyleSheet(ids.isEmpty() ? QString() : QStringLiteral("color: red"));
}

// "全部" clears the filter. The others bind their carrier value to "MobileType = ?". The reload is
// followed by a new estimate and count.
void SmsQueuePanel::reopen()
{
    const SmsQueue::Carrier c = carrier();
    m_model->setFilter(c == SmsQueue::Carrier::All ? QString() : QStringLiteral("MobileType = ?"),
                       SmsQueue::carrierFilterValues(c));
    m_model->reload();
    updateEstimate();
}

void SmsQueuePanel::updateEstimate()
{
    // The estimate uses the filtered row count and the interval edit as it stands.
    const qint64 n = m_model->rowCount();
    m_resultLabel->setText(SmsQueuePacing::estimate(n, SmsQueuePacing::number(m_intervalEdit->text())));
    emit waitingCountChanged(n);
}

void SmsQueuePanel::setIdle(bool idle)
{
    m_dealButton->setEnabled(idle);
    m_stopButton->setEnabled(!idle);
}

void SmsQueuePanel::BB_DealSmsClick()
{
    if (isSending())
        return;
    if (m_model->rowCount() == 0) {
        emit resultLine(QStringLiteral("没有待发送短信"));
        return;
    }
    // Starting by hand during a pause ends the pause countdown, so a later tick cannot start a
    // second run.
    m_pauseTimer->stop();
    startRun();
}

void SmsQueuePanel::startRun()
{
    // Settings are taken from the edits at start. Changes made during the run apply only to the
    // next one.
    SmsSender::Settings s;
    s.carrier = carrier();
    s.totalCount = SmsQueuePacing::number(m_totalCountEdit->text());
    s.intervalSeconds = SmsQueuePacing::number(m_intervalEdit->text());
    s.beepOnError = DeviceHub::instance().state().isBeepError;
    s.linkFirst = true;
    // The thread is parented to the panel, and m_thread is set before start() so isSending() is
    // true from here on.
    auto *trd = new TSMSTrd(DeviceHub::instance(), s, nullptr, this);
    m_thread = trd;
    SmsSender *sender = trd->sender();
    // The pacing dots arrive as their own short lines.
    connect(sender, &SmsSender::memo, this, [this](const QString &t) { emit resultLine(t); });
    // Each progress value also reloads the list, so sent rows drop out while the run goes on.
    connect(sender, &SmsSender::progress, this, [this](int n) {
        m_progress->setValue(n);
        reopen();
    });
    connect(sender, &SmsSender::errorBeep, this, [] {
        for (int i = 0; i < 4; ++i)
            QApplication::beep();
    });
    // Only the run still current ends here: stopAndWait() may have ended it already.
    connect(
        sender, &SmsSender::ended, this,
        [this, trd](int end) {
            if (m_thread == trd)
                runEnded(end);
        },
        Qt::QueuedConnection);
    // The thread object deletes itself once finished. runEnded() has already dropped the pointer
    // by then.
    connect(trd, &QThread::finished, trd, &QObject::deleteLater);
    // QProgressBar takes an int, so the range is capped at INT_MAX.
    m_progress->setRange(0, int(qMin<qint64>(m_model->rowCount(), INT_MAX)));
    m_progress->setValue(0);
    setIdle(false);
    trd->start();
}

// Waits so the thread has finished before it is forgotten. After refreshing, a Paused end starts
// the pause countdown.
void SmsQueuePanel::runEnded(int end)
{
    if (m_thread)
        m_thread->wait();
    m_thread = nullptr;
    setIdle(true);
    refreshGrid();
    if (SmsSender::End(end) == SmsSender::End::Paused)
        startPause();
    emit dashboardRefresh();
}

void SmsQueuePanel::startPause()
{
    // Only the Wait kind starts a countdown. Any other kind shows its message and leaves the panel
    // idle.
    const SmsQueuePacing::Pause pause = SmsQueuePacing::pauseFor(m_waitMinEdit->text());
    if (pause.kind != SmsQueuePacing::Pause::Kind::Wait) {
        Prompt::info(pause.message);
        return; // the run ended: the buttons are idle again
    }
    emit resultLine(QStringLiteral("暂停%1分钟后开始发送（开始时间%2）")
                        .arg(pause.minutes)
                        .arg(Dates::display(Clock::current().now())));
    m_pauseCount = 0;
    m_pauseMemo.clear();
    m_pauseTimer->start();
}

// The edit is re-read each minute, so changing it during a pause changes the pause length. Example
// with "3": ticks 1 and 2 report "已暂停1分钟" and "已暂停2分钟", and tick 3 starts the next run. Text that
// is not a number starts it at the first tick.
void SmsQueuePanel::pauseTick()
{
    ++m_pauseCount;
    bool ok = false;
    const int minutes = m_waitMinEdit->text().trimmed().toInt(&ok);
    if (!ok || m_pauseCount >= minutes) {
        m_pauseCount = 0;
        m_pauseTimer->stop();
        BB_DealSmsClick();
        return;
    }
    emit resultLine(QStringLiteral("已暂停%1分钟").arg(m_pauseCount));
}

void SmsQueuePanel::BB_StopSmsClick()
{
    // The run ends after the message in hand; runEnded() returns the buttons to idle.
    m_pauseTimer->stop();
    // With no run, as during a pause, stopping only ends the countdown.
    if (m_thread) {
        m_stopButton->setEnabled(false);
        m_thread->requestStop();
    } else {
        setIdle(true);
    }
}

// Blocks the GUI with a wait cursor until the thread ends, then ends the run directly. The queued
// ended signal that follows finds m_thread cleared and is ignored.
void SmsQueuePanel::stopAndWait()
{
    m_pauseTimer->stop();
    if (!m_thread)
        return;
    m_stopButton->setEnabled(false);
    m_thread->requestStop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_thread->wait();
    QApplication::restoreOverrideCursor();
    const SmsSender::End end = m_thread->result();
    // A pause would start its timer again; the run is over for good.
    runEnded(int(end == SmsSender::End::Paused ? SmsSender::End::Stopped : end));
}

bool SmsQueuePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The event is consumed so the label does nothing else with the click.
    if (watched == m_repeatLabel && event->type() == QEvent::MouseButtonRelease) {
        try {
            countRepeats();
        } catch (const DbError &e) {
            emit resultLine(e.message());
        }
        m_waitView->viewport()->update(); // the red rows follow the new count
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Falls back to the current row when no whole row is selected. With neither, the list is empty.
QList<qint64> SmsQueuePanel::selectedIds() const
{
    QList<qint64> ids;
    const QModelIndexList rows = m_waitView->selectionModel()->selectedRows();
    for (const QModelIndex &i : rows)
        ids.append(m_model->keyAt(i.row()).toLongLong());
    if (ids.isEmpty() && m_waitView->currentIndex().isValid())
        ids.append(m_model->keyAt(m_waitView->currentIndex().row()).toLongLong());
    return ids;
}

// The menu is built on each request, while the two unknown-status actions are shared members.
// Items that need a row are disabled on an empty list, but clear all and refresh stay on.
void SmsQueuePanel::showMenu(const QPoint &pos)
{
    QMenu menu(this);
    const bool any = m_model->rowCount() > 0;
    QAction *del = menu.addAction(QStringLiteral("删除所选(&D)"), this, &SmsQueuePanel::deleteSelected);
    menu.addAction(QStringLiteral("清除全部(&A)"), this, &SmsQueuePanel::clearAll);
    menu.addAction(QStringLiteral("删除手机号码重复行(&R)"), this, &SmsQueuePanel::deleteRepeats);
    QAction *edit = menu.addAction(QStringLiteral("修改短信(&M)"), this, &SmsQueuePanel::editCurrent);
    menu.addAction(m_resendUnknownAction);
    menu.addAction(m_markUnknownSentAction);
    menu.addAction(QStringLiteral("刷新(&L)"), this, &SmsQueuePanel::refreshGrid);
    del->setEnabled(any);
    edit->setEnabled(any);
    m_resendUnknownAction->setEnabled(any);
    m_markUnknownSentAction->setEnabled(any);
    menu.exec(m_waitView->viewport()->mapToGlobal(pos));
}

void SmsQueuePanel::deleteSelected()
{
    try {
        SmsQueue::remove(selectedIds());
        countRepeats();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
    }
    reopen();
}

// The question comes before the check for a run, so the refusal is shown only after the user
// confirmed. The repeat set and label are reset without a new count.
void SmsQueuePanel::clearAll()
{
    if (!Prompt::ask(QStringLiteral("确定要删除所有的待发消息吗？")))
        return;
    if (isSending()) {
        Prompt::warning(QStringLiteral("正在发送短信，请先停止发送。"));
        return;
    }
    try {
        SmsQueue::removeAll();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
    }
    m_repeated.clear();
    m_repeatLabel->setText(QStringLiteral("手机号码重复的记录数：0"));
    m_repeatLabel->setStyleSheet(QString());
    reopen();
}

void SmsQueuePanel::deleteRepeats()
{
    try {
        const int n = SmsQueue::removeRepeatedNumbers();
        Prompt::info(n > 0 ? QStringLiteral("手机号码重复的记录：%1 条，已删除。").arg(n)
                           : QStringLiteral("没有重复记录。"));
        countRepeats();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
    }
    reopen();
}

// After a save the same row position is kept, clamped to the last row. Example: row 5 with 3 rows
// left selects row 2, and an empty list gives row -1, an invalid index.
void SmsQueuePanel::editCurrent()
{
    const QModelIndex current = m_waitView->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    TFEditSms editor(m_model->keyAt(row).toLongLong(), this);
    if (editor.exec() == QDialog::Accepted) {
        reopen();
        m_waitView->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
    }
}

// Keeps only the selected ids that isClaimed() reports. When none remain the user is told, so
// callers just return on an empty list.
QList<qint64> SmsQueuePanel::selectedUnknownIds() const
{
    QList<qint64> unknown;
    for (const qint64 id : selectedIds())
        if (SmsQueue::isClaimed(id))
            unknown.append(id);
    if (unknown.isEmpty())
        Prompt::info(QStringLiteral("所选短信不是“发送状态未知”的短信。"));
    return unknown;
}

void SmsQueuePanel::resendUnknown()
{
    // Only the operator may decide that a message in doubt goes again.
    try {
        const QList<qint64> unknown = selectedUnknownIds();
        if (unknown.isEmpty())
            return;
        // Checked after the selection test, so a selection with no unknown messages gets that
        // notice even during a run.
        if (isSending()) {
            Prompt::warning(QStringLiteral("正在发送短信，请先停止发送。"));
            return;
        }
        if (!Prompt::ask(QStringLiteral("这%1条短信可能已经发出，确定要再发送一次吗？").arg(unknown.size())))
            return;
        // Each message goes back to the queue through release(), and the next run sends it again.
        for (const qint64 id : unknown)
            SmsQueue::release(id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    reopen();
}

void SmsQueuePanel::markUnknownSent()
{
    // Most messages a stop left in doubt did reach the phone: the operator who checked its sent box logs them
    // as sent, and they are never sent again.
    int settled = 0;
    try {
        const QList<qint64> unknown = selectedUnknownIds();
        if (unknown.isEmpty())
            return;
        if (!Prompt::ask(
                QStringLiteral("确定这%1条短信已经发出了吗？它们将记入发送记录，不再发送。").arg(unknown.size())))
            return;
        for (const qint64 id : unknown)
            settled += SmsQueue::settleUnknown(id, true) ? 1 : 0;
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    if (settled > 0) {
        emit SmsQueue::Notifier::instance().sentCountChanged();
        emit dashboardRefresh();
    }
    // Outside the try, so a DbError here reaches the caller.
    countRepeats();
    reopen();
}
