/*
 * Asks for a new cost price and an optional date range for one goods and hands them to
 * SaleProfit::rewriteCost, which rewrites the goods' sale lines in that range and recomputes their
 * profit. The constructor only reads the goods for its label and locks the input when
 * SaleProfit::mayRewriteCost refuses. BB_okClick validates the price and the range, asks for
 * confirmation, reports the outcome and accepts only when at least one sale was rewritten.
 */
#include "TFModiCost.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/GoodsCatalogue.h"
#include "sales/SaleProfit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFModiCost::TFModiCost(qint64 goodsId, QWidget *parent)
    : QDialog(parent)
    , m_goodsId(goodsId)
    , m_goods(new QLabel(this))
    , m_fromTick(new QCheckBox(QStringLiteral("从"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_toTick(new QCheckBox(QStringLiteral("到"), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_cost(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定(&O)"), this))
{
    setObjectName(QStringLiteral("TFModiCost"));
    setWindowTitle(QStringLiteral("修改成本单价"));

    m_goods->setObjectName(QStringLiteral("L_goods"));
    QString goodsText;
    try {
        // When no goods is found the label simply stays empty.
        if (const auto goods = GoodsCatalogue::byId(goodsId)) {
            const QString number = goods->value(QStringLiteral("GoodsNo")).toString();
            goodsText = goods->value(QStringLiteral("GoodsName")).toString();
            if (!number.isEmpty())
                goodsText += QStringLiteral("（") + number + QStringLiteral("）");
        }
    } catch (const DbError &) {
        // The name is only shown; the rewrite reports a database that cannot be read.
    }
    m_goods->setText(goodsText);

    m_fromTick->setObjectName(QStringLiteral("CB_from"));
    m_toTick->setObjectName(QStringLiteral("CB_to"));
    m_from->setObjectName(QStringLiteral("DT_from"));
    m_to->setObjectName(QStringLiteral("DT_to"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        // Both dates start on today and disabled; ticking a box enables its date.
        d->setEnabled(false);
    }
    // An end left unticked leaves the range open on that side.
    connect(m_fromTick, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_toTick, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    m_cost->setObjectName(QStringLiteral("E_cost"));
    m_cost->setMaxLength(20);

    auto *dates = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_fromTick, m_from, m_toTick, m_to})
        dates->addWidget(w);
    dates->addStretch();
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("商品："), m_goods);
    form->addRow(QStringLiteral("销售日期："), dates);
    form->addRow(QStringLiteral("成本单价："), m_cost);
    auto *note =
        new QLabel(QStringLiteral("该时间段内该商品的所有销售明细都将使用新的成本单价，并重新计算销售单利润。"), this);
    note->setWordWrap(true);
    form->addRow(note);

    m_ok->setObjectName(QStringLiteral("BB_ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(m_ok, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(m_ok, &QPushButton::clicked, this, &TFModiCost::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the cost box runs the same checks and rewrite as the OK button.
    connect(m_cost, &QLineEdit::returnPressed, this, &TFModiCost::BB_okClick);

    // A user who may not see purchase prices may not rewrite them either.
    if (!SaleProfit::mayRewriteCost()) {
        m_cost->setEnabled(false);
        m_ok->setEnabled(false);
    }
    setMinimumWidth(440);
}

void TFModiCost::BB_okClick()
{
    // As a public slot it may be called directly, so a disabled OK still blocks the rewrite.
    if (!m_ok->isEnabled())
        return;
    if (m_cost->text().trimmed().isEmpty()) {
        Prompt::warning(QStringLiteral("请填写成本单价！"));
        m_cost->setFocus();
        return;
    }
    // Text that parseCost rejects is selected below so it can be retyped at once.
    const std::optional<double> cost = SaleProfit::parseCost(m_cost->text());
    if (!cost) {
        Prompt::warning(QStringLiteral("成本单价必须是不小于0的数字！"));
        m_cost->setFocus();
        m_cost->selectAll();
        return;
    }
    // An unticked end is passed as an invalid QDate, which leaves that side open; with only "to"
    // ticked on the 5th, the range is every sale up to the 5th.
    const QDate from = m_fromTick->isChecked() ? m_from->date() : QDate();
    const QDate to = m_toTick->isChecked() ? m_to->date() : QDate();
    // Equal dates pass; only a start later than the end is refused.
    if (from.isValid() && to.isValid() && from > to) {
        Prompt::warning(QStringLiteral("起始日期不能晚于截止日期！"));
        return;
    }
    if (!Prompt::ask(QStringLiteral("确定要将该时间段的该商品的成本单价修改为新值吗？")))
        return;

    SaleProfit::Report report;
    try {
        report = SaleProfit::rewriteCost(m_goodsId, *cost, from, to);
    } catch (const DbError &e) {
        // A database error stops here with the dialog still open and nothing accepted.
        Prompt::error(QStringLiteral("更新销售明细：") + e.message());
        return;
    }
    // Failures are listed one per line even when some sales were rewritten.
    if (!report.failures.isEmpty())
        Prompt::error(report.failures.join(QStringLiteral("\r\n")));
    // With nothing rewritten the dialog stays open; "no records" is shown only when there were no
    // failures to explain it.
    if (report.sales == 0) {
        if (report.failures.isEmpty())
            Prompt::info(QStringLiteral("没有记录！"));
        return;
    }
    Prompt::info(QStringLiteral("操作完成，更新的销售单数：") + QString::number(report.sales));
    accept();
}
