/*
 * An upper grid of the customers in a chosen category and a lower FollowUpGrid of follow-ups.
 * selectNode filters and reloads the customers. A change of the current customer row calls
 * showCustomer, which points FollowUps at that customer and calls refreshHistory to re-read and
 * caption the list. m_showAll and m_shownCustomer decide the caption. The customer grid's layout
 * is kept in GLCustomHis.ini, and on close the user is offered to save it together with the
 * follow-up grid's layout.
 */
#include "TFCustomHistory.h"

#include "FollowUpGrid.h"
#include "NodePicker.h"
#include "TFEditHis.h"

#include "GroupSmsStaging.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerListQuery.h"
#include "customers/FollowUps.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The customer columns this window shows at first; the user may show others through the column titles.
const QStringList &shownCustomerColumns()
{
    // These names are compared with the model's column fields. A name that matches no field has no
    // effect.
    static const QStringList list{QStringLiteral("NodeName"),      QStringLiteral("CustomName"),
                                  QStringLiteral("CustomCompany"), QStringLiteral("mobileNo"),
                                  QStringLiteral("ContactTel"),    QStringLiteral("AlarmDate"),
                                  QStringLiteral("LastTraceDate")};
    return list;
}
} // namespace

TFCustomHistory::TFCustomHistory(QWidget *parent)
    : QDialog(parent)
    , m_customers(new DataGrid(this))
    , m_customerModel(new PagedQueryModel(this))
    , m_history(new FollowUpGrid(this))
    , m_node(new QPushButton(QStringLiteral("请选择目录"), this))
    , m_caption(new QLabel(this))
{
    setObjectName(QStringLiteral("TFCustomHistory"));
    setWindowTitle(QStringLiteral("客户交流记录"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    m_node->setObjectName(QStringLiteral("BB_node"));
    m_node->setAutoDefault(false);
    connect(m_node, &QPushButton::clicked, this, &TFCustomHistory::BB_nodeClick);

    CustomerListQuery::setup(*m_customerModel);
    m_customers->setModel(m_customerModel);
    {
        // The columns shown at first are the program's choice, not a change of the user's layout.
        const QSignalBlocker quiet(m_customers->view()->horizontalHeader());
        // Every column is hidden unless its field is in the list. This runs before loadLayout, so
        // a saved layout overrides it.
        for (int c = 0; c < m_customerModel->columnCount(); ++c)
            m_customers->view()->setColumnHidden(
                c, !shownCustomerColumns().contains(m_customerModel->columns().at(c).field));
    }
    m_customers->setLayoutFile(QStringLiteral("GLCustomHis.ini"), QStringLiteral("Sec_person"));
    m_customers->loadLayout();
    m_customers->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_customers->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCustomer(currentCustomer()); });
    connect(m_customers, &DataGrid::rowActivated, this, &TFCustomHistory::customerDoubleClick);
    connect(m_history, &DataGrid::rowActivated, this, &TFCustomHistory::BB_editClick);
    // A changed follow-up may move its customer's last-contact date.
    connect(m_history, &FollowUpGrid::changed, m_customerModel, &PagedQueryModel::refreshRows);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("客户目录："), this));
    top->addWidget(m_node);
    top->addStretch();
    auto *commands = new QHBoxLayout;
    // Each entry is an object name, a caption and a slot. The loop below creates, names and
    // connects one button for each entry.
    const QList<std::tuple<const char *, QString, void (TFCustomHistory::*)()>> list{
        {"BB_add", QStringLiteral("新增(&A)"), &TFCustomHistory::BB_addClick},
        {"BB_edit", QStringLiteral("修改(&E)"), &TFCustomHistory::BB_editClick},
        {"BB_delete", QStringLiteral("删除(&D)"), &TFCustomHistory::BB_deleteClick},
        {"BB_sms", QStringLiteral("发送短信(&M)"), &TFCustomHistory::BB_smsClick},
        {"BB_all", QStringLiteral("全部交流记录(&L)"), &TFCustomHistory::BB_allClick}};
    for (const auto &[name, text, slot] : list) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        commands->addWidget(b);
    }
    commands->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    commands->addWidget(close);

    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(m_caption);
    lowerLayout->addWidget(m_history);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_customers);
    split->addWidget(lower);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(commands);

    // Starts with node 0, which passes an empty node list to the customer filter. The node button
    // keeps "请选择目录" until a node is picked.
    selectNode(0);
    resize(1000, 700);
}

QPushButton *TFCustomHistory::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

qint64 TFCustomHistory::currentCustomer() const
{
    // Returns the current customer's id. It returns 0 when no row is current or when the key
    // lookup fails; a failed lookup also shows the error.
    const int row = m_customers->currentRow();
    try {
        return row < 0 ? 0 : m_customerModel->keyAt(row).toLongLong();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return 0;
    }
}

void TFCustomHistory::rereadCustomers()
{
    try {
        m_customerModel->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
}

void TFCustomHistory::selectNode(qint64 nodeId)
{
    m_nodeId = nodeId;
    // Only a positive id filters by that node. 0 or a negative id passes an empty list.
    CustomerListQuery::setFilter(*m_customerModel, nodeId > 0 ? QList<qint64>{nodeId} : QList<qint64>{});
    rereadCustomers();
    // The first row is selected when there is one. showCustomer is called either way, with 0 when
    // the list is empty.
    if (m_customerModel->rowCount() > 0)
        m_customers->setCurrentRow(0);
    showCustomer(currentCustomer());
}

void TFCustomHistory::showCustomer(qint64 customId)
{
    m_showAll = false;
    m_shownCustomer = customId;
    // 0 is what BB_allClick passes for all customers, so "no customer" is passed as -1 instead.
    FollowUps::showCustomer(*m_history->followUps(), customId > 0 ? customId : -1);
    refreshHistory();
}

void TFCustomHistory::selectCustomer(qint64 customId)
{
    // The row is negative when the customer is not in the current list. The follow-ups are still
    // shown.
    const int row = m_customerModel->rowOfKey(customId);
    if (row >= 0)
        m_customers->setCurrentRow(row);
    showCustomer(customId);
}

void TFCustomHistory::refreshHistory()
{
    m_history->reread();
    const int rows = m_history->followUps()->rowCount();
    if (m_showAll) {
        m_caption->setText(QStringLiteral("全部客户的交流记录（%1条）").arg(rows));
        return;
    }
    QString name;
    if (m_shownCustomer > 0) {
        // The name comes from the customer grid, so a customer outside the current list gives an
        // empty name. With no customer shown, the caption is empty. Three follow-ups for a
        // customer named A read "客户“A”的交流记录（3条）".
        const int row = m_customerModel->rowOfKey(m_shownCustomer);
        name = row >= 0 ? m_customerModel->value(row, QStringLiteral("CustomName")).toString() : QString();
    }
    m_caption->setText(m_shownCustomer > 0 ? QStringLiteral("客户“%1”的交流记录（%2条）").arg(name).arg(rows)
                                           : QString());
}

void TFCustomHistory::BB_nodeClick()
{
    NodePicker picker(QStringLiteral("请选择目录"), QStringLiteral("确定(&O)"), this);
    if (picker.exec() != QDialog::Accepted)
        return;
    try {
        // A failed name lookup does not stop the node from being selected.
        m_node->setText(CategoryTree().name(picker.nodeId()));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    selectNode(picker.nodeId());
}

void TFCustomHistory::BB_addClick()
{
    const qint64 customId = currentCustomer();
    if (!customId) {
        Prompt::info(QStringLiteral("请先选择客户。"));
        return;
    }
    // After an accepted add, the customer rows are refreshed and the new follow-up is selected by
    // the historyId that TFEditHis reports.
    TFEditHis editor({{QStringLiteral("customId"), customId}}, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The customer's last-contact date moved with it.
    m_customerModel->refreshRows();
    refreshHistory();
    m_history->setCurrentRow(m_history->followUps()->rowOfKey(editor.historyId()));
}

void TFCustomHistory::BB_editClick()
{
    m_history->editCurrent(QStringLiteral("客户交流记录编辑"));
}

void TFCustomHistory::BB_deleteClick()
{
    // The list is re-read only when deleteChosen reports true.
    if (m_history->deleteChosen())
        refreshHistory();
}

void TFCustomHistory::BB_smsClick()
{
    QList<qint64> ids;
    try {
        // Ids are collected from every selected row, since the grid allows extended selection. A
        // DbError on any row abandons the whole send.
        for (int r : m_customers->selectedRows())
            ids << m_customerModel->keyAt(r).toLongLong();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    if (ids.isEmpty())
        return;
    if (!WindowRegistry::has(QStringLiteral("TFGroupSend"))) {
        Prompt::info(QStringLiteral("该功能尚未开放。"));
        return;
    }
    // Reached only with at least one id and a registered TFGroupSend window.
    stageSmsAndOpenGroupSend(ids, this);
}

void TFCustomHistory::BB_allClick()
{
    m_showAll = true;
    m_shownCustomer = 0;
    FollowUps::showCustomer(*m_history->followUps(), 0);
    refreshHistory();
}

void TFCustomHistory::customerDoubleClick()
{
    const qint64 id = currentCustomer();
    if (!id)
        return;
    if (WindowRegistry::open(
            QStringLiteral("TFEditPerson"),
            {{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("人员信息编辑")}},
            this) == QDialog::Accepted) {
        // The customer's name may have changed, so the rows and the caption are re-read.
        m_customerModel->refreshRows();
        refreshHistory();
    }
}

void TFCustomHistory::done(int result)
{
    // Runs on every close path. The follow-up grid asks about its own layout, and the customer
    // grid's layout is saved only if the user agrees.
    m_history->offerLayoutSave();
    if (m_customers->layoutChanged() && Prompt::ask(QStringLiteral("客户列表布局已经改变，保存当前布局吗？")))
        m_customers->saveLayout();
    QDialog::done(result);
}
