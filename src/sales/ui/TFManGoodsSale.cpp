/*
 * Lists sales bills in a paged grid, filtered by the condition boxes, with money totals below and
 * a bill summary shown as a tooltip over the customer column. BB_queryClick is the hub: it turns
 * the boxes into SaleLists::Criteria, reloads the model and refreshes the sums. Date ranges,
 * ticks, Return in a box, sorting and every successful write all call it. Viewing, marking paid
 * and deleting go through the TFEditGoodsSale window or SaleBills, then reload and put the cursor
 * back on the bill. A nonzero customId keeps the list to that customer. Without the right to sell
 * nothing is queried, and only closing works.
 */
#include "TFManGoodsSale.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/DateRanges.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "sales/SaleBills.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The refusals of deleting a bill are shown as they are; anything else is a failed write.
bool isRefusal(const QString &text)
{
    // Matched by exact text: any other message, even a close variant, takes the failed-write path
    // with the "无法删除" prefix.
    static const QStringList refusals{QStringLiteral("该销售单已经录入收款明细，请先删除！"),
                                      QStringLiteral("该销售单已经录入费用，请先删除！"),
                                      QStringLiteral("该销售单已经从会员卡扣款，请先冲回扣款！")};
    return refusals.contains(text) || text == SaleBills::forbiddenText();
}

} // namespace

TFManGoodsSale::TFManGoodsSale(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_customId(args.value(QStringLiteral("customId")).toLongLong())
    , m_allowed(SaleBills::maySell())
    , m_fromTick(new QCheckBox(QStringLiteral("销售日期从"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_remark(new QLineEdit(this))
    , m_send(new QLineEdit(this))
    , m_phone(new QLineEdit(this))
    , m_pay(new QLineEdit(this))
    , m_salesperson(new QLineEdit(this))
    , m_customer(new QLineEdit(this))
    , m_unpaid(new QCheckBox(QStringLiteral("只显示未收款记录"), this))
    , m_green(new QCheckBox(QStringLiteral("只显示绿色标识的记录"), this))
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_received(new QLabel(this))
    , m_outstanding(new QLabel(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFManGoodsSale"));
    QString title = QStringLiteral("商品销售管理");
    // The customer's name is read for the title only when the list is one customer's and the user
    // may sell.
    if (m_customId != 0 && m_allowed)
        title = QStringLiteral("商品销售记录(客户姓名：") + SaleBills::customer(m_customId).name + QLatin1Char(')');
    setWindowTitle(title);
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
    // Picking a date means searching by it.
    connect(m_from, &QDateEdit::dateChanged, m_fromTick, [this] { m_fromTick->setChecked(true); });
    connect(m_to, &QDateEdit::dateChanged, m_toTick, [this] { m_toTick->setChecked(true); });
    m_unpaid->setObjectName(QStringLiteral("CB_unpaid"));
    m_green->setObjectName(QStringLiteral("CB_green"));

    auto *conds = new QGridLayout;
    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    int i = 0;
    // Each named range gets a button BB_range0, BB_range1 and so on, in the order salesNames
    // gives. The click works out the range from the current day, not the day the window opened.
    for (const QString &name : DateRanges::salesNames()) {
        auto *b = namedButton(this, "", name);
        b->setObjectName(QStringLiteral("BB_range%1").arg(i++));
        connect(b, &QPushButton::clicked, this, [this, name] { applyRange(name, Clock::current().today()); });
        dates->addWidget(b);
    }
    dates->addStretch();
    conds->addLayout(dates, 0, 0, 1, 8);
    const struct {
        QLineEdit *edit;
        const char *name;
        const char *label;
    } boxes[] = {
        {m_customer, "E_customer", "客户"}, {m_phone, "E_phone", "电话"}, {m_remark, "E_remark", "备注"},
        {m_send, "E_send", "送货方式"},     {m_pay, "E_pay", "付款方式"}, {m_salesperson, "E_salesperson", "业务员"},
    };
    i = 0;
    // Four boxes per row. Box i goes to grid row 1 + i/4, with its label in column (i%4)*2 and its
    // edit one column to the right. For example, 付款方式 (i = 4) lands on row 2 in columns 0 and 1,
    // and 业务员 (i = 5) in columns 2 and 3; that is why the ticks and the query button start at row
    // 2, column 4.
    for (const auto &b : boxes) {
        b.edit->setObjectName(QLatin1String(b.name));
        conds->addWidget(new QLabel(QString::fromUtf8(b.label), this), 1 + i / 4, (i % 4) * 2);
        conds->addWidget(b.edit, 1 + i / 4, (i % 4) * 2 + 1);
        conds->setColumnStretch((i % 4) * 2 + 1, 1);
        // Return in any condition box runs the query.
        connect(b.edit, &QLineEdit::returnPressed, this, &TFManGoodsSale::BB_queryClick);
        ++i;
    }
    // The list of one customer keeps to that customer.
    m_customer->setEnabled(m_customId == 0);
    auto *query = namedButton(this, "BB_query", QStringLiteral("查询(&F)"));
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(m_unpaid);
    ticks->addWidget(m_green);
    ticks->addStretch();
    ticks->addWidget(query);
    conds->addLayout(ticks, 2, 4, 1, 4);
    connect(query, &QPushButton::clicked, this, &TFManGoodsSale::BB_queryClick);
    // Toggling either tick reloads at once.
    connect(m_unpaid, &QCheckBox::toggled, this, &TFManGoodsSale::BB_queryClick);
    connect(m_green, &QCheckBox::toggled, this, &TFManGoodsSale::BB_queryClick);

    auto *add = namedButton(this, "BB_add", QStringLiteral("销售登记(&A)"));
    auto *view = namedButton(this, "BB_view", QStringLiteral("查看(&V)"));
    auto *paid = namedButton(this, "BB_paid", QStringLiteral("设为已收款(&G)"));
    auto *del = namedButton(this, "BB_delete", QStringLiteral("删除(&D)"));
    auto *sort = namedButton(this, "BB_sort", QStringLiteral("按客户编号排序(&O)"));
    sort->setCheckable(true);
    auto *exportButton = namedButton(this, "BB_export", QStringLiteral("导出(&E)"));
    auto *print = namedButton(this, "BB_print", QStringLiteral("打印(&P)"));
    auto *printMenu = new QMenu(print);
    for (const QString &text :
         {QStringLiteral("打印上图列表"), QStringLiteral("打印送货单"), QStringLiteral("打印小票")})
        printMenu->addAction(text)->setEnabled(false);
    print->setMenu(printMenu);
    // Bill printing comes with the report component; until then the command is there but closed.
    print->setEnabled(false);
    print->setToolTip(QStringLiteral("尚未开放"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(add, &QPushButton::clicked, this, &TFManGoodsSale::BB_addClick);
    connect(view, &QPushButton::clicked, this, &TFManGoodsSale::BB_viewClick);
    connect(paid, &QPushButton::clicked, this, &TFManGoodsSale::BB_paidClick);
    connect(del, &QPushButton::clicked, this, &TFManGoodsSale::BB_deleteClick);
    connect(sort, &QPushButton::clicked, this, &TFManGoodsSale::BB_sortClick);
    connect(exportButton, &QPushButton::clicked, this, &TFManGoodsSale::BB_exportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {add, view, paid, del, sort, exportButton, print})
        actions->addWidget(b);
    actions->addStretch();
    actions->addWidget(close);

    SaleLists::setupListModel(*m_model);
    m_grid->setObjectName(QStringLiteral("DBG_sale"));
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLManGoodsSale.ini"), QStringLiteral("Sec_sale"));
    // The flags and the customer's key are for the program; the colours show the flags.
    m_grid->hideColumns({m_model->columnOf(QStringLiteral("Unpaid")), m_model->columnOf(QStringLiteral("NoCost")),
                         m_model->columnOf(QStringLiteral("CustomID"))});
    m_grid->loadLayout();
    // Who may not see costs does not see the profit either; hidden without touching the shared layout.
    if (DataModule::instance().isForbidden(QStringLiteral("L6"))) {
        // The column chooser is closed too, so the user cannot bring the profit column back.
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("grossProfit"))});
        m_grid->setColumnChooserEnabled(false);
    }
    connect(m_grid, &DataGrid::rowActivated, this, &TFManGoodsSale::DBG_saleDblClick);
    // Tooltip events of the grid's viewport reach eventFilter below.
    m_grid->view()->viewport()->installEventFilter(this);

    auto *green =
        new QLabel(QStringLiteral("绿色标识为所销售的明细中包含没有登记成本价的商品，将导致利润统计不准确。"), this);
    green->setObjectName(QStringLiteral("L_green"));
    green->setStyleSheet(QStringLiteral("color: green;"));
    auto *red = new QLabel(QStringLiteral("红色标识为未完成收款记录"), this);
    red->setObjectName(QStringLiteral("L_red"));
    red->setStyleSheet(QStringLiteral("color: red;"));
    m_received->setObjectName(QStringLiteral("L_received"));
    m_outstanding->setObjectName(QStringLiteral("L_outstanding"));
    m_count->setObjectName(QStringLiteral("L_count"));
    auto *sums = new QHBoxLayout;
    sums->addWidget(m_received);
    sums->addSpacing(24);
    sums->addWidget(m_outstanding);
    sums->addStretch();
    sums->addWidget(m_count);
    auto *legend = new QVBoxLayout;
    legend->addWidget(green);
    legend->addWidget(red);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(sums);
    layout->addLayout(legend);

    if (!m_allowed) {
        // Without the right to sell nothing of the list is read or offered.
        for (QPushButton *b : findChildren<QPushButton *>())
            if (b != close)
                b->setEnabled(false);
        // Returning here skips the first query, so the grid stays empty and the sums labels are
        // never filled.
        return;
    }
    // The first query on opening uses the default criteria: no date limit, all boxes empty.
    BB_queryClick();
}

QPushButton *TFManGoodsSale::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QLineEdit *TFManGoodsSale::edit(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

SaleLists::Criteria TFManGoodsSale::criteria() const
{
    SaleLists::Criteria c;
    // An unticked date leaves that end open; for example, only "到" ticked gives every bill up to
    // that date.
    if (m_fromTick->isChecked())
        c.from = m_from->date();
    if (m_toTick->isChecked())
        c.to = m_to->date();
    c.remark = m_remark->text();
    c.send = m_send->text();
    c.phone = m_phone->text();
    c.pay = m_pay->text();
    c.salesperson = m_salesperson->text();
    c.customId = m_customId;
    // With a fixed customer the id decides; the name box, which is disabled, is not read.
    if (m_customId == 0)
        c.customer = m_customer->text();
    c.unpaidOnly = m_unpaid->isChecked();
    c.noCostOnly = m_green->isChecked();
    return c;
}

void TFManGoodsSale::applyRange(const QString &name, const QDate &today)
{
    const auto range = DateRanges::range(name, today);
    // A name DateRanges does not know changes nothing and runs no query.
    if (!range)
        return;
    m_from->setDate(range->first);
    m_to->setDate(range->second);
    m_fromTick->setChecked(true);
    m_toTick->setChecked(true);
    BB_queryClick();
}

void TFManGoodsSale::BB_queryClick()
{
    if (!m_allowed)
        return;
    // A failed query is reported, but the sums are still read with the same criteria, and the
    // count shows whatever rows the model holds.
    try {
        SaleLists::setListFilter(*m_model, criteria());
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showSums();
}

void TFManGoodsSale::showSums()
{
    // If the sums read fails, the default-constructed Sums are shown.
    SaleLists::Sums sums;
    try {
        sums = SaleLists::listSums(criteria());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_received->setText(QStringLiteral("已收款金额：") + Money::format(sums.receivedFen));
    m_outstanding->setText(QStringLiteral("未收款金额：") + Money::format(sums.outstandingFen));
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
}

QString TFManGoodsSale::numberAt(int row) const
{
    // Rows out of range, including -1 when no row is current, give an empty number. Every command
    // treats that as "nothing selected".
    return row < 0 || row >= m_model->rowCount() ? QString() : m_model->value(row, QStringLiteral("SaleNo")).toString();
}

QString TFManGoodsSale::hoverTextAt(int row) const
{
    const QString number = numberAt(row);
    if (number.isEmpty())
        return {};
    try {
        const auto h = SaleLists::hover(number);
        // No hover data, or a failed read, gives empty text, and QToolTip::showText hides the tip
        // for empty text.
        return h ? SaleLists::hoverText(*h) : QString();
    } catch (const DbError &) {
        return {};
    }
}

bool TFManGoodsSale::eventFilter(QObject *watched, QEvent *event)
{
    // The panel with the bill's lines appears over the customer column only.
    if (event->type() == QEvent::ToolTip && watched == m_grid->view()->viewport()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_grid->view()->indexAt(help->pos());
        if (index.isValid() && index.column() == m_model->columnOf(QStringLiteral("CustomShow")))
            QToolTip::showText(help->globalPos(), hoverTextAt(index.row()), m_grid->view()->viewport());
        else
            QToolTip::hideText();
        // Every tooltip event of the viewport is consumed here, so the other cells show no tooltip
        // of their own.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFManGoodsSale::relocate(const QString &number)
{
    if (number.isEmpty())
        return;
    // A linear search of the loaded rows. If the bill is not among them, for example because it is
    // now filtered out, the cursor stays where the reload left it.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (numberAt(row) == number) {
            m_grid->setCurrentRow(row);
            return;
        }
    }
}

void TFManGoodsSale::openBill(const QVariantMap &args, const QString &number)
{
    // The list reloads only when the bill window was accepted, which happens when something was
    // written.
    if (WindowRegistry::open(QStringLiteral("TFEditGoodsSale"), args, this) != QDialog::Accepted)
        return;
    BB_queryClick();
    relocate(number);
}

void TFManGoodsSale::BB_addClick()
{
    if (!m_allowed)
        return;
    if (m_customId != 0)
        openBill({{QStringLiteral("customId"), m_customId}}, {});
    else
        openBill({{QStringLiteral("mode"), QStringLiteral("new")}}, {});
}

void TFManGoodsSale::BB_viewClick()
{
    const QString number = numberAt(m_grid->currentRow());
    if (m_allowed && !number.isEmpty())
        openBill({{QStringLiteral("saleNo"), number}}, number);
}

void TFManGoodsSale::DBG_saleDblClick(int row)
{
    // A negative row keeps the current row and views that one.
    if (row >= 0)
        m_grid->setCurrentRow(row);
    BB_viewClick();
}

void TFManGoodsSale::BB_paidClick()
{
    const QString number = numberAt(m_grid->currentRow());
    // The question is asked only after the right and a selected bill are confirmed.
    if (!m_allowed || number.isEmpty() || !Prompt::ask(QStringLiteral("确定要将该销售单设置为已收款吗？")))
        return;
    try {
        SaleBills::markPaid(number);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    BB_queryClick();
    relocate(number);
}

void TFManGoodsSale::BB_deleteClick()
{
    const int row = m_grid->currentRow();
    const QString number = numberAt(row);
    if (!m_allowed || number.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    bool pointsChanged = false;
    try {
        // The result tells whether customer points changed, and that picks the message below.
        pointsChanged = SaleBills::removeBill(number);
    } catch (const DbError &e) {
        if (isRefusal(e.message()))
            Prompt::warning(e.message());
        else
            Prompt::error(QStringLiteral("无法删除。\n\r\n\r") + e.message());
        return;
    }
    Prompt::info(pointsChanged ? QStringLiteral("删除完成，库存改变，积分改变。")
                               : QStringLiteral("删除完成，库存改变。"));
    BB_queryClick();
    // The cursor keeps the deleted bill's row index, clamped to the new end. For example, deleting
    // the last of six rows leaves five and moves the cursor to row 4.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(qMin(row, m_model->rowCount() - 1));
}

void TFManGoodsSale::BB_sortClick()
{
    // The button is checkable, so a click has already toggled it; setting it from m_byCustomer
    // keeps the two in step even when the slot is called directly.
    m_byCustomer = !m_byCustomer;
    if (auto *sort = button(QStringLiteral("BB_sort")))
        sort->setChecked(m_byCustomer);
    SaleLists::setSortByCustomer(*m_model, m_byCustomer);
    BB_queryClick();
}

void TFManGoodsSale::BB_exportClick()
{
    if (m_allowed)
        m_grid->exportWithDialog();
}

void TFManGoodsSale::done(int result)
{
    // Every close path goes through done, and the layout is written only when it changed.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
