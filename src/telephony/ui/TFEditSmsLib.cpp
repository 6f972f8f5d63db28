/*
 * Edits one library message and its category. The constructor loads the message when an id is
 * given and fills the combo with every category, each item carrying its id. Because the combo is
 * editable, saving resolves the category either from the chosen item or from the typed name,
 * adding that category if it does not exist, and then updates or adds the message.
 */
#include "TFEditSmsLib.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLength.h"
#include "telephony/SmsLibrary.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditSmsLib::TFEditSmsLib(qint64 smsId, qint64 classId, QWidget *parent)
    : QDialog(parent)
    , m_id(smsId)
    , m_content(new QPlainTextEdit(this))
    , m_length(new QLabel(this))
    , m_category(new QComboBox(this))
{
    setObjectName(QStringLiteral("TFEditSmsLib"));
    setWindowTitle(QStringLiteral("编辑短信库"));
    m_content->setObjectName(QStringLiteral("M_content"));
    m_length->setObjectName(QStringLiteral("L_length"));
    m_category->setObjectName(QStringLiteral("CB_class"));
    m_category->setEditable(true);
    // NoInsert keeps typed names out of the list; a new name becomes a category only through
    // findOrAddCategory on save.
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->lineEdit()->setMaxLength(SmsLibrary::maxCategoryNameLength());
    try {
        if (m_id) {
            if (const auto m = SmsLibrary::message(m_id)) {
                m_content->setPlainText(m->content);
                // For an existing message its stored category wins over the classId argument.
                classId = m->classId;
            }
        }
        for (const SmsLibrary::Category &c : SmsLibrary::categories())
            m_category->addItem(c.name, c.id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // findData gives -1 for an id that is not in the list, such as 0 for a new message; the first
    // category is then chosen, and an empty list leaves no selection.
    m_category->setCurrentIndex(m_category->findData(classId));
    if (m_category->currentIndex() < 0 && m_category->count() > 0)
        m_category->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("短信内容："), this));
    head->addStretch();
    head->addWidget(m_length);
    layout->addLayout(head);
    layout->addWidget(m_content, 1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("短信类别："), m_category);
    layout->addLayout(form);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(box);
    connect(save, &QPushButton::clicked, this, &TFEditSmsLib::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto showLength = [this] { m_length->setText(SmsLength::counterText(m_content->toPlainText())); };
    connect(m_content, &QPlainTextEdit::textChanged, this, showLength);
    showLength();
    resize(480, 320);
}

void TFEditSmsLib::BB_saveClick()
{
    const QString text = m_content->toPlainText();
    const QString problem = SmsLibrary::contentProblem(text);
    if (!problem.isEmpty()) {
        Prompt::warning(problem);
        m_content->setFocus();
        return;
    }
    try {
        QString why;
        // The chosen entry by its id (old databases may hold two categories of one name); a typed name by name.
        const int index = m_category->currentIndex();
        // Example: the user picks "A" (id 7) and then types "B" over it; the index may still point
        // at "A", but its text no longer matches, so "B" is looked up or added by name.
        const qint64 classId = index >= 0 && m_category->itemText(index) == m_category->currentText()
                                   ? m_category->itemData(index).toLongLong()
                                   : SmsLibrary::findOrAddCategory(m_category->currentText(), &why);
        // 0 means the typed name was refused, and why holds the reason.
        if (!classId) {
            Prompt::warning(why);
            m_category->setFocus();
            return;
        }
        // After an add the new id is kept, so smsId() returns it once the dialog is accepted.
        if (m_id)
            SmsLibrary::updateMessage({m_id, classId, text});
        else
            m_id = SmsLibrary::addMessage(classId, text);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错！\r\n") + e.message());
        return;
    }
    accept();
}
