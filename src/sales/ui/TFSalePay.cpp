/*
 * Lists the fees booked against one sales bill in a grid whose model is rebuilt from
 * SaleBills::fees on every reload. Add and edit open the TFEditPayoutList window through
 * WindowRegistry, with the bill number or the fee id, and delete removes the fee by its id. Only
 * an accepted edit window or a successful delete sets m_changed and reloads, and reject then turns
 * into accept. feesCaption gives the bill window its summary without opening this dialog.
 */
#include "TFSalePay.h"

#include "ListItems.h"
#include "SalesRights.h"
#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

TFSalePay::TFSalePay(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_saleNo(args.value(QStringLiteral("saleNo")).toString())
    , m_model(new QStandardItemModel(this))
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TFSalePay"));
    setWindowTitle(QStringLiteral("费用"));
    resize(640, 400);

    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("支出日期"), QStringLiteral("支出项目"), QStringLiteral("支出金额"), QStringLiteral("备注")});
    m_grid->setObjectName(QStringLiteral("DBG_pay"));
    // Sorting uses the values stored under SortRole, such as the storage form of a date, rather
    // than the displayed text.
    m_model->setSortRole(ListItems::SortRole);
    m_grid->setModel(m_model);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Activating a row is the same as pressing the edit button.
    connect(m_grid, &DataGrid::rowActivated, this, &TFSalePay::BB_editClick);

    m_add = namedButton(this, "BB_add", QStringLiteral("添加(&A)"));
    m_edit = namedButton(this, "BB_edit", QStringLiteral("修改(&E)"));
    m_delete = namedButton(this, "BB_delete", QStringLiteral("删除(&D)"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(m_add, &QPushButton::clicked, this, &TFSalePay::BB_addClick);
    connect(m_edit, &QPushButton::clicked, this, &TFSalePay::BB_editClick);
    connect(m_delete, &QPushButton::clicked, this, &TFSalePay::BB_deleteClick);
    connect(close, &QPushButton::clicked, this, &TFSalePay::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Both the sales rights and the fee rights are needed; otherwise the buttons are disabled and
    // no fees are loaded.
    if (!SalesRights::admit(this) || !SalesRights::admitFees(this)) {
        for (QPushButton *b : {m_add, m_edit, m_delete})
            b->setEnabled(false);
        return;
    }
    reload();
}

// Counts and sums the bill's fees; for two fees of 1000 and 550 fen it reports count 2 and the
// formatted total of 1550 fen. A database error gives the bare caption without numbers.
QString TFSalePay::feesCaption(const QString &saleNo)
{
    qint64 totalFen = 0;
    qsizetype count = 0;
    try {
        const QList<SaleBills::Fee> fees = SaleBills::fees(saleNo);
        count = fees.size();
        for (const SaleBills::Fee &f : fees)
            totalFen += f.moneyFen;
    } catch (const DbError &) {
        return QStringLiteral("费用");
    }
    return QStringLiteral("费用(%1笔%2元)").arg(count).arg(Money::format(totalFen));
}

// Reselects the fee whose id is currentId; when none matches, including the default 0, the first
// row is selected.
void TFSalePay::reload(qint64 currentId)
{
    try {
        m_fees = SaleBills::fees(m_saleNo);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        // After an error the list is emptied, so the grid shows nothing and edit and delete become
        // disabled.
        m_fees.clear();
    }
    m_model->removeRows(0, m_model->rowCount());
    int current = -1;
    for (const SaleBills::Fee &f : std::as_const(m_fees)) {
        // The date column displays one form but sorts by the storage form, and the money column is
        // built by ListItems::money.
        const QList<QStandardItem *> row{ListItems::item(Dates::display(f.date), Dates::toStorage(f.date)),
                                         ListItems::item(f.item, f.item), ListItems::money(f.moneyFen),
                                         ListItems::item(f.memo, f.memo)};
        // The fee id sits on the row's first item, which is where ListItems::idAt reads it.
        row.first()->setData(f.id, ListItems::IdRole);
        m_model->appendRow(row);
        if (f.id == currentId)
            current = m_model->rowCount() - 1;
    }
    if (current >= 0)
        m_grid->setCurrentRow(current);
    else if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
    const bool any = !m_fees.isEmpty();
    m_edit->setEnabled(any);
    m_delete->setEnabled(any);
}

QList<SaleBills::Fee> TFSalePay::shownFees() const
{
    QList<SaleBills::Fee> shown;
    // Matches each grid row to its fee by id, so the result follows the grid's current, possibly
    // sorted, order; the cost grows with the square of the fee count.
    for (int row = 0; row < m_model->rowCount(); ++row)
        for (const SaleBills::Fee &f : m_fees)
            if (f.id == ListItems::idAt(*m_model, row))
                shown << f;
    return shown;
}

qint64 TFSalePay::currentId() const
{
    return ListItems::idAt(*m_model, m_grid->currentRow());
}

void TFSalePay::BB_addClick()
{
    if (!m_add->isEnabled())
        return;
    // The new fee belongs to this bill through saleNo; only an Accepted result counts as a change.
    if (WindowRegistry::open(QStringLiteral("TFEditPayoutList"), {{QStringLiteral("saleNo"), m_saleNo}}, this) !=
        QDialog::Accepted)
        return;
    m_changed = true;
    reload();
}

void TFSalePay::BB_editClick()
{
    const qint64 id = currentId();
    // An id of 0 is treated as no row selected.
    if (id == 0 || !m_edit->isEnabled())
        return;
    if (WindowRegistry::open(QStringLiteral("TFEditPayoutList"), {{QStringLiteral("payoutId"), id}}, this) !=
        QDialog::Accepted)
        return;
    m_changed = true;
    // Reloading with the edited id keeps that fee selected.
    reload(id);
}

void TFSalePay::BB_deleteClick()
{
    const qint64 id = currentId();
    if (id == 0 || !m_delete->isEnabled())
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        // After a failed delete the message is shown and the list is left as it was.
        SaleBills::removeFee(id);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法删除。\n\r\n\r") + e.message());
        return;
    }
    m_changed = true;
    reload();
}

void TFSalePay::reject()
{
    // Closing reports Accepted when any fee was added, edited or deleted, so the caller can
    // refresh its caption.
    if (m_changed)
        QDialog::accept();
    else
        QDialog::reject();
}
