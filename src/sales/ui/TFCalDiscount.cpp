/*
 * Converts between a new total for a whole bill and a discount factor against the old total, which
 * comes in fen through the "total" argument. Editing either box rewrites the other, both shown
 * with four decimals. OK reads the new total, stores it in the property newTotalFen and accepts. A
 * zero or unreadable new total rejects instead.
 */
#include "TFCalDiscount.h"

#include "app/ui/NamedButton.h"
#include "common/Money.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

std::optional<double> numberIn(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString fourDecimals(double v)
{
    // Rounds half away from zero at four decimals before formatting, so 0.85714 becomes 0.8571.
    return QString::number(std::round(v * 10000.0) / 10000.0, 'f', 4);
}

} // namespace

TFCalDiscount::TFCalDiscount(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_oldFen(args.value(QStringLiteral("total")).toLongLong())
    , m_newTotal(new QLineEdit(this))
    , m_discount(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFCalDiscount"));
    setWindowTitle(QStringLiteral("折扣换算"));
    auto *old = new QLabel(Money::format(m_oldFen), this);
    old->setObjectName(QStringLiteral("L_oldTotal"));
    m_newTotal->setObjectName(QStringLiteral("E_newTotal"));
    m_discount->setObjectName(QStringLiteral("E_discount"));
    // Starts at the old total and a discount of 1, so OK without typing gives back the old total.
    m_newTotal->setText(fourDecimals(Money::fromFen(m_oldFen)));
    m_discount->setText(fourDecimals(1));
    // textEdited fires only on user typing, not on setText, so the handlers can rewrite each
    // other's box without looping.
    connect(m_newTotal, &QLineEdit::textEdited, this, &TFCalDiscount::newTotalEdited);
    connect(m_discount, &QLineEdit::textEdited, this, &TFCalDiscount::discountEdited);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原销售金额"), old);
    form->addRow(QStringLiteral("新销售金额"), m_newTotal);
    form->addRow(QStringLiteral("折扣"), m_discount);
    auto *hint = new QLabel(QStringLiteral("填写新金额或折扣，另一项自动换算。"), this);
    hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    auto *ok = namedButton(this, "BB_ok", QStringLiteral("确定(&O)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消"));
    // No auto-default, so Enter in a box does not press OK in the middle of typing.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFCalDiscount::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    resize(320, 170);
    m_newTotal->selectAll();
    m_newTotal->setFocus();
}

qint64 TFCalDiscount::newTotalFen() const
{
    // Text that does not parse yields 0, the value the OK handler treats as no result.
    const auto n = numberIn(m_newTotal);
    return n ? Money::toFen(*n) : 0;
}

void TFCalDiscount::newTotalEdited()
{
    const auto n = numberIn(m_newTotal);
    if (!n) {
        m_discount->clear();
        return;
    }
    // An old total of 0 maps any new total to discount 1. Otherwise the discount is new over old:
    // a typed 80 against an old total that fromFen gives as 100 shows 0.8000.
    m_discount->setText(fourDecimals(m_oldFen == 0 ? 1.0 : *n / Money::fromFen(m_oldFen)));
}

void TFCalDiscount::discountEdited()
{
    // An empty discount is no discount.
    const double d = m_discount->text().trimmed().isEmpty() ? 1.0 : numberIn(m_discount).value_or(0.0);
    // Text that is not a number counts as 0. That makes the new total 0.0000, which OK then
    // rejects.
    m_newTotal->setText(fourDecimals(Money::fromFen(m_oldFen) * d));
}

void TFCalDiscount::BB_okClick()
{
    const qint64 fen = newTotalFen();
    // A real zero total and an unreadable one both cancel, since newTotalFen gives 0 for each.
    if (fen == 0) {
        reject();
        return;
    }
    // Set before accept, so the opener can read it after exec returns and before it deletes the
    // dialog.
    setProperty("newTotalFen", fen);
    accept();
}
