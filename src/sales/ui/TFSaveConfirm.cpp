/*
 * Shows two radio buttons for the starting payment state of new bills, preset from
 * SaleSettings::newBillsUnpaid. OK writes the choice through setNewBillsUnpaid. A failed write
 * shows an error and keeps the dialog open. A successful write confirms and accepts, while cancel
 * rejects without writing.
 */
#include "TFSaveConfirm.h"

#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "sales/SaleSettings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFSaveConfirm::TFSaveConfirm(const QVariantMap &, QWidget *parent)
    : QDialog(parent)
    , m_paid(new QRadioButton(QStringLiteral("默认已收款"), this))
    , m_unpaid(new QRadioButton(QStringLiteral("默认未收款"), this))
{
    setObjectName(QStringLiteral("TFSaveConfirm"));
    setWindowTitle(QStringLiteral("收款设置"));
    m_paid->setObjectName(QStringLiteral("RB_paid"));
    m_unpaid->setObjectName(QStringLiteral("RB_unpaid"));
    (SaleSettings::newBillsUnpaid() ? m_unpaid : m_paid)->setChecked(true);
    auto *group = new QGroupBox(QStringLiteral("新销售单的收款状态"), this);
    auto *radios = new QVBoxLayout(group);
    radios->addWidget(m_paid);
    radios->addWidget(m_unpaid);
    auto *ok = namedButton(this, "BB_ok", QStringLiteral("确定(&O)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(ok, &QPushButton::clicked, this, &TFSaveConfirm::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TFSaveConfirm::BB_okClick()
{
    // The unpaid button alone decides the stored value, since the two buttons in the group exclude
    // each other.
    if (!SaleSettings::setNewBillsUnpaid(m_unpaid->isChecked())) {
        Prompt::error(QStringLiteral("无法保存设置。"));
        return;
    }
    Prompt::info(QStringLiteral("设置完成！"));
    accept();
}
