/*
 * Searches sales lines across bills. criteria gathers the ticked dates, the text boxes, the goods
 * id and the green tick into a LineCriteria, and BB_queryClick applies it as the filter of a
 * PagedQueryModel and reloads it. Date range buttons fill and tick both dates and then query. The
 * cost button opens TFModiCost for the current line's goods, then searches again and reselects the
 * line. m_allowed, from SaleBills::maySell, gates every action, and the L6 right hides costs. done
 * saves the grid layout when it changed.
 */
#include "TFSearchGoodsSale.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/DateRanges.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "sales/SaleBills.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// True when the data module marks L6 forbidden; it hides the cost column and disables the cost
// button.
bool costsForbidden()
{
    return DataModule::instance().isForbidden(QStringLiteral("L6"));
}

} // namespace

// A missing "goodsId" gives 0, which leaves the goods name and number boxes enabled.
TFSearchGoodsSale::TFSearchGoodsSale(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_goodsId(args.value(QStringLiteral("goodsId")).toLongLong())
    , m_allowed(SaleBills::maySell())
    , m_fromTick(new QCheckBox(QStringLiteral("销售日期从"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_billRemark(new QLineEdit(this))
    , m_goodsName(new QLineEdit(this))
    , m_lineRemark(new QLineEdit(this))
    , m_goodsNo(new QLineEdit(this))
    , m_customName(new QLineEdit(this))
    , m_company(new QLineEdit(this))
    , m_green(new QCheckBox(QStringLiteral("只显示绿色标识的记录"), this))
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFSearchGoodsSale"));
    setWindowTitle(QStringLiteral("商品销售明细查询"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1100, 640);

    m_fromTick->setObjectName(QStringLiteral("CB_from"));
    m_toTick->setObjectName(QStringLiteral("CB_to"));
    m_from->setObjectName(QStringLiteral("DT_from"));
    m_to->setObjectName(QStringLiteral("DT_to"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    // Changing a date ticks its box, because criteria uses only ticked dates.
    connect(m_from, &QDateEdit::dateChanged, m_fromTick, [this] { m_fromTick->setChecked(true); });
    connect(m_to, &QDateEdit::dateChanged, m_toTick, [this] { m_toTick->setChecked(true); });
    m_green->setObjectName(QStringLiteral("CB_green"));

    auto *conds = new QGridLayout;
    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    int i = 0;
    for (const QString &name : DateRanges::salesNames()) {
        auto *b = namedButton(this, "", name);
        b->setObjectName(QStringLiteral("BB_range%1").arg(i++));
        // Today is read at click time, so a window left open across midnight still gets the right
        // range.
        connect(b, &QPushButton::clicked, this, [this, name] { applyRange(name, Clock::current().today()); });
        dates->addWidget(b);
    }
    dates->addStretch();
    conds->addLayout(dates, 0, 0, 1, 6);
    const struct {
        QLineEdit *edit;
        const char *name;
        const char *label;
    } boxes[] = {
        {m_goodsName, "E_goodsName", "产品名称"},   {m_goodsNo, "E_goodsNo", "货号"},
        {m_lineRemark, "E_lineRemark", "明细备注"}, {m_customName, "E_customName", "客户姓名"},
        {m_company, "E_company", "单位名称"},       {m_billRemark, "E_billRemark", "销售单备注"},
    };
    i = 0;
    for (const auto &b : boxes) {
        b.edit->setObjectName(QLatin1String(b.name));
        // Lays the six boxes out three to a row: for i = 4 the row is 1 + 4/3 = 2, the label goes
        // in column (4%3)*2 = 2 and the edit in column 3.
        conds->addWidget(new QLabel(QString::fromUtf8(b.label), this), 1 + i / 3, (i % 3) * 2);
        conds->addWidget(b.edit, 1 + i / 3, (i % 3) * 2 + 1);
        conds->setColumnStretch((i % 3) * 2 + 1, 1);
        // Pressing Enter in any box runs the search.
        connect(b.edit, &QLineEdit::returnPressed, this, &TFSearchGoodsSale::BB_queryClick);
        ++i;
    }
    // The lines of one goods keep to that goods.
    m_goodsName->setEnabled(m_goodsId == 0);
    m_goodsNo->setEnabled(m_goodsId == 0);

    auto *query = namedButton(this, "BB_query", QStringLiteral("查询(&F)"));
    auto *modiCost = namedButton(this, "BB_modiCost", QStringLiteral("批量修改成本单价"));
    auto *exportButton = namedButton(this, "BB_export", QStringLiteral("导出(&E)"));
    auto *print = namedButton(this, "BB_print", QStringLiteral("打印(&P)"));
    print->setEnabled(false);
    print->setToolTip(QStringLiteral("尚未开放"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(query, &QPushButton::clicked, this, &TFSearchGoodsSale::BB_queryClick);
    // Toggling the green tick searches again at once.
    connect(m_green, &QCheckBox::toggled, this, &TFSearchGoodsSale::BB_queryClick);
    connect(modiCost, &QPushButton::clicked, this, &TFSearchGoodsSale::BB_modiCostClick);
    connect(exportButton, &QPushButton::clicked, this, &TFSearchGoodsSale::BB_exportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_green);
    actions->addWidget(query);
    actions->addWidget(modiCost);
    actions->addWidget(exportButton);
    actions->addWidget(print);
    actions->addStretch();
    actions->addWidget(close);

    // The model is set up first so that columnOf can find the named columns below.
    SaleLists::setupLineSearchModel(*m_model);
    m_grid->setObjectName(QStringLiteral("DBG_goodsSale"));
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLSearchGoodsSale.ini"), QStringLiteral("Sec_GoodsSale"));
    // GoodsLibId stays in the model although hidden, because the cost action reads it from the
    // current row.
    m_grid->hideColumns({m_model->columnOf(QStringLiteral("Unpaid")), m_model->columnOf(QStringLiteral("NoCost")),
                         m_model->columnOf(QStringLiteral("GoodsLibId"))});
    m_grid->loadLayout();
    // Applied after the saved layout is loaded; disabling the column chooser keeps the user from
    // showing the cost column again.
    if (costsForbidden()) {
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("srefDef1"))});
        m_grid->setColumnChooserEnabled(false);
        modiCost->setEnabled(false);
    }

    auto *green = new QLabel(QStringLiteral("绿色标识为没有登记成本价的销售明细，将导致利润统计不准确。"), this);
    green->setStyleSheet(QStringLiteral("color: green;"));
    auto *red = new QLabel(QStringLiteral("红色标识为未完成收款记录"), this);
    red->setStyleSheet(QStringLiteral("color: red;"));
    m_count->setObjectName(QStringLiteral("L_count"));
    auto *status = new QHBoxLayout;
    status->addWidget(green);
    status->addSpacing(24);
    status->addWidget(red);
    status->addStretch();
    status->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // Without the sell right every button except close is disabled and no first search runs;
    // BB_queryClick also checks m_allowed, so Enter and the green tick do nothing.
    if (!m_allowed) {
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b != close)
                b->setEnabled(false);
        return;
    }
    BB_queryClick();
}

QPushButton *TFSearchGoodsSale::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QLineEdit *TFSearchGoodsSale::edit(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

SaleLists::LineCriteria TFSearchGoodsSale::criteria() const
{
    SaleLists::LineCriteria c;
    // An unticked date leaves that end of the range unset in the criteria.
    if (m_fromTick->isChecked())
        c.from = m_from->date();
    if (m_toTick->isChecked())
        c.to = m_to->date();
    c.billRemark = m_billRemark->text();
    c.goodsName = m_goodsName->text();
    c.lineRemark = m_lineRemark->text();
    c.goodsNo = m_goodsNo->text();
    c.customName = m_customName->text();
    c.company = m_company->text();
    c.goodsId = m_goodsId;
    c.noCostOnly = m_green->isChecked();
    return c;
}

void TFSearchGoodsSale::applyRange(const QString &name, const QDate &today)
{
    // An unknown range name gives no range and changes nothing.
    const auto range = DateRanges::range(name, today);
    if (!range)
        return;
    m_from->setDate(range->first);
    m_to->setDate(range->second);
    // Ticking explicitly covers a date equal to the one already shown, where setDate emits no
    // dateChanged.
    m_fromTick->setChecked(true);
    m_toTick->setChecked(true);
    // One search after both dates are set; the dateChanged handlers only tick the boxes and never
    // search.
    BB_queryClick();
}

void TFSearchGoodsSale::BB_queryClick()
{
    if (!m_allowed)
        return;
    try {
        SaleLists::setLineFilter(*m_model, criteria());
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // The count is refreshed even after an error, from whatever rows the model still holds.
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
}

void TFSearchGoodsSale::BB_modiCostClick()
{
    const int row = m_grid->currentRow();
    if (!m_allowed || costsForbidden() || row < 0 || row >= m_model->rowCount())
        return;
    // The line key and its bill number are read before the window opens, because the search
    // afterwards rebuilds the rows.
    const QVariant line = m_model->keyAt(row);
    const QString saleNo = m_model->value(row, QStringLiteral("SaleNo")).toString();
    const qint64 goodsId = m_model->value(row, QStringLiteral("GoodsLibId")).toLongLong();
    WindowRegistry::open(QStringLiteral("TFModiCost"), {{QStringLiteral("goodsId"), goodsId}}, this);
    // The costs (and so the colours) may have changed: search again and find the line, else its bill.
    BB_queryClick();
    // Looks for the same line first, then the first line of the same bill; if neither is found the
    // selection is left as the search set it.
    int found = m_model->rowOfKey(line);
    for (int r = 0; found < 0 && r < m_model->rowCount(); ++r)
        if (m_model->value(r, QStringLiteral("SaleNo")).toString() == saleNo)
            found = r;
    if (found >= 0)
        m_grid->setCurrentRow(found);
}

void TFSearchGoodsSale::BB_exportClick()
{
    if (m_allowed)
        m_grid->exportWithDialog();
}

void TFSearchGoodsSale::done(int result)
{
    // done runs on every way of closing, including the close button through reject, so layout
    // changes are saved at most once, and only when there are any.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
