/*
 * A dialog where the operator types a member card number. On OK the trimmed text goes to the
 * shell's handCardNumber service, and the dialog closes.
 */
#include "TFInputCardSN.h"

#include "app/ShellServices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFInputCardSN::TFInputCardSN(QObject *receiver, QWidget *parent)
    : QDialog(parent)
    , m_receiver(receiver)
{
    setObjectName(QStringLiteral("TFInputCardSN"));
    setWindowTitle(QStringLiteral("输入会员卡号"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditCardNo"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BB_ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &TFInputCardSN::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("会员卡号："), this));
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void TFInputCardSN::BB_okClick()
{
    const QString text = m_edit->text().trimmed();
    // Empty or whitespace-only input leaves the dialog open.
    if (text.isEmpty())
        return;
    // The receiver is only tested for null; the number itself goes to the shell service. The
    // dialog is accepted even when neither is set and the number goes nowhere.
    if (m_receiver && ShellServices::instance().handCardNumber)
        ShellServices::instance().handCardNumber(text);
    accept();
}
