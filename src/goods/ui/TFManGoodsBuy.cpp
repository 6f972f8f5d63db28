/*
 * Lists purchase bills in a paged grid, filtered by optional dates, supplier name, remark and an
 * unpaid-only tick. Bills are opened or added through the TFEditGoodsBuy window and deleted
 * through PurchaseBills. criteria() turns the controls into PurchaseBills::Criteria; BB_queryClick
 * applies them to the model, reloads it and updates the count. Range buttons, Enter in a text box
 * and toggling the tick all end in BB_queryClick. A nonzero "providerId" argument keeps the list
 * to one supplier, and the DataModule rights L6 to L9 hide the BuyMoney column and disable the
 * view, add and delete actions.
 */
#include "TFManGoodsBuy.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/DateRanges.h"
#include "common/Prompt.h"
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
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Returns true when DataModule reports the named right as forbidden, which refuses the action.
bool forbidden(const char *right)
{
    return DataModule::instance().isForbidden(QLatin1String(right));
}

} // namespace

// A missing or non-numeric "providerId" converts to 0, which means all suppliers.
TFManGoodsBuy::TFManGoodsBuy(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_providerId(args.value(QStringLiteral("providerId")).toLongLong())
    , m_fromTick(new QCheckBox(QStringLiteral("入库日期从"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_provider(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_unpaid(new QCheckBox(QStringLiteral("只显示未付款记录"), this))
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFManGoodsBuy"));
    const QString title = args.value(QStringLiteral("title")).toString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("商品入库管理(所有供应商)") : title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1000, 600);

    m_fromTick->setObjectName(QStringLiteral("CB_from"));
    m_toTick->setObjectName(QStringLiteral("CB_to"));
    m_from->setObjectName(QStringLiteral("DT_from"));
    m_to->setObjectName(QStringLiteral("DT_to"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    // Picking a date means searching by it.
    connect(m_from, &QDateEdit::dateChanged, m_fromTick, [this] { m_fromTick->setChecked(true); });
    connect(m_to, &QDateEdit::dateChanged, m_toTick, [this] { m_toTick->setChecked(true); });
    m_provider->setObjectName(QStringLiteral("E_provider"));
    m_remark->setObjectName(QStringLiteral("E_remark"));
    m_unpaid->setObjectName(QStringLiteral("CB_unpaid"));
    // The list of one supplier keeps to that supplier.
    m_provider->setEnabled(m_providerId == 0);

    auto *conds = new QGridLayout;
    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    int i = 0;
    // Adds one button per named range from DateRanges, with object names counting up from
    // BB_range0 in list order. Each button sets both dates, ticks both boxes and searches.
    for (const QString &name : DateRanges::names()) {
        auto *b = namedButton(this, "", name);
        b->setObjectName(QStringLiteral("BB_range%1").arg(i++));
        // today is read when the button is clicked, so a window left open past midnight uses the
        // new date.
        connect(b, &QPushButton::clicked, this, [this, name] { applyRange(name, Clock::current().today()); });
        dates->addWidget(b);
    }
    dates->addStretch();
    conds->addLayout(dates, 0, 0, 1, 5);
    conds->addWidget(new QLabel(QStringLiteral("供应商"), this), 1, 0);
    conds->addWidget(m_provider, 1, 1);
    conds->addWidget(new QLabel(QStringLiteral("备注"), this), 1, 2);
    conds->addWidget(m_remark, 1, 3);
    auto *query = namedButton(this, "BB_query", QStringLiteral("查询(&F)"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_unpaid);
    searchRow->addWidget(query);
    conds->addLayout(searchRow, 1, 4);
    conds->setColumnStretch(1, 1);
    conds->setColumnStretch(3, 1);
    connect(query, &QPushButton::clicked, this, &TFManGoodsBuy::BB_queryClick);
    // Toggling the unpaid tick searches at once, while the text and date conditions wait for Query
    // or Enter.
    connect(m_unpaid, &QCheckBox::toggled, this, &TFManGoodsBuy::BB_queryClick);
    for (QLineEdit *e : {m_provider, m_remark})
        connect(e, &QLineEdit::returnPressed, this, &TFManGoodsBuy::BB_queryClick);

    auto *view = namedButton(this, "BB_view", QStringLiteral("查看(&V)"));
    auto *add = namedButton(this, "BB_add", QStringLiteral("入库登记(&A)"));
    auto *del = namedButton(this, "BB_delete", QStringLiteral("删除(&D)"));
    auto *print = namedButton(this, "BB_print", QStringLiteral("打印(&P)"));
    auto *printMenu = new QMenu(print);
    for (const QString &text : {QStringLiteral("打印上图列表"), QStringLiteral("打印上图入库单")})
        printMenu->addAction(text)->setEnabled(false);
    print->setMenu(printMenu);
    // Printing goes through the report component, which this version does not have yet.
    print->setEnabled(false);
    print->setToolTip(QStringLiteral("尚未开放"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(view, &QPushButton::clicked, this, &TFManGoodsBuy::BB_viewClick);
    connect(add, &QPushButton::clicked, this, &TFManGoodsBuy::BB_addClick);
    connect(del, &QPushButton::clicked, this, &TFManGoodsBuy::BB_deleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {view, add, del, print})
        actions->addWidget(b);
    actions->addStretch();
    actions->addWidget(close);

    // The model is set up before the grid uses it, so columnOf can find GProviderID and BuyMoney
    // below.
    PurchaseBills::setupListModel(*m_model);
    m_grid->setObjectName(QStringLiteral("DBG_bills"));
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLGoodsBuy.ini"), QStringLiteral("SecDefault"));
    m_grid->hideColumns({m_model->columnOf(QStringLiteral("GProviderID"))}); // the supplier's key is for the program
    m_grid->loadLayout();
    // Who may not see purchase prices does not see what the bills cost either.
    // Hidden without touching the saved layout, which other users share; no column chooser to show it again.
    if (forbidden("L6")) {
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("BuyMoney"))});
        m_grid->setColumnChooserEnabled(false);
    }
    connect(m_grid, &DataGrid::rowActivated, this, &TFManGoodsBuy::DBG_billDblClick);

    auto *legend = new QLabel(QStringLiteral("红色标识为未付款记录"), this);
    legend->setStyleSheet(QStringLiteral("color: red;"));
    m_count->setObjectName(QStringLiteral("L_count"));
    auto *status = new QHBoxLayout;
    status->addWidget(legend);
    status->addStretch();
    status->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // Buttons are disabled here according to rights, and each slot checks the right again, because
    // a double-click or a direct call reaches the slot without the button.
    add->setEnabled(!forbidden("L7"));
    view->setEnabled(!forbidden("L8"));
    del->setEnabled(!forbidden("L9"));

    // The first search runs during construction, so the window opens with bills listed; any
    // DbError is shown at that point.
    BB_queryClick();
}

QPushButton *TFManGoodsBuy::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// Only ticked dates are copied; an unticked bound keeps its Criteria default.
PurchaseBills::Criteria TFManGoodsBuy::criteria() const
{
    PurchaseBills::Criteria c;
    if (m_fromTick->isChecked())
        c.from = m_from->date();
    if (m_toTick->isChecked())
        c.to = m_to->date();
    c.providerId = m_providerId;
    // With a fixed supplier the name box is ignored, matching its disabled state.
    if (m_providerId == 0)
        c.providerName = m_provider->text().trimmed();
    c.remark = m_remark->text().trimmed();
    c.unpaidOnly = m_unpaid->isChecked();
    return c;
}

// An unknown name gives no range and changes nothing. The boxes are ticked explicitly because
// dateChanged does not fire when a date is set to the value it already has.
void TFManGoodsBuy::applyRange(const QString &name, const QDate &today)
{
    const auto range = DateRanges::range(name, today);
    if (!range)
        return;
    m_from->setDate(range->first);
    m_to->setDate(range->second);
    m_fromTick->setChecked(true);
    m_toTick->setChecked(true);
    BB_queryClick();
}

void TFManGoodsBuy::BB_queryClick()
{
    // A DbError is shown, and the count is still refreshed from whatever rows the model holds.
    try {
        PurchaseBills::setListFilter(*m_model, criteria());
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCount();
}

void TFManGoodsBuy::showCount()
{
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
}

QString TFManGoodsBuy::numberAt(int row) const
{
    // A negative row, as when nothing is current, gives an empty number, which callers treat as no
    // selection.
    return row < 0 ? QString() : m_model->value(row, QStringLiteral("BuyNo")).toString();
}

// WindowRegistry::open returns the dialog result, and only Accepted reloads the list. The grid
// then returns to the bill numbered relocate by scanning the loaded rows; if that bill is not
// among them, this method selects nothing.
void TFManGoodsBuy::openBill(const QVariantMap &args, const QString &relocate)
{
    const int result = WindowRegistry::open(QStringLiteral("TFEditGoodsBuy"), args, this);
    if (result != QDialog::Accepted)
        return;
    BB_queryClick();
    if (relocate.isEmpty())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (numberAt(row) == relocate) {
            m_grid->setCurrentRow(row);
            return;
        }
    }
}

void TFManGoodsBuy::BB_viewClick()
{
    if (forbidden("L8"))
        return;
    const QString number = numberAt(m_grid->currentRow());
    // The number serves both as the bill to open and as the row to find again after the reload.
    if (!number.isEmpty())
        openBill({{QStringLiteral("buyNo"), number}}, number);
}

void TFManGoodsBuy::DBG_billDblClick(int row)
{
    // A negative row keeps the current selection before viewing.
    if (row >= 0)
        m_grid->setCurrentRow(row);
    BB_viewClick();
}

void TFManGoodsBuy::BB_addClick()
{
    if (forbidden("L7"))
        return;
    // Empty arguments open the editor for a new bill, and with no relocate number the list is only
    // reloaded.
    openBill({}, {});
}

void TFManGoodsBuy::BB_deleteClick()
{
    if (forbidden("L9"))
        return;
    const int row = m_grid->currentRow();
    const QString number = numberAt(row);
    if (number.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        PurchaseBills::removeBill(number);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法删除。\n\r\n\r") + e.message());
        return;
    }
    Prompt::info(QStringLiteral("删除完成，库存改变。"));
    BB_queryClick();
    // After deleting, the cursor keeps its row index, limited to the last row. For example,
    // deleting row 9 of 10 leaves 9 rows and selects row 8.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(qMin(row, m_model->rowCount() - 1));
}

// accept, reject and closing the window all pass through done, so a changed layout is saved
// however the dialog ends.
void TFManGoodsBuy::done(int result)
{
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
