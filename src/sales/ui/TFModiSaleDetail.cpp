/*
 * Edits one line of a sales bill, either appending a new line to the bill named by "saleNo" or
 * correcting the line loaded by "lineId" when no bill number is given. m_line holds the line as
 * last loaded, chosen or saved. typedLine lays the quantity, price, discount and remark boxes over
 * it and recomputes money and points through SaleBills, and showMoney displays them as the user
 * types. Goods enter only by pressing Enter in the number or name box, or through the chooser, and
 * putGoods then replaces m_line with what SaleBills returns. Saving checks the discount and the
 * line, writes it, then locks the boxes, and done reports Accepted once a write happened.
 */
#include "TFModiSaleDetail.h"

#include "app/ui/NamedButton.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/ui/GoodsChooser.h"
#include "goods/ui/GoodsLineFinder.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// When SaleBills::number yields nothing, the result is a null QVariant, not 0, so "nothing typed"
// stays apart from a typed zero.
QVariant numberOf(const QLineEdit *edit)
{
    const auto v = SaleBills::number(edit->text());
    return v ? QVariant(*v) : QVariant();
}

// A negative decimals value gives the short 'g' form with up to 12 significant digits, so a
// quantity of 2.5 shows "2.5" and 3 shows "3". Otherwise fixed decimals are used, so a price of
// 12.5 with 2 decimals shows "12.50". A value that is not a number shows empty.
QString textOf(const QVariant &value, int decimals)
{
    const auto v = SaleBills::number(value);
    if (!v)
        return {};
    return decimals < 0 ? QString::number(*v, 'g', 12) : QString::number(*v, 'f', decimals);
}

} // namespace

// A "mode" of 1 selects wholesale; any other value, a missing one included, is retail.
TFModiSaleDetail::TFModiSaleDetail(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_saleNo(args.value(QStringLiteral("saleNo")).toString())
    , m_mode(args.value(QStringLiteral("mode")).toInt() == 1 ? SaleBills::Mode::Wholesale : SaleBills::Mode::Retail)
    , m_goodsNo(new QLineEdit(this))
    , m_goodsName(new QLineEdit(this))
    , m_size(new QLineEdit(this))
    , m_unit(new QLineEdit(this))
    , m_quantity(new QLineEdit(this))
    , m_price(new QLineEdit(this))
    , m_discount(new QLineEdit(this))
    , m_money(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_choose(namedButton(this, "BB_chooseGoods", QStringLiteral("选择商品...")))
    , m_save(namedButton(this, "BB_save", QStringLiteral("保存(&S)")))
{
    setObjectName(QStringLiteral("TFModiSaleDetail"));
    // button() and field() find widgets by these object names through findChild, so renaming one
    // breaks those lookups.
    const QList<std::pair<QLineEdit *, const char *>> names{
        {m_goodsNo, "E_goodsNo"}, {m_goodsName, "E_goodsName"}, {m_size, "E_size"},         {m_unit, "E_unit"},
        {m_quantity, "E_amount"}, {m_price, "E_price"},         {m_discount, "E_discount"}, {m_money, "E_money"},
        {m_points, "E_point"},    {m_remark, "E_remark"}};
    for (const auto &[edit, name] : names)
        edit->setObjectName(QLatin1String(name));
    // Size and unit come from the goods, and money and points are computed, so none of them is
    // typed.
    for (QLineEdit *e : {m_size, m_unit, m_money, m_points})
        e->setReadOnly(true);
    m_discount->setPlaceholderText(QStringLiteral("空为不打折"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    // With no auto-default button, Enter in a box does not press save or close, and returnPressed
    // in the goods boxes reaches goodsTyped instead.
    for (QPushButton *b : {m_choose, m_save, close})
        b->setAutoDefault(false);

    auto *goodsRow = new QHBoxLayout;
    goodsRow->addWidget(m_goodsNo, 1);
    goodsRow->addWidget(m_choose);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("货号"), goodsRow);
    form->addRow(QStringLiteral("产品名称"), m_goodsName);
    form->addRow(QStringLiteral("规格型号"), m_size);
    form->addRow(QStringLiteral("单位"), m_unit);
    form->addRow(QStringLiteral("销售数量"), m_quantity);
    form->addRow(QStringLiteral("单价"), m_price);
    form->addRow(QStringLiteral("折扣"), m_discount);
    form->addRow(QStringLiteral("销售金额"), m_money);
    form->addRow(QStringLiteral("积分"), m_points);
    form->addRow(QStringLiteral("备注"), m_remark);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 380);

    connect(m_goodsNo, &QLineEdit::returnPressed, this, [this] { goodsTyped(false); });
    connect(m_goodsName, &QLineEdit::returnPressed, this, [this] { goodsTyped(true); });
    connect(m_choose, &QPushButton::clicked, this, &TFModiSaleDetail::BB_chooseGoodsClick);
    // textEdited fires only on user edits, not on setText, so showLine does not trigger a
    // recompute. The discount waits for editingFinished so that a half-typed value is not
    // rejected.
    connect(m_quantity, &QLineEdit::textEdited, this, &TFModiSaleDetail::showMoney);
    connect(m_price, &QLineEdit::textEdited, this, &TFModiSaleDetail::showMoney);
    connect(m_discount, &QLineEdit::editingFinished, this, &TFModiSaleDetail::discountEdited);
    connect(m_save, &QPushButton::clicked, this, &TFModiSaleDetail::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const qint64 lineId = args.value(QStringLiteral("lineId")).toLongLong();
    setWindowTitle(lineId > 0 ? QStringLiteral("修改已销售商品") : QStringLiteral("追加销售商品"));
    if (!SaleBills::maySell()) {
        // Refused before anything is read: the window closes as soon as it runs.
        m_refused = true;
        Prompt::warning(SaleBills::forbiddenText());
        lock();
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    if (lineId > 0) {
        std::optional<SaleBills::Line> loaded;
        try {
            loaded = SaleBills::lineById(lineId);
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
        // When the load throws or finds nothing, m_line keeps its default and saving is disabled,
        // but the goods boxes still become read-only.
        if (loaded) {
            m_line = *loaded;
        } else {
            Prompt::warning(QStringLiteral("该销售明细已不存在。"));
            m_save->setEnabled(false);
        }
        // The goods of a saved line stays: a different goods is a new line.
        for (QLineEdit *e : {m_goodsNo, m_goodsName})
            e->setReadOnly(true);
        m_choose->setEnabled(false);
        m_quantity->setFocus();
    } else {
        m_goodsNo->setFocus();
    }
    // Every path fills the boxes from m_line, including a new line, where m_line is still default.
    showLine();
}

QPushButton *TFModiSaleDetail::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QLineEdit *TFModiSaleDetail::field(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

// Price uses the line's own decimals, while quantity uses the short form.
void TFModiSaleDetail::showLine()
{
    m_goodsNo->setText(m_line.goodsNo);
    m_goodsName->setText(m_line.goodsName);
    m_size->setText(m_line.size);
    m_unit->setText(m_line.unit);
    m_quantity->setText(textOf(m_line.quantity, -1));
    m_price->setText(textOf(m_line.price, m_line.decimals));
    // A stored discount of 0 is no discount: it shows empty.
    const auto d = SaleBills::number(m_line.discount);
    m_discount->setText(d && *d > 0 ? QString::number(*d, 'g', 6) : QString());
    m_money->setText(Money::format(m_line.moneyFen));
    m_points->setText(Money::format(m_line.pointsFen));
    m_remark->setText(m_line.remark);
}

// Starting from m_line keeps the goods, id and goodsPoint. An invalid discount becomes null here,
// so the money is computed without a discount while the box still shows the bad text. Points
// depend only on goodsPoint and quantity.
SaleBills::Line TFModiSaleDetail::typedLine() const
{
    SaleBills::Line l = m_line;
    l.quantity = numberOf(m_quantity);
    l.price = numberOf(m_price);
    const SaleBills::DiscountInput d = SaleBills::parseDiscount(m_discount->text());
    l.discount = d.ok ? d.discount : QVariant();
    l.remark = m_remark->text().trimmed();
    l.moneyFen = SaleBills::lineMoneyFen(l.quantity, l.price, l.discount);
    l.pointsFen = SaleBills::linePointsFen(l.goodsPoint, l.quantity);
    return l;
}

void TFModiSaleDetail::showMoney()
{
    const SaleBills::Line l = typedLine();
    m_money->setText(Money::format(l.moneyFen));
    m_points->setText(Money::format(l.pointsFen));
}

void TFModiSaleDetail::discountEdited()
{
    // Once lock() has made the box read-only, leaving it does not prompt again.
    if (m_discount->isReadOnly())
        return;
    if (!SaleBills::parseDiscount(m_discount->text()).ok) {
        Prompt::warning(QStringLiteral("折扣必须是0和1之间的小数！"));
        // Back to no discount (1).
        m_discount->clear();
    }
    // After a valid value, or after a bad one has been cleared, money and points follow the box.
    showMoney();
}

// Only acts when appending (m_saleNo set) and the goods are still editable.
void TFModiSaleDetail::goodsTyped(bool nameCell)
{
    if (m_saleNo.isEmpty() || m_goodsNo->isReadOnly())
        return;
    const QString text = (nameCell ? m_goodsName : m_goodsNo)->text();
    // Blank text, or text equal to the current goods, only moves focus to quantity, so pressing
    // Enter again does not search again.
    if (text.trimmed().isEmpty() || text == (nameCell ? m_line.goodsName : m_line.goodsNo)) {
        m_quantity->setFocus();
        return;
    }
    // GoodsLineFinder searches by name or by number. On a miss, focus goes back to the box that
    // was typed in.
    if (const auto id = GoodsLineFinder::find(this, text, nameCell))
        putGoods(*id);
    else
        (nameCell ? m_goodsName : m_goodsNo)->setFocus();
}

void TFModiSaleDetail::BB_chooseGoodsClick()
{
    if (m_saleNo.isEmpty() || m_goodsNo->isReadOnly())
        return;
    // The trimmed goods number is passed as "number" only when it is not blank.
    QVariantMap args;
    if (!m_goodsNo->text().trimmed().isEmpty())
        args.insert(QStringLiteral("number"), m_goodsNo->text().trimmed());
    if (const auto id = chooseGoods(this, args))
        putGoods(*id);
}

// The typed quantity and untrimmed remark go into the line handed over with the mode, so choosing
// goods after typing a quantity keeps it. The typed price and discount are not carried, and the
// boxes show whatever the returned line holds.
void TFModiSaleDetail::putGoods(qint64 goodsId)
{
    SaleBills::Line typed = m_line;
    typed.quantity = numberOf(m_quantity);
    typed.remark = m_remark->text();
    std::optional<SaleBills::Line> line;
    try {
        line = SaleBills::putGoods(typed, goodsId, m_mode);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // An empty result means no goods has this id.
    if (!line) {
        Prompt::warning(QStringLiteral("该商品不存在！"));
        return;
    }
    m_line = *line;
    showLine();
    m_quantity->setFocus();
}

void TFModiSaleDetail::BB_saveClick()
{
    // After a save, or in a refused window, further clicks write nothing.
    if (m_wrote || m_refused)
        return;
    // The discount is checked apart from the rest because typedLine would quietly turn an invalid
    // one into no discount.
    if (!SaleBills::parseDiscount(m_discount->text()).ok) {
        Prompt::warning(QStringLiteral("折扣必须是0和1之间的小数！"));
        m_discount->clear();
        showMoney();
        m_discount->setFocus();
        return;
    }
    SaleBills::Line line = typedLine();
    // checkLine names the offending field, and focus goes to that box; any other field name sends
    // focus to the goods number.
    if (const auto refusal = SaleBills::checkLine(line)) {
        Prompt::warning(refusal->text);
        if (refusal->field == QLatin1String("price"))
            m_price->setFocus();
        else if (refusal->field == QLatin1String("quantity"))
            m_quantity->setFocus();
        else if (refusal->field == QLatin1String("discount"))
            m_discount->setFocus();
        else
            m_goodsNo->setFocus();
        return;
    }
    try {
        // An empty bill number means the loaded line is corrected in place. Otherwise the line is
        // appended, and the new id is kept so that m_line and the "lineId" property name it.
        if (m_saleNo.isEmpty())
            SaleBills::correctLine(line);
        else
            line.id = SaleBills::appendLine(m_saleNo, line);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return;
    }
    m_line = line;
    m_wrote = true;
    setProperty("lineId", line.id);
    showLine();
    Prompt::info(QStringLiteral("保存完成！"));
    lock();
}

// Close stays enabled, so the window can still be left.
void TFModiSaleDetail::lock()
{
    for (QLineEdit *e : {m_goodsNo, m_goodsName, m_quantity, m_price, m_discount, m_remark})
        e->setReadOnly(true);
    m_choose->setEnabled(false);
    m_save->setEnabled(false);
}

// Once a save has happened, any close, the close button's reject and Esc included, ends as
// Accepted.
void TFModiSaleDetail::done(int result)
{
    QDialog::done(m_wrote ? QDialog::Accepted : result);
}
