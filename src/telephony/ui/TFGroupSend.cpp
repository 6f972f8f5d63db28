/*
 * Two paged grids drive the window: candidates filtered by category, carrier and recent-send
 * hours, and this operator's staged recipients. Every move goes through RecipientStaging or
 * GroupSendCandidates and then reloads both grids, which keeps their counts in step. Sending
 * checks the staged count, the text and the salutation, then runs GroupSendQueuing on a QThread
 * while the controls are locked. Progress comes back through queued calls, and a shared atomic
 * flag stops the run. When the thread finishes, the GUI thread reports the outcome and may close
 * the dialog, and closing empties the staged list.
 */
#include "TFGroupSend.h"

#include "SmsLibraryWindows.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "customers/RecipientStaging.h"
#include "customers/ui/CategoryTreeWidget.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "telephony/GroupSendQueuing.h"
#include "telephony/Salutation.h"
#include "telephony/SmsLength.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The grids keep their column layout in GLGroupSend.ini, one section each.
DataGrid *makeGrid(const char *name, const char *section, PagedQueryModel *model, QWidget *parent)
{
    auto *grid = new DataGrid(parent);
    grid->view()->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setLayoutFile(QStringLiteral("GLGroupSend.ini"), QLatin1String(section));
    // The constructor saves this layout again on finished, and only if it changed.
    grid->loadLayout();
    // With this policy, the QActions the constructor adds to the view form its right-click menu.
    grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

} // namespace

TFGroupSend::TFGroupSend(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_owner(RecipientStaging::owner())
    , m_fromSearch(args.value(QStringLiteral("fromSearch")).toBool())
    , m_tree(new CategoryTreeWidget(this))
    , m_carrier(new QComboBox(this))
    , m_hours(new QSpinBox(this))
    , m_candidates(new PagedQueryModel(this))
    , m_staged(new PagedQueryModel(this))
    , m_candidateCount(new QLabel(this))
    , m_stagedCount(new QLabel(this))
    , m_head(new QComboBox(this))
    , m_nickname(new QCheckBox(QStringLiteral("有昵称的客户自动忽略其它称呼类型"), this))
    , m_text(new QPlainTextEdit(this))
    , m_length(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFGroupSend"));
    setWindowTitle(QStringLiteral("群发短信"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    // A picker here: the tree's names and order are edited in the category windows.
    m_tree->setObjectName(QStringLiteral("TV_node"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    // A selection with id 0 is ignored; a real node ends the all-customers mode set by
    // BB_allCustomerClick.
    connect(m_tree, &CategoryTreeWidget::selectedChanged, this, [this](qint64 id) {
        if (id == 0)
            return;
        m_allCategories = false;
        showCandidates();
    });

    m_carrier->setObjectName(QStringLiteral("CB_mobileType"));
    // The item order matters: filter() maps index 1 and 2 to carriers and anything else to all.
    m_carrier->addItems({QStringLiteral("全部"), QStringLiteral("联通"), QStringLiteral("移动")});
    connect(m_carrier, &QComboBox::currentIndexChanged, this, [this] { showCandidates(); });
    m_hours->setObjectName(QStringLiteral("SE_Hour"));
    // 0 to 9999 hours, starting at 24, and every change filters the candidates again.
    m_hours->setRange(0, 9999);
    m_hours->setValue(24);
    connect(m_hours, &QSpinBox::valueChanged, this, [this] { showCandidates(); });

    GroupSendCandidates::show(*m_candidates);
    DataGrid *candidateGrid = makeGrid("DBG_customer", "Sec_customer", m_candidates, this);
    m_candidateView = candidateGrid->view();
    RecipientStaging::showStagedSms(*m_staged, m_owner);
    DataGrid *stagedGrid = makeGrid("DBG_ready", "Sec_ready", m_staged, this);
    m_stagedView = stagedGrid->view();
    // Layouts are saved on every close, accepted or not, but only for grids whose layout changed.
    connect(this, &QDialog::finished, this, [candidateGrid, stagedGrid] {
        for (DataGrid *grid : {candidateGrid, stagedGrid})
            if (grid->layoutChanged())
                grid->saveLayout();
    });
    m_candidateCount->setObjectName(QStringLiteral("L_count"));
    m_stagedCount->setObjectName(QStringLiteral("L_readyCount"));

    auto addAction = [this](QTableView *view, const QString &text, void (TFGroupSend::*slot)()) {
        auto *a = new QAction(text, view);
        connect(a, &QAction::triggered, this, slot);
        view->addAction(a);
    };
    addAction(m_candidateView, QStringLiteral("移到待发列表"), &TFGroupSend::BB_addClick);
    addAction(m_candidateView, QStringLiteral("全部移到待发列表"), &TFGroupSend::BB_addAllClick);
    addAction(m_stagedView, QStringLiteral("移除"), &TFGroupSend::BB_delClick);
    addAction(m_stagedView, QStringLiteral("全部移除"), &TFGroupSend::BB_delAllClick);
    // Double-clicking moves rows like the single-arrow buttons; selectedKeys uses the current
    // index when nothing is selected.
    connect(m_candidateView, &QTableView::doubleClicked, this, &TFGroupSend::BB_addClick);
    connect(m_stagedView, &QTableView::doubleClicked, this, &TFGroupSend::BB_delClick);

    m_head->setObjectName(QStringLiteral("cxCB_head"));
    m_head->addItems(Salutation::typeNames());
    m_head->setCurrentIndex(Salutation::kNone);
    m_nickname->setObjectName(QStringLiteral("CB_nickName"));

    m_text->setObjectName(QStringLiteral("M_sms"));
    // A custom menu replaces the editor's own so that it can offer inserting the salutation
    // placeholder.
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text, &QPlainTextEdit::customContextMenuRequested, this, &TFGroupSend::showMessageMenu);
    m_length->setObjectName(QStringLiteral("L_len"));
    auto showLength = [this] { m_length->setText(SmsLength::counterText(m_text->toPlainText())); };
    connect(m_text, &QPlainTextEdit::textChanged, this, showLength);
    showLength();

    m_progress->setObjectName(QStringLiteral("PB_progress"));
    m_progress->setVisible(false);

    addButton("BB_allCustomer", QStringLiteral("所有未发客户"), &TFGroupSend::BB_allCustomerClick);
    addButton("BB_add", QStringLiteral(">"), &TFGroupSend::BB_addClick);
    addButton("BB_addAll", QStringLiteral(">>"), &TFGroupSend::BB_addAllClick);
    addButton("BB_del", QStringLiteral("<"), &TFGroupSend::BB_delClick);
    addButton("BB_delAll", QStringLiteral("<<"), &TFGroupSend::BB_delAllClick);
    addButton("BB_smsLib", QStringLiteral("短信库..."), &TFGroupSend::BB_smsLibClick);
    addButton("BB_ok", QStringLiteral("确定(&S)"), &TFGroupSend::BB_okClick);
    // Hidden until setBusy(true) shows it during a queuing run.
    addButton("BB_cancel", QStringLiteral("取消"), &TFGroupSend::BB_cancelClick)->setVisible(false);
    // Close has no slot of its own; reject goes through done(), which empties the staged list.
    connect(addButton("BB_close", QStringLiteral("关闭(&C)"), nullptr), &QPushButton::clicked, this, &QDialog::reject);

    // Left: the categories; middle: candidates, the move buttons, the recipients; below: the message.
    auto *left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(m_buttons.value(QStringLiteral("BB_allCustomer")));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("号码类型："), this));
    filters->addWidget(m_carrier);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("不显示最近"), this));
    filters->addWidget(m_hours);
    filters->addWidget(new QLabel(QStringLiteral("小时内已发过短信的客户"), this));
    filters->addStretch();

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (const char *name : {"BB_add", "BB_addAll", "BB_del", "BB_delAll"}) {
        QPushButton *b = m_buttons.value(QLatin1String(name));
        b->setFixedWidth(48);
        moves->addWidget(b);
    }
    moves->addStretch();

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("客户列表"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("待发列表"), this), 0, 2);
    lists->addWidget(candidateGrid, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(stagedGrid, 1, 2);
    lists->addWidget(m_candidateCount, 2, 0);
    lists->addWidget(m_stagedCount, 2, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);

    auto *headRow = new QHBoxLayout;
    headRow->addWidget(new QLabel(QStringLiteral("称呼："), this));
    headRow->addWidget(m_head);
    headRow->addWidget(m_nickname);
    headRow->addStretch();
    headRow->addWidget(m_length);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_buttons.value(QStringLiteral("BB_cancel")));
    bottom->addStretch();
    for (const char *name : {"BB_smsLib", "BB_ok", "BB_close"})
        bottom->addWidget(m_buttons.value(QLatin1String(name)));

    auto *right = new QVBoxLayout;
    right->addLayout(filters);
    right->addLayout(lists, 3);
    right->addLayout(headRow);
    auto *textLabel = new QLabel(QStringLiteral("短信内容（?%?处换成每位客户的称呼）："), this);
    right->addWidget(textLabel);
    right->addWidget(m_text, 1);
    right->addLayout(bottom);

    auto *layout = new QHBoxLayout(this);
    auto *leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setMaximumWidth(260);
    layout->addWidget(leftBox);
    layout->addLayout(right, 1);

    try {
        // Rows left from a window that did not close (a crash) must not go out with the next message.
        if (!m_fromSearch)
            RecipientStaging::clearSms(m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCandidates();
    showStaged();
    // Applies the idle state, which also decides whether the library button is enabled.
    setBusy(false);
    resize(1100, 700);
}

TFGroupSend::~TFGroupSend()
{
    // Setting the flag makes the worker's progress callback return false, so run stops early.
    // Disconnecting first keeps the finished handler, which uses this, from running on a dialog
    // being destroyed. wait() then blocks until the worker has returned.
    if (m_thread) {
        m_cancel->store(true);
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

QPushButton *TFGroupSend::addButton(const char *name, const QString &text, void (TFGroupSend::*slot)())
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, Enter does not press a move button just because it has focus.
    b->setAutoDefault(false);
    if (slot)
        connect(b, &QPushButton::clicked, this, slot);
    // Kept by object name so setBusy can switch them all and the layout code can place them by
    // name.
    m_buttons.insert(QLatin1String(name), b);
    return b;
}

GroupSendCandidates::Filter TFGroupSend::filter() const
{
    GroupSendCandidates::Filter f;
    f.allCategories = m_allCategories;
    // In all-categories mode the node id is 0, whatever the tree shows.
    f.nodeId = m_allCategories ? 0 : m_tree->selectedId();
    f.carrier = m_carrier->currentIndex() == 1   ? SmsQueue::Carrier::Unicom
                : m_carrier->currentIndex() == 2 ? SmsQueue::Carrier::Mobile
                                                 : SmsQueue::Carrier::All;
    f.hours = m_hours->value();
    f.owner = m_owner;
    return f;
}

void TFGroupSend::showCandidates()
{
    // A failed reload is reported, but the counts are still refreshed from what the model holds.
    try {
        GroupSendCandidates::setFilter(*m_candidates, filter(), Clock::current().now());
        m_candidates->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    refreshCounts();
}

void TFGroupSend::showStaged()
{
    try {
        m_staged->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    refreshCounts();
}

void TFGroupSend::refreshCounts()
{
    m_candidateCount->setText(GroupSendCandidates::countText(m_candidates->rowCount()));
    m_stagedCount->setText(GroupSendCandidates::countText(m_staged->rowCount()));
}

QList<qint64> TFGroupSend::selectedKeys(QTableView *view, PagedQueryModel *model) const
{
    QList<qint64> keys;
    // Example: with no selected rows but a current cell on row 3, the key of row 3 is returned;
    // with neither, the list is empty and the callers do nothing.
    QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << view->currentIndex();
    for (const QModelIndex &i : rows)
        keys << model->keyAt(i.row()).toLongLong();
    return keys;
}

void TFGroupSend::BB_addClick()
{
    const QList<qint64> ids = selectedKeys(m_candidateView, m_candidates);
    if (ids.isEmpty())
        return;
    try {
        RecipientStaging::addSms(ids, m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // Both grids reload because a moved customer leaves the candidate list and appears among the
    // staged ones.
    showCandidates();
    showStaged();
}

void TFGroupSend::BB_addAllClick()
{
    try {
        // Works from the filter and the current time rather than from the grid's rows; the owner
        // travels in the filter.
        GroupSendCandidates::stageAll(filter(), Clock::current().now());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCandidates();
    showStaged();
}

void TFGroupSend::BB_delClick()
{
    const QList<qint64> ids = selectedKeys(m_stagedView, m_staged);
    if (ids.isEmpty())
        return;
    try {
        RecipientStaging::removeSms(ids, m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCandidates();
    showStaged();
}

void TFGroupSend::BB_delAllClick()
{
    try {
        RecipientStaging::clearSms(m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCandidates();
    showStaged();
}

void TFGroupSend::BB_allCustomerClick()
{
    // Stays on until a real tree node is selected.
    m_allCategories = true;
    showCandidates();
}

void TFGroupSend::BB_smsLibClick()
{
    // A cancelled choice leaves the text as it is.
    if (const std::optional<QString> text = chooseSmsLibraryText(this))
        m_text->setPlainText(*text);
}

void TFGroupSend::insertSalutation()
{
    // Inserted at the cursor, replacing any selection, and focus goes back to the editor so typing
    // can continue there.
    m_text->textCursor().insertText(Salutation::placeholder());
    m_text->setFocus();
}

void TFGroupSend::showMessageMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PM_sms"));
    menu.addAction(QStringLiteral("插入称呼"), this, &TFGroupSend::insertSalutation);
    menu.addSeparator();
    QAction *copy = menu.addAction(QStringLiteral("复制"), m_text, &QPlainTextEdit::copy);
    // Copy is enabled only with a selection and paste only when the editor can paste; exec blocks
    // until the menu closes.
    copy->setEnabled(m_text->textCursor().hasSelection());
    QAction *paste = menu.addAction(QStringLiteral("粘贴"), m_text, &QPlainTextEdit::paste);
    paste->setEnabled(m_text->canPaste());
    menu.exec(m_text->mapToGlobal(pos));
}

void TFGroupSend::setBusy(bool busy)
{
    // All registered buttons are switched first, and then the cancel and library buttons are set
    // on their own, so this order matters. Example: when idle, cancel ends disabled and hidden,
    // and the library button is enabled only if TFManSmsLib is registered.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setEnabled(!busy);
    m_buttons.value(QStringLiteral("BB_cancel"))->setEnabled(busy);
    m_buttons.value(QStringLiteral("BB_cancel"))->setVisible(busy);
    m_buttons.value(QStringLiteral("BB_smsLib"))
        ->setEnabled(!busy && WindowRegistry::has(QStringLiteral("TFManSmsLib")));
    m_progress->setVisible(busy);
    // The tree, filters, grids and editor are locked too, so the selection and the text cannot be
    // changed while a run is going.
    for (QWidget *w : std::initializer_list<QWidget *>{m_tree, m_carrier, m_hours, m_candidateView, m_stagedView,
                                                       m_head, m_nickname, m_text})
        w->setEnabled(!busy);
}

void TFGroupSend::BB_okClick()
{
    // A second click while the worker runs does nothing.
    if (m_thread)
        return;
    int staged = 0;
    try {
        // Read from the database first; the count also sets the starting progress range.
        staged = RecipientStaging::stagedSmsCount(m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    if (staged == 0) {
        Prompt::warning(QStringLiteral("不能发送消息。\n\r\n\r必须选择客户。"));
        return;
    }
    // The normalised text is written back so the editor shows exactly what will be queued, and the
    // checks below run on that text.
    const QString text = Salutation::normalise(m_text->toPlainText());
    if (text != m_text->toPlainText())
        m_text->setPlainText(text);
    if (text.isEmpty()) {
        Prompt::warning(QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。"));
        return;
    }
    const QString split = SmsLength::splitQuestion(text);
    // An empty question means there is nothing to ask; otherwise answering no stops here.
    if (!split.isEmpty() && !Prompt::ask(split))
        return;
    const int type = m_head->currentIndex();
    const Salutation::Check check = Salutation::check(text, type);
    // A placeholder without a type, or a type without a placeholder, is always refused.
    if (check == Salutation::Check::TypeWithoutPlaceholder || check == Salutation::Check::PlaceholderWithoutType) {
        Prompt::warning(Salutation::checkMessage(check));
        return;
    }
    // For a text with no salutation at all, answering yes to the question returns without queuing.
    if (check == Salutation::Check::NoSalutation && Prompt::ask(Salutation::checkMessage(check)))
        return;

    GroupSendQueuing::Request request;
    request.owner = m_owner;
    request.text = text;
    request.salutationType = type;
    request.useNickname = m_nickname->isChecked();

    setBusy(true);
    // The range starts at the staged count; each progress call from the worker replaces the
    // maximum with its own total.
    m_progress->setRange(0, staged);
    m_progress->setValue(0);
    // A fresh flag for each run, so a cancel left over from an earlier run does not stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    struct Outcome {
        GroupSendQueuing::Result result;
        QString error;
    };
    // Shared by the worker, which fills it, and the finished handler, which reads it after the
    // thread has ended.
    auto outcome = std::make_shared<Outcome>();
    auto cancel = m_cancel;
    // The QPointer lets the posted update check that the progress bar still exists before touching
    // it.
    QPointer<QProgressBar> bar = m_progress;
    // The lambda captures copies of the request and the shared pointers, but not this, so the
    // worker does not reach into the dialog.
    m_thread = QThread::create([request, outcome, cancel, bar] {
        try {
            outcome->result = GroupSendQueuing::run(request, [cancel, bar](int done, int total) {
                // Progress is posted to the bar's thread as a queued call rather than set from the
                // worker.
                QMetaObject::invokeMethod(
                    bar,
                    [bar, done, total] {
                        if (bar) {
                            bar->setMaximum(total);
                            bar->setValue(done);
                        }
                    },
                    Qt::QueuedConnection);
                // Returning false once the flag is set is how both the cancel button and the
                // destructor stop the run.
                return !cancel->load();
            });
        } catch (const DbError &e) {
            // Only the message is kept; the finished handler shows it on the GUI thread.
            outcome->error = e.message();
        }
        // Runs after both a normal return and a DbError, closing the connection the worker used.
        Db::closeConnection();
    });
    // Runs on the GUI thread because this is the context object. m_thread is cleared first so
    // BB_okClick and done() work again, and the controls are unlocked before any message box
    // appears.
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        setBusy(false);
        if (!outcome->error.isEmpty()) {
            Prompt::error(QStringLiteral("保存出错！\r\n") + outcome->error);
            // A failed run counts as 0 queued and not cancelled.
            queuingEnded(0, false);
            return;
        }
        const GroupSendQueuing::Result &r = outcome->result;
        if (r.cancelled) {
            queuingEnded(0, true);
            return;
        }
        // These notices come before the question that queuingEnded asks.
        if (r.blanks > 0)
            Prompt::info(GroupSendQueuing::blanksMessage(r.blanks));
        if (!r.queue.rejected.isEmpty())
            Prompt::warning(r.queue.message());
        queuingEnded(r.queue.queued, false);
    });
    m_thread->start();
}

void TFGroupSend::queuingEnded(int queued, bool cancelled)
{
    showCandidates();
    showStaged();
    emit queuingFinished(queued, cancelled);
    // Example: after a cancel, or when 0 rows were queued and the staged grid still holds rows, no
    // question is asked, so the user can adjust the list and retry.
    if (cancelled || (queued == 0 && m_staged->rowCount() > 0))
        return;
    // Answering no closes the dialog through accept(); answering yes keeps it open.
    if (!Prompt::ask(GroupSendQueuing::doneQuestion(queued)))
        accept();
}

void TFGroupSend::BB_cancelClick()
{
    // Only sets the flag; the worker stops at its next progress callback, and the result arrives
    // through the finished handler.
    if (m_cancel)
        m_cancel->store(true);
}

void TFGroupSend::done(int result)
{
    // Any close, whether accept or reject, is ignored while the worker runs.
    if (m_thread)
        return;
    try {
        // The list is emptied on every close, accepted or rejected; an error is shown, but the
        // dialog still closes.
        RecipientStaging::clearSms(m_owner);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    QDialog::done(result);
}
