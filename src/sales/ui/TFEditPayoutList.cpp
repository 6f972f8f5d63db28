/*
 * Edits one fee of a sales bill. The constructor loads the fee by id, or starts a new one for the
 * given bill number, and fills the boxes. It closes saving when either rights check fails.
 * BB_saveClick checks the item and amount, copies the boxes over the loaded fee and passes the
 * copy to SaleBills::saveFee. Fields the boxes do not show, such as the id and bill number, travel
 * from m_fee into that copy unchanged.
 */
#include "TFEditPayoutList.h"

#include "SalesRights.h"
#include "app/ui/NamedButton.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "sales/Payouts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditPayoutList::TFEditPayoutList(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_date(new QDateEdit(this))
    , m_item(new QComboBox(this))
    , m_money(new QLineEdit(this))
    , m_memo(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditPayoutList"));
    m_date->setObjectName(QStringLiteral("DT_date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_item->setObjectName(QStringLiteral("CB_item"));
    m_item->setEditable(true);
    // Typed names are not added to the drop-down here; the item is read from the edit text when
    // saving.
    m_item->setInsertPolicy(QComboBox::NoInsert);
    m_money->setObjectName(QStringLiteral("E_money"));
    m_memo->setObjectName(QStringLiteral("E_memo"));
    m_memo->setMaxLength(255);

    QStringList names;
    // A failed read of the item names is reported and leaves the list empty; the dialog still
    // opens, and any typed item can be saved.
    try {
        names = Payouts::itemNames();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_item->addItems(names);
    // The whole list drops down at once, as short as it is.
    m_item->setMaxVisibleItems(qMax(10, int(names.size())));

    const qint64 id = args.value(QStringLiteral("payoutId")).toLongLong();
    if (id > 0) {
        setWindowTitle(QStringLiteral("查看支出登记"));
        // When no fee has that id, m_fee stays default-constructed and its values fill the boxes;
        // the date falls back to today below.
        if (const auto f = SaleBills::fee(id))
            m_fee = *f;
        m_money->setText(Money::format(m_fee.moneyFen));
        m_memo->setText(m_fee.memo);
    } else {
        setWindowTitle(QStringLiteral("支出登记"));
        m_fee.saleNo = args.value(QStringLiteral("saleNo")).toString();
        m_fee.date = Clock::current().today();
    }
    // Also covers an existing fee whose stored date is not valid.
    m_date->setDate(m_fee.date.isValid() ? m_fee.date : Clock::current().today());
    m_item->setCurrentText(m_fee.item);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("支出日期："), m_date);
    form->addRow(QStringLiteral("支出项目："), m_item);
    form->addRow(QStringLiteral("支出金额："), m_money);
    form->addRow(QStringLiteral("备注："), m_memo);
    m_save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(m_save, &QPushButton::clicked, this, &TFEditPayoutList::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());

    // Both rights must admit the user, otherwise the fee can be seen but not saved. BB_saveClick
    // checks the button's state, so calling the slot directly does nothing either.
    if (!SalesRights::admit(this) || !SalesRights::admitFees(this))
        m_save->setEnabled(false);
}

void TFEditPayoutList::BB_saveClick()
{
    if (!m_save->isEnabled())
        return;
    // Only whitespace counts as no item, and the item is saved trimmed.
    if (m_item->currentText().trimmed().isEmpty()) {
        Prompt::warning(QStringLiteral("请选择支出项目。"));
        m_item->setFocus();
        return;
    }
    // An empty result means the text is not an amount; otherwise it holds the amount in fen.
    const auto fen = Money::parse(m_money->text());
    if (!fen) {
        Prompt::warning(QStringLiteral("请输入正确的支出金额。"));
        m_money->setFocus();
        return;
    }
    // Starting from the loaded fee keeps its id and bill number in what is saved.
    SaleBills::Fee f = m_fee;
    f.date = m_date->date();
    f.item = m_item->currentText().trimmed();
    f.moneyFen = *fen;
    f.memo = m_memo->text();
    try {
        // Only the returned id is written back. On failure m_fee is untouched and the dialog stays
        // open for another try.
        m_fee.id = SaleBills::saveFee(f);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。") + QStringLiteral("\r\n") + e.message());
        return;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}
