/*
 * Edits one purchase bill line in a form: appending to the bill named by buyNo, or correcting the
 * saved line named by lineId. m_line holds the line as last loaded, filled or saved, and showLine
 * paints it into the fields; goodsTyped, the choose button and putGoods replace its goods, and
 * showMoney previews the amount while quantity or price are typed. BB_saveClick rebuilds the line
 * from the fields, checks it and writes it once, after which lock freezes the form and done
 * reports Accepted however the window closes.
 */
#include "TFModiBuyDetail.h"

#include "GoodsChooser.h"
#include "GoodsLineFinder.h"

#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns the trimmed text into a number, or an invalid QVariant when it is not one: "3.5" gives
// 3.5, while "" or "3x" give no value.
QVariant numberOf(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

// Empty for a missing value; a negative decimals means up to 12 significant digits without
// trailing zeros, so 2 shows as "2", while decimals 2 shows 2.5 as "2.50".
QString textOf(const QVariant &value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    return decimals < 0 ? QString::number(value.toDouble(), 'g', 12) : QString::number(value.toDouble(), 'f', decimals);
}

} // namespace

TFModiBuyDetail::TFModiBuyDetail(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_buyNo(args.value(QStringLiteral("buyNo")).toString())
    , m_goodsNo(new QLineEdit(this))
    , m_goodsName(new QLineEdit(this))
    , m_size(new QLineEdit(this))
    , m_unit(new QLineEdit(this))
    , m_quantity(new QLineEdit(this))
    , m_price(new QLineEdit(this))
    , m_money(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_choose(new QPushButton(QStringLiteral("选择商品..."), this))
    , m_save(new QPushButton(QStringLiteral("保存(&S)"), this))
{
    setObjectName(QStringLiteral("TFModiBuyDetail"));
    setWindowTitle(QStringLiteral("修改入库明细"));
    const QList<std::pair<QLineEdit *, const char *>> names{
        {m_goodsNo, "E_goodsNo"}, {m_goodsName, "E_goodsName"}, {m_size, "E_size"},   {m_unit, "E_unit"},
        {m_quantity, "E_amount"}, {m_price, "E_price"},         {m_money, "E_money"}, {m_remark, "E_remark"}};
    for (const auto &[edit, name] : names)
        edit->setObjectName(QLatin1String(name));
    // Size and unit follow the goods and money is computed from quantity and price, so none of
    // them is typed.
    for (QLineEdit *e : {m_size, m_unit, m_money})
        e->setReadOnly(true);
    m_choose->setObjectName(QStringLiteral("BB_chooseGoods"));
    m_save->setObjectName(QStringLiteral("BB_save"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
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
    form->addRow(QStringLiteral("入库数量"), m_quantity);
    form->addRow(QStringLiteral("入库单价"), m_price);
    form->addRow(QStringLiteral("入库金额"), m_money);
    form->addRow(QStringLiteral("备注"), m_remark);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(440, 320);

    connect(m_goodsNo, &QLineEdit::returnPressed, this, [this] { goodsTyped(false); });
    connect(m_goodsName, &QLineEdit::returnPressed, this, [this] { goodsTyped(true); });
    connect(m_choose, &QPushButton::clicked, this, &TFModiBuyDetail::BB_chooseGoodsClick);
    connect(m_quantity, &QLineEdit::textEdited, this, &TFModiBuyDetail::showMoney);
    connect(m_price, &QLineEdit::textEdited, this, &TFModiBuyDetail::showMoney);
    connect(m_save, &QPushButton::clicked, this, &TFModiBuyDetail::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Without the right to see purchase prices this window has nothing it may show.
    if (DataModule::instance().isForbidden(QStringLiteral("L6"))) {
        m_price->setEchoMode(QLineEdit::Password);
        m_money->setEchoMode(QLineEdit::Password);
    }
    // Without the L7 right the form can be viewed but never saved.
    m_save->setEnabled(!DataModule::instance().isForbidden(QStringLiteral("L7")));

    const qint64 lineId = args.value(QStringLiteral("lineId")).toLongLong();
    if (lineId > 0) {
        setWindowTitle(QStringLiteral("修改已入库商品"));
        std::optional<PurchaseBills::Line> loaded;
        try {
            loaded = PurchaseBills::lineById(lineId);
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
        // A read error or a missing line both leave m_line as default and saving disabled.
        if (loaded) {
            m_line = *loaded;
        } else {
            Prompt::warning(QStringLiteral("该入库明细已不存在。"));
            m_save->setEnabled(false);
        }
        // The goods of a saved line stays: a different goods is a new line.
        for (QLineEdit *e : {m_goodsNo, m_goodsName})
            e->setReadOnly(true);
        m_choose->setEnabled(false);
        m_quantity->setFocus();
    } else {
        setWindowTitle(QStringLiteral("追加入库商品"));
        m_goodsNo->setFocus();
    }
    showLine();
}

QPushButton *TFModiBuyDetail::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QLineEdit *TFModiBuyDetail::field(const QString &objectName) const
{
    return findChild<QLineEdit *>(objectName);
}

void TFModiBuyDetail::showLine()
{
    m_goodsNo->setText(m_line.goodsNo);
    m_goodsName->setText(m_line.goodsName);
    m_size->setText(m_line.size);
    m_unit->setText(m_line.unit);
    m_quantity->setText(textOf(m_line.quantity, -1));
    m_price->setText(textOf(m_line.price, m_line.decimals));
    m_money->setText(Money::format(Money::toFen(m_line.money)));
}

void TFModiBuyDetail::showMoney()
{
    m_money->setText(Money::format(Money::toFen(PurchaseBills::lineMoney(numberOf(m_quantity), numberOf(m_price)))));
}

void TFModiBuyDetail::goodsTyped(bool nameCell)
{
    // Only appending, while the goods fields are still editable, looks up goods; when correcting
    // or after saving, Enter does nothing here.
    if (!m_buyNo.isEmpty() && !m_goodsNo->isReadOnly()) {
        const QString text = (nameCell ? m_goodsName : m_goodsNo)->text();
        // Blank or unchanged text keeps the goods already on the line, so focus simply moves on to
        // the quantity.
        if (text.trimmed().isEmpty() || text == (nameCell ? m_line.goodsName : m_line.goodsNo)) {
            m_quantity->setFocus();
            return;
        }
        // find resolves the typed number or name, as nameCell says, to one goods id; without one
        // the typed cell keeps focus for another try.
        if (const auto id = GoodsLineFinder::find(this, text, nameCell))
            putGoods(*id);
        else
            (nameCell ? m_goodsName : m_goodsNo)->setFocus();
    }
}

void TFModiBuyDetail::BB_chooseGoodsClick()
{
    // Same guard as goodsTyped; a typed number is handed to the chooser as its "number" argument.
    if (m_buyNo.isEmpty() || m_goodsNo->isReadOnly())
        return;
    QVariantMap args;
    if (!m_goodsNo->text().trimmed().isEmpty())
        args.insert(QStringLiteral("number"), m_goodsNo->text().trimmed());
    if (const auto id = chooseGoods(this, args))
        putGoods(*id);
}

void TFModiBuyDetail::putGoods(qint64 goodsId)
{
    // The quantity and remark typed so far are carried into the refilled line so that changing the
    // goods does not wipe them.
    PurchaseBills::Line typed = m_line;
    typed.quantity = numberOf(m_quantity);
    typed.remark = m_remark->text();
    std::optional<PurchaseBills::Line> line;
    try {
        line = PurchaseBills::putGoods(typed, goodsId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // No line back means the id names no goods; m_line and the fields stay as they were.
    if (!line) {
        Prompt::warning(QStringLiteral("该商品不存在！"));
        return;
    }
    m_line = *line;
    showLine();
    m_quantity->setFocus();
}

void TFModiBuyDetail::BB_saveClick()
{
    // A line is written at most once; after that the form is locked and further clicks do nothing.
    if (m_wrote)
        return;
    PurchaseBills::Line line = m_line;
    line.quantity = numberOf(m_quantity);
    line.price = numberOf(m_price);
    line.remark = m_remark->text().trimmed();
    // Money is recomputed from the typed values rather than read from its box, which may be
    // masked.
    line.money = PurchaseBills::lineMoney(line.quantity, line.price);
    if (const auto refusal = PurchaseBills::checkLine(line)) {
        Prompt::warning(refusal->text);
        // The refusal names the field at fault, which decides where focus goes; any other field
        // sends it to the goods number.
        if (refusal->field == QLatin1String("price"))
            m_price->setFocus();
        else if (refusal->field == QLatin1String("quantity"))
            m_quantity->setFocus();
        else
            m_goodsNo->setFocus();
        return;
    }
    try {
        // An empty bill number means correcting the loaded line in place; appending gets the new
        // line's id back.
        if (m_buyNo.isEmpty())
            PurchaseBills::correctLine(line);
        else
            line.id = PurchaseBills::appendLine(m_buyNo, line);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return;
    }
    m_line = line;
    m_wrote = true;
    // The id is published as the "lineId" property before locking so the caller can find the line
    // after the window closes.
    setProperty("lineId", line.id);
    Prompt::info(QStringLiteral("保存完成！"));
    lock();
}

void TFModiBuyDetail::lock()
{
    for (QLineEdit *e : {m_goodsNo, m_goodsName, m_quantity, m_price, m_remark})
        e->setReadOnly(true);
    m_choose->setEnabled(false);
    m_save->setEnabled(false);
}

void TFModiBuyDetail::done(int result)
{
    // Once written, Close, Escape or the close box all return Accepted, so the caller knows the
    // bill changed.
    QDialog::done(m_wrote ? QDialog::Accepted : result);
}
