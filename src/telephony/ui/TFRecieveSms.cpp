/*
 * Lists the messages received from the phone, filtered by the boxes at the top, and acts on the
 * chosen rows. BB_queryClick hands filter() to ReceivedSms::show and then reread() runs the model,
 * so each query, delete or customer save ends in a fresh read and a new record count. Replying,
 * forwarding and double-click viewing all go through openSender to the TFSendOneSms window, and
 * the customer commands open TFEditPerson or TFSearchPerson; each is enabled only when
 * WindowRegistry has that window. The grid's column layout is loaded at construction and saved in
 * done().
 */
#include "TFRecieveSms.h"

#include "app/CounterRefresh.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "customers/ui/TFEditPerson.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kSender = QStringLiteral("TFSendOneSms");
const QString kEditor = QStringLiteral("TFEditPerson");
const QString kSearch = QStringLiteral("TFSearchPerson");
// What the download writes for a sender who is not a customer.
const QString kUnknown = QStringLiteral("未知");

// Exporting and printing messages is part of the SMS right.
bool exportForbidden()
{
    return DataModule::instance().isForbidden(QStringLiteral("L5"));
}

// The main window's caption is the product, edition and version followed by a marker (the shared database);
// the windows it opens carry the same marker.
QString mainTitleSuffix(const QWidget *parent)
{
    // window() walks up to the top-level widget, so this works for any widget inside the main
    // window, not just the main window itself.
    const QWidget *main = parent ? parent->window() : nullptr;
    const QString head = DataModule::productName() + QStringLiteral("单机版") + DataModule::programVersion();
    // Returns what follows the known head. For example, a caption of head + "(共享)" gives "(共享)".
    // Any other parent, or a caption without that head, gives an empty suffix and the caption
    // stays plain.
    if (main && main->objectName() == QLatin1String("TFMainFrm") && main->windowTitle().startsWith(head))
        return main->windowTitle().mid(head.size());
    return {};
}

} // namespace

TFRecieveSms::TFRecieveSms(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_content(new QLineEdit(this))
    , m_fromTick(new QCheckBox(QStringLiteral("接收日期从"), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_name(new QLineEdit(this))
    , m_nodeName(new QLineEdit(this))
    , m_company(new QLineEdit(this))
    , m_mobileNo(new QLineEdit(this))
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFRecieveSms"));
    // The "title" argument replaces only the first part; the main window's marker is appended in
    // both cases.
    setWindowTitle(args.value(QStringLiteral("title"), QStringLiteral("接收的短信")).toString() +
                   mainTitleSuffix(parent));
    // A dialog has no maximize button by default, and this list benefits from the extra room.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    m_content->setObjectName(QStringLiteral("E_content"));
    m_fromTick->setObjectName(QStringLiteral("CB_from"));
    m_toTick->setObjectName(QStringLiteral("CB_to"));
    m_from->setObjectName(QStringLiteral("DT_from"));
    m_to->setObjectName(QStringLiteral("DT_to"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    m_name->setObjectName(QStringLiteral("E_name"));
    m_nodeName->setObjectName(QStringLiteral("E_nodeName"));
    m_company->setObjectName(QStringLiteral("E_company"));
    m_mobileNo->setObjectName(QStringLiteral("E_mobileNo"));

    auto *conds = new QGridLayout;
    conds->addWidget(new QLabel(QStringLiteral("短信内容包含"), this), 0, 0);
    conds->addWidget(m_content, 0, 1, 1, 3);
    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    dates->addStretch();
    conds->addLayout(dates, 0, 4, 1, 2);
    conds->addWidget(new QLabel(QStringLiteral("姓名"), this), 1, 0);
    conds->addWidget(m_name, 1, 1);
    conds->addWidget(new QLabel(QStringLiteral("所属目录"), this), 1, 2);
    conds->addWidget(m_nodeName, 1, 3);
    conds->addWidget(new QLabel(QStringLiteral("单位名称"), this), 1, 4);
    conds->addWidget(m_company, 1, 5);
    conds->addWidget(new QLabel(QStringLiteral("手机号码"), this), 2, 0);
    conds->addWidget(m_mobileNo, 2, 1);
    auto *query = new QPushButton(QStringLiteral("查询(&Q)"), this);
    query->setObjectName(QStringLiteral("BB_query"));
    query->setAutoDefault(false);
    connect(query, &QPushButton::clicked, this, &TFRecieveSms::BB_queryClick);
    conds->addWidget(query, 2, 5, Qt::AlignRight);
    conds->setColumnStretch(5, 1);
    for (QLineEdit *e : {m_content, m_name, m_nodeName, m_company, m_mobileNo})
        connect(e, &QLineEdit::returnPressed, this, &TFRecieveSms::BB_queryClick);

    auto *actions = new QHBoxLayout;
    const QList<std::tuple<const char *, QString, void (TFRecieveSms::*)()>> commands{
        {"BB_reply", QStringLiteral("回复(&R)"), &TFRecieveSms::BB_replyClick},
        {"BB_forward", QStringLiteral("转发(&F)"), &TFRecieveSms::BB_forwardClick},
        {"BB_delete", QStringLiteral("删除(&D)"), &TFRecieveSms::BB_deleteClick},
        {"BB_viewCustomer", QStringLiteral("查看客户资料(&V)"), &TFRecieveSms::BB_viewCustomerClick},
        {"BB_copyCustomer", QStringLiteral("复制到通讯录(&C)"), &TFRecieveSms::BB_copyCustomerClick},
        {"BB_export", QStringLiteral("导出(&E)"), &TFRecieveSms::BB_exportClick},
        {"BB_print", QStringLiteral("打印(&P)"), &TFRecieveSms::BB_printClick}};
    for (const auto &[name, text, slot] : commands) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
    }
    actions->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);

    ReceivedSms::setupModel(*m_model);
    m_grid->setObjectName(QStringLiteral("DBG_sms"));
    m_grid->setModel(m_model);
    // The layout file and section hold the user's column widths and order between sessions.
    m_grid->setLayoutFile(QStringLiteral("GLReceiveSms.ini"), QStringLiteral("Grid"));
    {
        // The key and the read mark are for the program: bold already shows what is unread.
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("sms_id")), m_model->columnOf(QStringLiteral("isRead"))});
        // Blocks the header's signals while the default sort and widths are set, so nothing
        // connected to the header reacts to these defaults as if the user had changed them.
        const QSignalBlocker quiet(m_grid->view()->horizontalHeader());
        QHeaderView *header = m_grid->view()->horizontalHeader();
        header->setSortIndicator(m_model->columnOf(QStringLiteral("sms_time")), Qt::DescendingOrder);
        header->resizeSection(m_model->columnOf(QStringLiteral("sms_time")), 150);
        header->resizeSection(m_model->columnOf(QStringLiteral("sms_content")), 320);
    }
    // Loaded after the defaults, so a saved layout overrides them and the defaults only apply the
    // first time.
    m_grid->loadLayout();
    connect(m_grid, &DataGrid::rowActivated, this, &TFRecieveSms::DBG_smsDblClick);
    connect(m_grid->view(), &QAbstractItemView::clicked, this, &TFRecieveSms::DBG_smsClick);

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("记录数："), this));
    m_count->setObjectName(QStringLiteral("E_recCount"));
    status->addWidget(m_count);
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // The composer and the customer windows are other pieces of the program; without them these commands
    // have nothing to open.
    const bool canCompose = WindowRegistry::has(kSender);
    // button() finds these by object name; they all exist, because the loop above created them.
    button(QStringLiteral("BB_reply"))->setEnabled(canCompose);
    button(QStringLiteral("BB_forward"))->setEnabled(canCompose);
    button(QStringLiteral("BB_viewCustomer"))->setEnabled(WindowRegistry::has(kEditor));
    button(QStringLiteral("BB_copyCustomer"))->setEnabled(WindowRegistry::has(kEditor));
    // Checked once here, so a change in rights takes effect only when the window is opened again.
    // exportTo and print check again on each call.
    for (const char *b : {"BB_export", "BB_print"})
        button(QLatin1String(b))->setVisible(!exportForbidden());

    // Opened for one customer (the customer editor's "已收短信"): only that number's messages.
    m_mobileNo->setText(args.value(QStringLiteral("mobileNo")).toString().trimmed());
    // Runs after "mobileNo" is put in its box, so the first list is already limited to that
    // number.
    BB_queryClick();
    resize(1000, 640);
}

QPushButton *TFRecieveSms::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

ReceivedSms::Filter TFRecieveSms::filter() const
{
    // An unticked date box leaves that end of the range unset in the filter, whatever date its
    // editor shows.
    ReceivedSms::Filter f;
    f.content = m_content->text();
    if (m_fromTick->isChecked())
        f.from = m_from->date();
    if (m_toTick->isChecked())
        f.to = m_to->date();
    f.customName = m_name->text();
    f.nodeName = m_nodeName->text();
    f.customCompany = m_company->text();
    f.mobileNo = m_mobileNo->text();
    return f;
}

void TFRecieveSms::reread()
{
    try {
        // A failed read shows the error, but the count is still set below from whatever rows the
        // model holds.
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    m_count->setText(QString::number(m_model->rowCount()));
}

QList<qint64> TFRecieveSms::chosenIds() const
{
    QList<qint64> ids;
    // If reading any key fails, the whole list is dropped. Callers such as delete then act on
    // nothing rather than on part of the selection.
    try {
        for (const int row : m_grid->selectedRows())
            ids << m_model->keyAt(row).toLongLong();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        ids.clear();
    }
    return ids;
}

void TFRecieveSms::BB_queryClick()
{
    // show sets the filter on the model and reread runs it. Clearing the selection afterwards
    // stops earlier row numbers from pointing at different messages.
    ReceivedSms::show(*m_model, filter());
    reread();
    m_grid->view()->clearSelection();
}

void TFRecieveSms::markRead(int row)
{
    // Rows already read are skipped, so clicking them again costs no database write. Only a stored
    // 0 counts as unread.
    if (row < 0 || m_model->value(row, QStringLiteral("isRead")).toInt() != 0)
        return;
    try {
        ReceivedSms::markRead(m_model->keyAt(row).toLongLong());
    } catch (const DbError &e) {
        Prompt::error(e.message());
        // On failure the row stays bold, because the refresh below is skipped.
        return;
    }
    // The count stays; only the row's weight changes.
    m_model->refreshRows();
}

void TFRecieveSms::DBG_smsClick(const QModelIndex &index)
{
    if (index.isValid())
        markRead(index.row());
}

void TFRecieveSms::openSender(const QVariantMap &args)
{
    if (WindowRegistry::has(kSender))
        WindowRegistry::open(kSender, args, this);
}

void TFRecieveSms::DBG_smsDblClick(int row)
{
    // Without a composer, nothing happens, not even the read mark.
    if (row < 0 || !WindowRegistry::has(kSender))
        return;
    markRead(row);
    // Opens the composer in "view" mode, where number and text are read-only and sending is off.
    openSender({{QStringLiteral("mobileNo"), m_model->value(row, QStringLiteral("MobileNo")).toString()},
                {QStringLiteral("text"), m_model->value(row, QStringLiteral("sms_content")).toString()},
                {QStringLiteral("mode"), QStringLiteral("view")}});
}

void TFRecieveSms::BB_replyClick()
{
    // One reply per sender, however many of its messages are chosen.
    QStringList numbers;
    // Numbers are trimmed before comparison, and blanks are dropped. Chosen rows from senders A, A
    // and B give "A;B".
    for (const int row : m_grid->selectedRows()) {
        const QString n = m_model->value(row, QStringLiteral("MobileNo")).toString().trimmed();
        if (!n.isEmpty() && !numbers.contains(n))
            numbers << n;
    }
    if (numbers.isEmpty())
        return;
    // An empty mode opens the composer as a plain new message to those numbers.
    openSender({{QStringLiteral("mobileNo"), numbers.join(QLatin1Char(';'))},
                {QStringLiteral("text"), QString()},
                {QStringLiteral("mode"), QString()}});
}

void TFRecieveSms::BB_forwardClick()
{
    // Forwards only the current row, whatever else is selected; the composer opens with no number.
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    openSender({{QStringLiteral("mobileNo"), QString()},
                {QStringLiteral("text"), m_model->value(row, QStringLiteral("sms_content")).toString()},
                {QStringLiteral("mode"), QStringLiteral("forward")}});
}

void TFRecieveSms::BB_deleteClick()
{
    const QList<qint64> ids = chosenIds();
    // No selection, or a failed key read, means no question is asked.
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        ReceivedSms::remove(ids);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错，没有短信被删除。\r\n") + e.message());
        return;
    }
    reread();
    // The SMS counters shown elsewhere change after a delete, so they are asked to refresh.
    CounterRefresh::request(CounterRefresh::Sms);
}

void TFRecieveSms::BB_viewCustomerClick()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !WindowRegistry::has(kEditor))
        return;
    const QString number = m_model->value(row, QStringLiteral("MobileNo")).toString().trimmed();
    QList<qint64> ids;
    try {
        // Several customers can share one mobile number, so a list of ids comes back.
        ids = CustomerRepository::idsWithMobile(number);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    if (ids.isEmpty()) {
        Prompt::info(QStringLiteral("没有该号码的客户资料。"));
        return;
    }
    // Stays Rejected when several customers match but there is no search window, so nothing opens
    // and nothing is reread.
    int result = QDialog::Rejected;
    if (ids.size() == 1) {
        result = WindowRegistry::open(
            kEditor, {{QStringLiteral("customId"), ids.first()}, {QStringLiteral("title"), QStringLiteral("客户资料")}},
            this);
    } else if (WindowRegistry::has(kSearch)) {
        QVariantList list;
        for (const qint64 id : ids)
            list << id;
        result = WindowRegistry::open(kSearch, {{QStringLiteral("customIds"), list}}, this);
    }
    // A saved customer renames its messages.
    if (result == QDialog::Accepted)
        reread();
}

void TFRecieveSms::BB_copyCustomerClick()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !WindowRegistry::has(kEditor))
        return;
    const QString number = m_model->value(row, QStringLiteral("MobileNo")).toString().trimmed();
    // A stranger's placeholders are not a name or a carrier worth keeping.
    const auto known = [](const QString &s) { return s.trimmed() == kUnknown ? QString() : s.trimmed(); };
    const QString name = known(m_model->value(row, QStringLiteral("CustomName")).toString());
    const QString carrier = known(m_model->value(row, QStringLiteral("MobileType")).toString());
    // No category chosen: the user picks where the new customer goes.
    std::unique_ptr<QWidget> window(WindowRegistry::create(
        kEditor, {{QStringLiteral("nodeId"), 0}, {QStringLiteral("title"), QStringLiteral("编辑人员信息")}}, this));
    auto *editor = qobject_cast<TFEditPerson *>(window.get());
    if (!editor)
        return;
    // Filled after the editor took its new-record snapshot, so they count as typed in and are saved.
    editor->setText(QStringLiteral("CustomName"), name);
    editor->setText(QStringLiteral("mobileNo"), number);
    if (!carrier.isEmpty())
        editor->setText(QStringLiteral("MobileType"), carrier);
    if (auto *mobile = qobject_cast<QLineEdit *>(editor->box(QStringLiteral("mobileNo"))))
        mobile->setReadOnly(true);
    if (editor->exec() == QDialog::Accepted) {
        reread();
        // A new customer changes the customer counts and totals as well as the names shown here.
        CounterRefresh::request(CounterRefresh::Customers | CounterRefresh::Totals);
    }
}

bool TFRecieveSms::exportTo(const QString &path)
{
    // Checked here as well as on the button: the right decides, not the button's state.
    return !exportForbidden() && m_grid->exportAndReport(path);
}

void TFRecieveSms::BB_exportClick()
{
    if (exportForbidden())
        return;
    // An empty path means the user cancelled the file choice.
    if (const QString path = m_grid->askExcelOrTextPath(); !path.isEmpty())
        exportTo(path);
}

bool TFRecieveSms::print()
{
    if (exportForbidden())
        return false;
    // The window title, including any marker, serves as the printout's heading.
    m_grid->print(windowTitle());
    return true;
}

void TFRecieveSms::BB_printClick()
{
    print();
}

void TFRecieveSms::done(int result)
{
    // Saved only when the user changed the columns. Because this runs in done(), closing by any
    // route saves it.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
