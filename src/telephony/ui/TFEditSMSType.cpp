/*
 * Edits the name of one message category. Given an id, the constructor loads that name, and saving
 * renames the category; with id 0, saving adds a category and keeps its new id. Library checks
 * return a problem text, which is shown as a warning, and database failures are shown as errors;
 * in both cases the dialog stays open.
 */
#include "TFEditSMSType.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLibrary.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFEditSMSType::TFEditSMSType(qint64 classId, QWidget *parent)
    : QDialog(parent)
    , m_id(classId)
    , m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditSMSType"));
    setWindowTitle(QStringLiteral("编辑短信类别"));
    m_name->setObjectName(QStringLiteral("E_name"));
    // Uses the library's own limit, so the field cannot hold a longer name than a category may
    // have.
    m_name->setMaxLength(SmsLibrary::maxCategoryNameLength());
    if (m_id) {
        try {
            m_name->setText(SmsLibrary::categoryName(m_id));
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    }
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("短信类别："), m_name);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &TFEditSMSType::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, sizeHint().height());
}

void TFEditSMSType::BB_saveClick()
{
    QString problem;
    try {
        if (m_id) {
            if (!SmsLibrary::renameCategory(m_id, m_name->text(), &problem)) {
                Prompt::warning(problem);
                m_name->setFocus();
                return;
            }
        } else {
            const qint64 id = SmsLibrary::addCategory(m_name->text(), &problem);
            if (!id) {
                Prompt::warning(problem);
                m_name->setFocus();
                return;
            }
            // Keeps the new id so classId() reports the added category after Accepted.
            m_id = id;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错！\r\n") + e.message());
        return;
    }
    accept();
}
