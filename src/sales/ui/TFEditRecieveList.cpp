/*
 * Records one receipt of a sales bill, new or existing. The constructor loads the receipt by id,
 * or starts one for the bill number dated today. BB_saveClick parses the amount, copies the boxes
 * over the loaded receipt and passes the copy to SaleBills::saveReceipt. The result's completed
 * flag is stored as a dynamic property, which the opener reads after the dialog is accepted.
 */
#include "TFEditRecieveList.h"

#include "SalesRights.h"
#include "app/ui/NamedButton.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditRecieveList::TFEditRecieveList(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_date(new QDateEdit(this))
    , m_money(new QLineEdit(this))
    , m_memo(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditRecieveList"));
    setWindowTitle(QStringLiteral("收款"));
    m_date->setObjectName(QStringLiteral("DT_date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_money->setObjectName(QStringLiteral("E_money"));
    m_memo->setObjectName(QStringLiteral("E_memo"));
    m_memo->setMaxLength(255);

    const qint64 id = args.value(QStringLiteral("receiptId")).toLongLong();
    if (id > 0) {
        // An unknown id leaves m_receipt default-constructed; the boxes show its values and the
        // date falls back to today below.
        if (const auto r = SaleBills::receipt(id))
            m_receipt = *r;
        m_money->setText(Money::format(m_receipt.moneyFen));
        m_memo->setText(m_receipt.memo);
    } else {
        m_receipt.saleNo = args.value(QStringLiteral("saleNo")).toString();
        m_receipt.date = Clock::current().today();
    }
    m_date->setDate(m_receipt.date.isValid() ? m_receipt.date : Clock::current().today());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("收款日期："), m_date);
    form->addRow(QStringLiteral("收款金额："), m_money);
    form->addRow(QStringLiteral("备注："), m_memo);
    m_save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(m_save, &QPushButton::clicked, this, &TFEditRecieveList::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the amount box saves at once, with the same checks as the button.
    connect(m_money, &QLineEdit::returnPressed, this, &TFEditRecieveList::BB_saveClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(360, sizeHint().height());

    // Only the general sales right is checked here, unlike the fee window, which also needs the
    // fee right.
    if (!SalesRights::admit(this))
        m_save->setEnabled(false);
}

void TFEditRecieveList::BB_saveClick()
{
    // Calls made while the right was refused, including direct slot calls, stop here.
    if (!m_save->isEnabled())
        return;
    const auto fen = Money::parse(m_money->text());
    if (!fen) {
        Prompt::warning(QStringLiteral("请输入正确的收款金额。"));
        m_money->setFocus();
        return;
    }
    SaleBills::Receipt r = m_receipt;
    r.date = m_date->date();
    r.moneyFen = *fen;
    r.memo = m_memo->text();
    // Any DbError is shown as a warning, not an error. Focus goes back to the amount, so the user
    // can change it and save again; the dialog stays open.
    try {
        const SaleBills::ReceiptResult result = SaleBills::saveReceipt(r);
        m_receipt.id = result.id;
        // Set before accept, so the property is present once exec returns Accepted; a failed save
        // never sets it.
        setProperty("completed", result.completed);
    } catch (const DbError &e) {
        Prompt::warning(e.message());
        m_money->setFocus();
        return;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}
