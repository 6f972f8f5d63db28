/*
 * Edits one customer type in a form of name, fee and remark. The constructor copies the matching
 * entry of CustomerTypes::all() into m_type. BB_saveClick validates the fields, writes them back
 * into m_type and saves through CustomerTypes::save, accepting the dialog only on success.
 */
#include "TFEditType.h"

#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFEditType::TFEditType(qint64 typeId, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_fee(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditType"));
    setWindowTitle(QStringLiteral("客户类型编辑"));
    m_name->setMaxLength(16);
    m_remark->setMaxLength(255);
    // A linear search over every type; when no entry matches typeId, m_type keeps its
    // default-constructed values and a later save starts from them.
    for (const CustomerTypes::Type &t : CustomerTypes::all())
        if (t.id == typeId)
            m_type = t;
    m_name->setText(m_type.name);
    m_fee->setText(Money::format(m_type.feeFen));
    m_remark->setText(m_type.remark);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("客户类型"), m_name);
    form->addRow(QStringLiteral("费用"), m_fee);
    form->addRow(QStringLiteral("备注"), m_remark);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &TFEditType::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEditType::BB_saveClick()
{
    if (m_name->text().trimmed().isEmpty()) {
        Prompt::warning(QStringLiteral("请填写客户类型！"));
        return;
    }
    // An empty fee field counts as 0; otherwise the untrimmed text goes to Money::parse, and a
    // failed parse keeps the dialog open with the focus on the fee.
    const auto fee = Money::parse(m_fee->text().trimmed().isEmpty() ? QStringLiteral("0") : m_fee->text());
    if (!fee) {
        Prompt::warning(QStringLiteral("请填写数值。"));
        m_fee->setFocus();
        return;
    }
    m_type.name = m_name->text().trimmed();
    m_type.feeFen = *fee;
    m_type.remark = m_remark->text();
    try {
        // The id that CustomerTypes::save returns is kept in m_type; a DbError leaves the dialog
        // open so the user can retry or cancel.
        m_type.id = CustomerTypes::save(m_type);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错。\r\n") + e.message());
        return;
    }
    accept();
}
