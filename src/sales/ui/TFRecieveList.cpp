/*
 * Lists the receipts of one sales bill in a grid, with one label for what the bill asks for and
 * one for what is still outstanding. reload is the single refresh path: it fetches the receipts,
 * rebuilds the model, restores the current row and recomputes both sums. Each successful add, edit
 * or delete sets m_changed and then calls it. Adding and editing open "TFEditRecieveList" through
 * WindowRegistry, and the bill's settled state is compared before and after so the user hears when
 * a receipt completed payment. reject is overridden so that closing reports whether anything
 * changed.
 */
#include "TFRecieveList.h"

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
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Whether the bill counts as settled: a paid date and nothing outstanding.
bool settled(const QString &saleNo)
{
    // A bill that cannot be loaded counts as not settled.
    const auto bill = SaleBills::load(saleNo);
    return bill && bill->header.paidDate.isValid() && bill->header.outstandingFen == 0;
}
} // namespace

TFRecieveList::TFRecieveList(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_saleNo(args.value(QStringLiteral("saleNo")).toString())
    , m_model(new QStandardItemModel(this))
    , m_grid(new DataGrid(this))
    , m_total(new QLabel(this))
    , m_outstanding(new QLabel(this))
{
    setObjectName(QStringLiteral("TFRecieveList"));
    setWindowTitle(QStringLiteral("收款明细"));
    resize(560, 400);

    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("收款日期"), QStringLiteral("收款金额"), QStringLiteral("备注")});
    m_grid->setObjectName(QStringLiteral("DBG_recieve"));
    m_model->setSortRole(ListItems::SortRole);
    m_grid->setModel(m_model);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &DataGrid::rowActivated, this, &TFRecieveList::BB_editClick);

    m_total->setObjectName(QStringLiteral("L_total"));
    m_outstanding->setObjectName(QStringLiteral("L_outstanding"));
    auto *sums = new QHBoxLayout;
    sums->addWidget(m_total);
    sums->addSpacing(24);
    sums->addWidget(m_outstanding);
    sums->addStretch();

    m_add = namedButton(this, "BB_add", QStringLiteral("新增(&A)"));
    m_edit = namedButton(this, "BB_edit", QStringLiteral("修改(&E)"));
    m_delete = namedButton(this, "BB_delete", QStringLiteral("删除(&D)"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(m_add, &QPushButton::clicked, this, &TFRecieveList::BB_addClick);
    connect(m_edit, &QPushButton::clicked, this, &TFRecieveList::BB_editClick);
    connect(m_delete, &QPushButton::clicked, this, &TFRecieveList::BB_deleteClick);
    connect(close, &QPushButton::clicked, this, &TFRecieveList::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sums);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Without the right, the buttons are disabled and nothing is loaded, so the grid and both
    // labels stay empty.
    if (!SalesRights::admit(this)) {
        for (QPushButton *b : {m_add, m_edit, m_delete})
            b->setEnabled(false);
        return;
    }
    reload();
}

QString TFRecieveList::totalText() const
{
    return m_total->text();
}

QString TFRecieveList::outstandingText() const
{
    return m_outstanding->text();
}

void TFRecieveList::reload(qint64 currentId)
{
    // On a database error the list is emptied, so the grid shows nothing and the outstanding
    // amount equals the total.
    try {
        m_receipts = SaleBills::receipts(m_saleNo);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        m_receipts.clear();
    }
    m_model->removeRows(0, m_model->rowCount());
    int current = -1;
    qint64 receivedFen = 0;
    for (const SaleBills::Receipt &r : std::as_const(m_receipts)) {
        const QList<QStandardItem *> row{ListItems::item(Dates::display(r.date), Dates::toStorage(r.date)),
                                         ListItems::money(r.moneyFen), ListItems::item(r.memo, r.memo)};
        // The receipt id sits on the first column's item under IdRole. currentId and shownReceipts
        // read it back through ListItems::idAt.
        row.first()->setData(r.id, ListItems::IdRole);
        m_model->appendRow(row);
        if (r.id == currentId)
            current = m_model->rowCount() - 1;
        receivedFen += r.moneyFen;
    }
    // The row of the given receipt is selected again; when the id is 0 or no longer listed, the
    // first row is selected.
    if (current >= 0)
        m_grid->setCurrentRow(current);
    else if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
    // What the bill asks for is the sum of its lines; what is outstanding follows from the receipts shown.
    const auto bill = SaleBills::load(m_saleNo);
    const qint64 totalFen = bill ? bill->header.moneyFen : 0;
    m_total->setText(QStringLiteral("应收金额：") + Money::format(totalFen));
    // For example, a total of 100000 fen with receipts of 30000 and 20000 fen leaves 50000 fen.
    // Receipts above the total give a negative figure.
    m_outstanding->setText(QStringLiteral("未收金额：") + Money::format(totalFen - receivedFen));
    // Add keeps the state set in the constructor; only edit and delete depend on there being
    // receipts.
    const bool any = !m_receipts.isEmpty();
    m_edit->setEnabled(any);
    m_delete->setEnabled(any);
}

// Rows are walked in the grid's current order and matched by id, so sorting the grid changes the
// order returned.
QList<SaleBills::Receipt> TFRecieveList::shownReceipts() const
{
    QList<SaleBills::Receipt> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        for (const SaleBills::Receipt &r : m_receipts)
            if (r.id == ListItems::idAt(*m_model, row))
                shown << r;
    return shown;
}

qint64 TFRecieveList::currentId() const
{
    return ListItems::idAt(*m_model, m_grid->currentRow());
}

void TFRecieveList::edit(const QVariantMap &args)
{
    // The state is read before the editor opens, so the message appears only when the bill goes
    // from unsettled to settled.
    const bool wasSettled = settled(m_saleNo);
    if (WindowRegistry::open(QStringLiteral("TFEditRecieveList"), args, this) != QDialog::Accepted)
        return;
    m_changed = true;
    // A new receipt passes no "receiptId", so the id is 0 and the first row is selected.
    reload(args.value(QStringLiteral("receiptId")).toLongLong());
    if (!wasSettled && settled(m_saleNo))
        Prompt::info(QStringLiteral("收款完成，完成收款日期已自动填写为今天。"));
}

void TFRecieveList::BB_addClick()
{
    // The enabled check also covers direct calls to this public slot while the window is refused.
    if (!m_add->isEnabled())
        return;
    edit({{QStringLiteral("saleNo"), m_saleNo}});
}

void TFRecieveList::BB_editClick()
{
    const qint64 id = currentId();
    // Double-clicking a row also reaches this slot, so the enabled check stops edits when the
    // right is missing.
    if (id == 0 || !m_edit->isEnabled())
        return;
    edit({{QStringLiteral("receiptId"), id}});
}

void TFRecieveList::BB_deleteClick()
{
    const qint64 id = currentId();
    if (id == 0 || !m_delete->isEnabled())
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    // If the delete fails, nothing is marked changed and the list is not reloaded.
    try {
        SaleBills::removeReceipt(id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    m_changed = true;
    reload();
}

void TFRecieveList::reject()
{
    // Closing in any way tells the bill whether its receipts changed.
    if (m_changed)
        QDialog::accept();
    else
        QDialog::reject();
}
