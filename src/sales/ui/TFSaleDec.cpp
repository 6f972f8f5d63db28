/*
 * Shows one saved sales bill and its customer, and lets the user take money and uses off the
 * bill's member card, either by writing the card through a reader or in the database only, or give
 * a deduction back. The constructor checks rights, loads the bill, decides whether it is of the
 * with-card kind, opens a card desk session only for that kind, and enables the buttons from the
 * kind and reader state. Each action checks the typed amounts, asks the card password at most once
 * per window, calls SaleBills, sets m_changed and reloads. reject then reports Accepted, and the
 * destructor ends only a session it began.
 */
#include "TFSaleDec.h"

#include "SalesRights.h"
#include "app/ui/NamedButton.h"
#include "cards/CardDesk.h"
#include "cards/CardPassword.h"
#include "cards/CardReader.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds a read-only value label whose text the user can select and copy; the object name lets
// findChild locate it.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

// A missing "saleNo" key yields an empty bill number.
TFSaleDec::TFSaleDec(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_saleNo(args.value(QStringLiteral("saleNo")).toString())
    , m_money(new QLineEdit(this))
    , m_uses(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFSaleDec"));
    setWindowTitle(QStringLiteral("销售扣款"));

    m_cardType = valueLabel(this, "L_cardType");
    m_customName = valueLabel(this, "L_customName");
    m_remainMoney = valueLabel(this, "L_remainMoney");
    m_remainUses = valueLabel(this, "L_remainUses");
    m_billMoney = valueLabel(this, "L_billMoney");
    m_decMoney = valueLabel(this, "L_decMoney");
    m_decUses = valueLabel(this, "L_decUses");
    m_money->setObjectName(QStringLiteral("E_decMoney"));
    m_uses->setObjectName(QStringLiteral("E_decCount"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡类型："), m_cardType);
    form->addRow(QStringLiteral("客户名称："), m_customName);
    form->addRow(QStringLiteral("剩余金额："), m_remainMoney);
    form->addRow(QStringLiteral("剩余次数："), m_remainUses);
    form->addRow(QStringLiteral("销售金额："), m_billMoney);
    form->addRow(QStringLiteral("已扣金额："), m_decMoney);
    form->addRow(QStringLiteral("已扣次数："), m_decUses);
    form->addRow(QStringLiteral("本次扣金额："), m_money);
    form->addRow(QStringLiteral("本次扣次数："), m_uses);

    m_cardButton = namedButton(this, "BB_card", QStringLiteral("扣会员卡款（有卡）"));
    m_noCardButton = namedButton(this, "BB_noCard", QStringLiteral("扣数据库款（无卡）"));
    m_reverseButton = namedButton(this, "BB_reverse", QStringLiteral("冲回扣款"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(m_cardButton, &QPushButton::clicked, this, &TFSaleDec::BB_cardClick);
    connect(m_noCardButton, &QPushButton::clicked, this, &TFSaleDec::BB_noCardClick);
    connect(m_reverseButton, &QPushButton::clicked, this, &TFSaleDec::BB_reverseClick);
    connect(close, &QPushButton::clicked, this, &TFSaleDec::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_cardButton, m_noCardButton, m_reverseButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Without the rights every action button is disabled, and the constructor returns before any
    // load or card session, so the labels stay empty and m_session stays false.
    if (!SalesRights::admit(this)) {
        for (QPushButton *b : {m_cardButton, m_noCardButton, m_reverseButton})
            b->setEnabled(false);
        return;
    }
    // The first reload fills m_header so the card type can be compared; a second reload follows
    // once m_withCard and m_readerReady are known, because the reverse button's state depends on
    // them.
    reload();
    m_withCard = m_header.cardType == SaleBills::withCardKind();
    m_cardButton->setVisible(m_withCard);
    // Only the two deduct buttons are disabled here; the reverse button is still governed by
    // reload, so an existing deduction can still be given back.
    if (!SaleBills::mayDeduct(m_header.cardType)) {
        Prompt::warning(
            QStringLiteral("会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣"
                           "款！"));
        m_cardButton->setEnabled(false);
        m_noCardButton->setEnabled(false);
    }
    // Only a bill of the with-card kind works with the reader; the other kind must not need one.
    if (m_withCard) {
        // Set before beginSession, so the destructor ends the session even when beginSession
        // reported it was not ready.
        m_session = true;
        const QString notReady = CardDesk::beginSession();
        // An empty string from beginSession means the reader is ready; any other text is the
        // reason, shown as a warning.
        m_readerReady = notReady.isEmpty();
        if (m_readerReady)
            m_reader = CardDesk::reader();
        else
            Prompt::warning(notReady);
    }
    // Keeps the card button enabled only if the kind allowed it and the reader is ready; for other
    // kinds it is hidden and m_readerReady is false.
    m_cardButton->setEnabled(m_cardButton->isEnabled() && m_readerReady);
    reload();
}

TFSaleDec::~TFSaleDec()
{
    // Ends the card desk session only when the constructor began one.
    if (m_session)
        CardDesk::endSession();
}

QPushButton *TFSaleDec::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QString TFSaleDec::remainText() const
{
    // Joins the two shown label texts with a slash, so it always matches what the user sees.
    return m_remainMoney->text() + QLatin1Char('/') + m_remainUses->text();
}

QString TFSaleDec::deductedText() const
{
    return m_decMoney->text() + QLatin1Char('/') + m_decUses->text();
}

void TFSaleDec::reload()
{
    try {
        // If load finds no bill, m_header keeps its previous value; the customer is then looked up
        // by that header's customId.
        if (const auto bill = SaleBills::load(m_saleNo))
            m_header = bill->header;
        m_customer = SaleBills::customer(m_header.customId);
    } catch (const DbError &e) {
        // After a database error the labels are still refilled from whatever header and customer
        // are held.
        Prompt::error(e.message());
    }
    m_cardType->setText(m_header.cardType);
    // The name stored on the bill wins; the customer record's name is used only when the bill's is
    // empty.
    m_customName->setText(m_header.customName.isEmpty() ? m_customer.name : m_header.customName);
    m_remainMoney->setText(Money::format(m_customer.remainFen));
    m_remainUses->setText(QString::number(m_customer.remainUses));
    m_billMoney->setText(Money::format(m_header.moneyFen));
    m_decMoney->setText(Money::format(m_header.deductedFen));
    m_decUses->setText(QString::number(m_header.deductedUses));
    // Every reload resets the inputs: money to the proposed deduction and uses to zero, so after
    // each action the fields start over.
    m_money->setText(Money::format(SaleBills::proposedDeductionFen(m_header)));
    m_uses->setText(QStringLiteral("0"));
    // A bill counts as deducted when either the money or the uses deducted is non-zero.
    const bool deducted = m_header.deductedFen != 0 || m_header.deductedUses != 0;
    // Giving a with-card deduction back writes the card, so it needs the reader as well.
    m_reverseButton->setEnabled(SaleBills::maySell() && deducted && (!m_withCard || m_readerReady));
}

bool TFSaleDec::passwordAccepted()
{
    // No prompt when the password was already accepted in this window or the customer has no card
    // password.
    if (m_passwordOk || m_customer.cardPassword.isEmpty())
        return true;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("CardPassInput"));
    ask.setWindowTitle(QStringLiteral("密码验证"));
    ask.setLabelText(QStringLiteral("请输入密码："));
    ask.setInputMode(QInputDialog::TextInput);
    ask.setTextEchoMode(QLineEdit::Password);
    // The reminder hold is released right after exec, before the answer is checked, so a cancelled
    // prompt also releases it.
    ReminderHold::acquire();
    const int answer = ask.exec();
    ReminderHold::release();
    // Cancelling returns false without a message and leaves m_passwordOk false, so the next action
    // asks again.
    if (answer != QDialog::Accepted)
        return false;
    if (!CardPassword::verify(ask.textValue(), m_customer.cardPassword)) {
        Prompt::warning(QStringLiteral("密码错误！"));
        return false;
    }
    m_passwordOk = true;
    return true;
}

std::optional<SaleBills::Deduction> TFSaleDec::typedDeduction()
{
    const QString moneyText = m_money->text().trimmed();
    // An empty money field counts as zero; otherwise a nullopt from Money::parse means the text is
    // not a valid amount.
    const auto fen = moneyText.isEmpty() ? std::optional<qint64>(0) : Money::parse(moneyText);
    if (!fen) {
        Prompt::warning(QStringLiteral("请输入正确的扣款金额。"));
        m_money->setFocus();
        return std::nullopt;
    }
    const QString usesText = m_uses->text().trimmed();
    bool ok = true;
    // An empty uses field counts as zero; toLongLong clears ok on text that is not a whole number,
    // and a value such as "-1" parses but is rejected by the sign check.
    const qint64 uses = usesText.isEmpty() ? 0 : usesText.toLongLong(&ok);
    if (!ok || uses < 0) {
        Prompt::warning(QStringLiteral("请输入正确的扣款次数。"));
        m_uses->setFocus();
        return std::nullopt;
    }
    // A deduction of zero money and zero uses passes this check.
    return SaleBills::Deduction{m_saleNo, *fen, uses};
}

void TFSaleDec::BB_cardClick()
{
    // The slot is public, so it repeats the button state and also needs a reader, which is null
    // unless the session became ready.
    if (!m_cardButton->isEnabled() || !m_withCard || !m_reader)
        return;
    const auto d = typedDeduction();
    // Amounts are checked before the password prompt, so bad input never asks for the password.
    if (!d || !passwordAccepted())
        return;
    // Shown before the card write so the user lifts and replaces the card first.
    Prompt::info(QStringLiteral("请拿起卡重新放上"));
    try {
        // The returned text is shown after reload, so the dialog already displays the new balances
        // behind the message.
        const QString text = SaleBills::deductWithCard(*m_reader, *d);
        m_changed = true;
        reload();
        Prompt::info(text, QStringLiteral("扣值提示"));
    } catch (const DbError &e) {
        // A failed attempt still reloads to refresh the shown values, but m_changed is left as it
        // was.
        Prompt::warning(e.message());
        reload();
    }
}

void TFSaleDec::BB_noCardClick()
{
    if (!m_noCardButton->isEnabled())
        return;
    const auto d = typedDeduction();
    if (!d || !passwordAccepted())
        return;
    try {
        // Unlike the card path, a failure here returns without reloading.
        SaleBills::deductWithoutCard(*d);
    } catch (const DbError &e) {
        Prompt::warning(e.message());
        return;
    }
    m_changed = true;
    reload();
    Prompt::info(QStringLiteral("扣值完成。"), QStringLiteral("扣值提示"));
}

void TFSaleDec::BB_reverseClick()
{
    if (!m_reverseButton->isEnabled())
        return;
    if (!Prompt::ask(QStringLiteral("确定要冲回该销售单的扣款吗？")))
        return;
    // Only with-card bills need the card replaced, since only they write the card.
    if (m_withCard)
        Prompt::info(QStringLiteral("请拿起卡重新放上"));
    try {
        // The reader goes along only for with-card bills; reload enables the reverse button for
        // them only when the reader is ready, so m_reader is set here.
        const QString text = SaleBills::reverseDeduction(m_saleNo, m_withCard ? m_reader.get() : nullptr);
        m_changed = true;
        reload();
        Prompt::info(text, QStringLiteral("扣值提示"));
    } catch (const DbError &e) {
        Prompt::warning(e.message());
        reload();
    }
}

void TFSaleDec::reject()
{
    // The close button and Escape both come here; after any successful deduction or reversal the
    // dialog ends Accepted so the caller can refresh.
    if (m_changed)
        QDialog::accept();
    else
        QDialog::reject();
}
