/*
 * Shows a dialog with three length-limited boxes for a goods category's number, name and remark.
 * The boxes are filled from GoodsTypes::byId when a nonzero id finds a record; otherwise the
 * dialog stays in add mode with a default GoodsTypes::Type. In add mode, leaving the name box runs
 * GoodsTypes::checkSave early. Saving runs checkSave on all three fields and then calls
 * GoodsTypes::save. Only a successful save stores the returned id, clears m_adding and accepts, so
 * typeId() after Accepted names the stored record.
 */
#include "TFEditGoodsType.h"

#include "common/Prompt.h"
#include "data/DbError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFEditGoodsType::TFEditGoodsType(qint64 typeId, QWidget *parent)
    : QDialog(parent)
    , m_adding(true)
    , m_number(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditGoodsType"));
    setWindowTitle(QStringLiteral("编辑商品类别"));
    m_number->setObjectName(QStringLiteral("TypeNo"));
    m_name->setObjectName(QStringLiteral("TypeName"));
    m_remark->setObjectName(QStringLiteral("TypeRemark"));
    m_number->setMaxLength(20);
    m_name->setMaxLength(20);
    m_remark->setMaxLength(255);
    // An id of 0, or one byId does not find, keeps m_adding true and m_type at its default, so
    // saving adds a new category.
    if (typeId != 0) {
        if (const auto t = GoodsTypes::byId(typeId)) {
            m_type = *t;
            m_adding = false;
        }
    }
    m_number->setText(m_type.number);
    m_name->setText(m_type.name);
    m_remark->setText(m_type.remark);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("类别编号"), m_number);
    form->addRow(QStringLiteral("类别名称"), m_name);
    form->addRow(QStringLiteral("备注"), m_remark);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &TFEditGoodsType::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished fires on Enter or when focus leaves, so the name is checked before the user
    // reaches Save.
    connect(m_name, &QLineEdit::editingFinished, this, &TFEditGoodsType::TypeNameExit);
    setMinimumWidth(360);
}

void TFEditGoodsType::TypeNameExit()
{
    // In edit mode, or with a blank name, nothing is checked here; BB_saveClick still checks every
    // field.
    if (!m_adding || m_name->text().trimmed().isEmpty())
        return;
    // Only the name comes from the boxes, so the check sees the typed name together with the
    // number and remark m_type already held.
    GoodsTypes::Type probe = m_type;
    probe.name = m_name->text();
    const QString refusal = GoodsTypes::checkSave(probe);
    if (refusal.isEmpty())
        return;
    Prompt::warning(refusal);
    m_name->setFocus();
}

void TFEditGoodsType::BB_saveClick()
{
    GoodsTypes::Type edited = m_type;
    edited.number = m_number->text();
    edited.name = m_name->text();
    edited.remark = m_remark->text();
    // An empty string from checkSave allows the save; any other text is the reason shown to the
    // user.
    const QString refusal = GoodsTypes::checkSave(edited);
    if (!refusal.isEmpty()) {
        Prompt::warning(refusal);
        m_name->setFocus();
        return;
    }
    try {
        // The id that save returns is kept so that typeId() names the stored row, for a new
        // category as well.
        edited.id = GoodsTypes::save(edited);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错。\r\n") + e.message());
        return;
    }
    // m_type and m_adding change only after save succeeded, so a DbError leaves the dialog in its
    // former mode and lets the user try again.
    m_type = edited;
    m_adding = false;
    accept();
}
