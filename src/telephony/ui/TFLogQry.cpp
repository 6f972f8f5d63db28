/*
 * Shows the SMS sending log as a filtered, paged grid and acts on the rows the user picks. The
 * constructor builds the filter boxes, the command buttons and the grid, then runs a first query.
 * BB_queryClick turns the boxes into a SmsLog::Filter, stores it in m_shown and hands it to the
 * model, and reread reloads the model and refreshes the row count. Reply, forward and double-click
 * open the registered sender window with values read from model rows. Resend, delete and clear-all
 * change the log, reread it and ask for the SMS counters to be refreshed, and a changed grid
 * layout is saved on close.
 */
#include "TFLogQry.h"

#include "app/CounterRefresh.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Registry name of the sending window; reply, forward and double-click open it only when
// WindowRegistry has it.
const QString kSender = QStringLiteral("TFSendOneSms");

// Exporting and printing the log is part of the SMS right.
bool exportForbidden()
{
    // Asked anew on each call rather than stored, so exportTo, BB_exportClick and print each check
    // the right themselves.
    return DataModule::instance().isForbidden(QStringLiteral("L5"));
}

// The main window's caption is the product, edition and version followed by a marker (the shared database);
// the windows it opens carry the same marker.
QString mainTitleSuffix(const QWidget *parent)
{
    // With no parent there is no window to match, and the suffix is empty.
    const QWidget *main = parent ? parent->window() : nullptr;
    const QString head = DataModule::productName() + QStringLiteral("单机版") + DataModule::programVersion();
    // A suffix comes only from a window named TFMainFrm whose caption starts with the full head; a
    // caption of head plus " [X]" gives " [X]", and anything else gives an empty string.
    if (main && main->objectName() == QLatin1String("TFMainFrm") && main->windowTitle().startsWith(head))
        return main->windowTitle().mid(head.size());
    return {};
}

} // namespace

TFLogQry::TFLogQry(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_mobileNo(new QLineEdit(this))
    , m_success(new QComboBox(this))
    , m_fromTick(new QCheckBox(QStringLiteral("发送日期从"), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_name(new QLineEdit(this))
    , m_nodeName(new QLineEdit(this))
    , m_smsInfo(new QLineEdit(this))
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFLogQry"));
    // A title argument replaces the default caption, and the main window's marker is appended in
    // both cases.
    setWindowTitle(args.value(QStringLiteral("title"), QStringLiteral("查询已发短信")).toString() +
                   mainTitleSuffix(parent));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    m_mobileNo->setObjectName(QStringLiteral("E_mobileNo"));
    m_success->setObjectName(QStringLiteral("CB_isOk"));
    m_success->addItems({QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("所有")});
    // Index 2 is the third item, so a new dialog starts with filter() mapping the box to
    // Success::All.
    m_success->setCurrentIndex(2);
    m_fromTick->setObjectName(QStringLiteral("CB_from"));
    m_toTick->setObjectName(QStringLiteral("CB_to"));
    m_from->setObjectName(QStringLiteral("DT_from"));
    m_to->setObjectName(QStringLiteral("DT_to"));
    // The date edits start at today but bound nothing until their tick boxes are checked, because
    // filter() reads them only then.
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    m_name->setObjectName(QStringLiteral("E_name"));
    m_nodeName->setObjectName(QStringLiteral("E_nodeName"));
    m_smsInfo->setObjectName(QStringLiteral("E_smsInfo"));

    auto *conds = new QGridLayout;
    conds->addWidget(new QLabel(QStringLiteral("手机号码"), this), 0, 0);
    conds->addWidget(m_mobileNo, 0, 1);
    conds->addWidget(new QLabel(QStringLiteral("发送成功"), this), 0, 2);
    conds->addWidget(m_success, 0, 3);
    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    dates->addStretch();
    conds->addLayout(dates, 0, 4, 1, 2);
    conds->addWidget(new QLabel(QStringLiteral("姓名"), this), 1, 0);
    conds->addWidget(m_name, 1, 1);
    conds->addWidget(new QLabel(QStringLiteral("所属目录"), this), 1, 2);
    conds->addWidget(m_nodeName, 1, 3);
    conds->addWidget(new QLabel(QStringLiteral("短信内容"), this), 1, 4);
    conds->addWidget(m_smsInfo, 1, 5);
    auto *query = new QPushButton(QStringLiteral("查询(&F)"), this);
    query->setObjectName(QStringLiteral("BB_query"));
    // Auto-default is off so that Enter in a line edit runs the query once through returnPressed,
    // without also clicking a default button.
    query->setAutoDefault(false);
    connect(query, &QPushButton::clicked, this, &TFLogQry::BB_queryClick);
    conds->addWidget(query, 1, 6);
    conds->setColumnStretch(5, 1);
    for (QLineEdit *e : {m_mobileNo, m_name, m_nodeName, m_smsInfo})
        connect(e, &QLineEdit::returnPressed, this, &TFLogQry::BB_queryClick);

    auto *actions = new QHBoxLayout;
    const QList<std::tuple<const char *, QString, void (TFLogQry::*)()>> commands{
        {"BB_reply", QStringLiteral("回复短信(&S)"), &TFLogQry::BB_replyClick},
        {"BB_forward", QStringLiteral("转发短信(&F)"), &TFLogQry::BB_forwardClick},
        {"BB_resend", QStringLiteral("重发短信(&R)"), &TFLogQry::BB_resendClick},
        {"BB_delete", QStringLiteral("删除(&D)"), &TFLogQry::BB_deleteClick},
        {"BB_clearAll", QStringLiteral("清除全部(&A)"), &TFLogQry::BB_clearAllClick},
        {"BB_export", QStringLiteral("导出(&E)"), &TFLogQry::BB_exportClick},
        {"BB_print", QStringLiteral("打印(&P)"), &TFLogQry::BB_printClick}};
    // Each table entry becomes a button with that object name, so button() can find it later; the
    // constructor uses this to enable or hide some of them.
    for (const auto &[name, text, slot] : commands) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
    }
    actions->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);

    // The model gets its query and columns before the grid uses it, so columnOf below can find
    // SmsLogId, CurTime and SmsInfo.
    SmsLog::setupModel(*m_model);
    m_grid->setObjectName(QStringLiteral("DBG_log"));
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLSmsLog.ini"), QStringLiteral("Grid"));
    {
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("SmsLogId"))}); // the key is for the program
        // Header signals are held back while the default sort indicator and widths are set;
        // loadLayout afterwards may replace these with the user's saved layout.
        const QSignalBlocker quiet(m_grid->view()->horizontalHeader());
        QHeaderView *header = m_grid->view()->horizontalHeader();
        header->setSortIndicator(m_model->columnOf(QStringLiteral("CurTime")), Qt::DescendingOrder);
        // Room for a whole time and a readable part of the message until the user sets a layout.
        header->resizeSection(m_model->columnOf(QStringLiteral("CurTime")), 150);
        header->resizeSection(m_model->columnOf(QStringLiteral("SmsInfo")), 300);
    }
    m_grid->loadLayout();
    connect(m_grid, &DataGrid::rowActivated, this, &TFLogQry::DBG_logDblClick);
    QTableView *view = m_grid->view();
    // The view's right-click menu runs the same delete and clear-all slots as the buttons.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteChosen = new QAction(QStringLiteral("删除所选(&D)"), view);
    deleteChosen->setObjectName(QStringLiteral("actionDelete"));
    connect(deleteChosen, &QAction::triggered, this, &TFLogQry::BB_deleteClick);
    auto *clearAll = new QAction(QStringLiteral("清除全部(&A)"), view);
    clearAll->setObjectName(QStringLiteral("actionClearAll"));
    connect(clearAll, &QAction::triggered, this, &TFLogQry::BB_clearAllClick);
    view->addActions({deleteChosen, clearAll});

    auto *status = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("lblCount"));
    status->addWidget(m_count);
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // The composer is another piece of the program; without it these commands have nothing to open.
    const bool canCompose = WindowRegistry::has(kSender);
    // When the sender is absent, reply and forward are disabled rather than hidden; double-click
    // checks the registry itself and does nothing.
    button(QStringLiteral("BB_reply"))->setEnabled(canCompose);
    button(QStringLiteral("BB_forward"))->setEnabled(canCompose);
    // Visibility is decided once, at construction; the export and print paths check the right
    // again on every call.
    for (const char *b : {"BB_export", "BB_print"})
        button(QLatin1String(b))->setVisible(!exportForbidden());

    // Opened for one customer: only that number's attempts.
    m_mobileNo->setText(args.value(QStringLiteral("mobileNo")).toString().trimmed());
    // The box is filled before this first query, so the argument's number is already part of the
    // stored filter.
    BB_queryClick();
    resize(1000, 640);
}

QPushButton *TFLogQry::button(const QString &objectName) const
{
    // Searches all descendants by object name and returns null for a name the constructor did not
    // create.
    return findChild<QPushButton *>(objectName);
}

SmsLog::Filter TFLogQry::filter() const
{
    SmsLog::Filter f;
    f.mobileNo = m_mobileNo->text();
    // The combo index maps to a success value: 0 to Sent, 1 to Failed and 2 to All. qBound keeps
    // the index within 0..2, so with no current item (index -1) the lookup reads Sent instead of
    // running outside the array.
    static const SmsLog::Success byIndex[] = {SmsLog::Success::Sent, SmsLog::Success::Failed, SmsLog::Success::All};
    f.success = byIndex[qBound(0, m_success->currentIndex(), 2)];
    // A date bound is set only while its tick is checked; otherwise from and to keep the Filter's
    // defaults.
    if (m_fromTick->isChecked())
        f.from = m_from->date();
    if (m_toTick->isChecked())
        f.to = m_to->date();
    f.customName = m_name->text();
    f.nodeName = m_nodeName->text();
    f.smsInfo = m_smsInfo->text();
    return f;
}

void TFLogQry::reread()
{
    try {
        // A failed reload is reported, and the count still shows whatever rows the model holds.
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    showCount();
}

void TFLogQry::showCount()
{
    m_count->setText(QStringLiteral("记录数：%1").arg(m_model->rowCount()));
}

QList<qint64> TFLogQry::chosenIds() const
{
    QList<qint64> ids;
    try {
        // Keys are read for each selected grid row. If reading any key fails, the whole list is
        // dropped, so callers get an empty list and stop.
        for (const int row : m_grid->selectedRows())
            ids << m_model->keyAt(row).toLongLong();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        ids.clear();
    }
    return ids;
}

void TFLogQry::BB_queryClick()
{
    // The filter is stored before it is applied. BB_clearAllClick therefore deletes what the grid
    // lists, even if the boxes were edited after the query.
    m_shown = filter();
    SmsLog::show(*m_model, m_shown);
    reread();
    // After the reload the old selection would point at different rows, so it is cleared.
    m_grid->view()->clearSelection();
}

void TFLogQry::openSender(const QVariantMap &args)
{
    // The registry is checked here as well, because the reply and forward buttons are only set up
    // at construction.
    if (WindowRegistry::has(kSender))
        WindowRegistry::open(kSender, args, this);
}

void TFLogQry::DBG_logDblClick(int row)
{
    // A negative row means the activation was not on a data row.
    if (row < 0 || !WindowRegistry::has(kSender))
        return;
    // Mode view passes the row's number and text to the sender for viewing.
    openSender({{QStringLiteral("mobileNo"), m_model->value(row, QStringLiteral("MobileNo")).toString()},
                {QStringLiteral("text"), m_model->value(row, QStringLiteral("SmsInfo")).toString()},
                {QStringLiteral("mode"), QStringLiteral("view")}});
}

void TFLogQry::BB_replyClick()
{
    // One reply per number, however many of its attempts are chosen.
    QStringList numbers;
    // Rows are walked in selection order and blank numbers are skipped. For example, three chosen
    // rows with numbers A, A and B give the list A;B.
    for (const int row : m_grid->selectedRows()) {
        const QString n = m_model->value(row, QStringLiteral("MobileNo")).toString().trimmed();
        if (!n.isEmpty() && !numbers.contains(n))
            numbers << n;
    }
    if (numbers.isEmpty())
        return;
    // The semicolon-joined numbers go in mobileNo, with empty text and mode.
    openSender({{QStringLiteral("mobileNo"), numbers.join(QLatin1Char(';'))},
                {QStringLiteral("text"), QString()},
                {QStringLiteral("mode"), QString()}});
}

void TFLogQry::BB_forwardClick()
{
    // Forward uses only the current row, not the whole selection, and sends its text with no
    // number.
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    openSender({{QStringLiteral("mobileNo"), QString()},
                {QStringLiteral("text"), m_model->value(row, QStringLiteral("SmsInfo")).toString()},
                {QStringLiteral("mode"), QStringLiteral("forward")}});
}

void TFLogQry::BB_resendClick()
{
    const QList<qint64> ids = chosenIds();
    // With no chosen rows, or a declined question, the method ends here without touching the log.
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选发送失败的短信后重新发送吗？")))
        return;
    SmsLog::ResendResult result;
    try {
        result = SmsLog::resend(ids);
    } catch (const DbError &e) {
        // On a database error the log is still reread, so the grid shows what the database holds
        // after the failed move.
        Prompt::error(QStringLiteral("重发出错，没有短信被移动。\r\n") + e.message());
        reread();
        return;
    }
    // The refused entries are placed in an SmsQueue::EnqueueResult so that the warning uses that
    // type's message for rejected entries; the count of moved messages follows.
    if (!result.refused.isEmpty()) {
        SmsQueue::EnqueueResult refused;
        refused.rejected = result.refused;
        Prompt::warning(refused.message());
    }
    Prompt::info(SmsLog::resendMessage(result.moved));
    reread();
    // Resend, delete and clear-all each change stored SMS data, so each one requests a refresh of
    // the SMS counters after rereading.
    CounterRefresh::request(CounterRefresh::Sms);
}

void TFLogQry::BB_deleteClick()
{
    const QList<qint64> ids = chosenIds();
    if (ids.isEmpty())
        return;
    try {
        // On failure nothing is reread, and the grid keeps its rows.
        SmsLog::remove(ids);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
        return;
    }
    reread();
    CounterRefresh::request(CounterRefresh::Sms);
}

void TFLogQry::BB_clearAllClick()
{
    // With no listed rows, nothing is asked and nothing is removed.
    if (m_model->rowCount() == 0 || !Prompt::ask(QStringLiteral("确定要清空所有的日志吗？")))
        return;
    // Every row the grid lists goes, in one statement, however many there are.
    try {
        // This uses m_shown, the filter of the last query, not the current contents of the boxes.
        SmsLog::removeMatching(m_shown);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
        return;
    }
    reread();
    CounterRefresh::request(CounterRefresh::Sms);
}

bool TFLogQry::exportTo(const QString &path)
{
    // Checked here as well as on the button: the right decides, not the button's state.
    return !exportForbidden() && m_grid->exportAndReport(path);
}

void TFLogQry::BB_exportClick()
{
    if (exportForbidden())
        return;
    // An empty path means the file choice was cancelled.
    if (const QString path = m_grid->askExcelOrTextPath(); !path.isEmpty())
        exportTo(path);
}

bool TFLogQry::print()
{
    if (exportForbidden())
        return false;
    // The dialog's caption, marker included, is passed as the print title.
    m_grid->print(windowTitle());
    return true;
}

void TFLogQry::BB_printClick()
{
    print();
}

void TFLogQry::done(int result)
{
    // Accept, reject and the close button all end here, so a changed column layout is written back
    // to GLSmsLog.ini before the dialog closes.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
