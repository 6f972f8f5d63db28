/*
 * Dialog that edits the single row of company details. It loads a CompanyInfo into five line edits
 * and a remark box. On save it writes them back, updates the data module's title name and closes
 * as accepted. Each line edit is named after its column, which is how edit() finds it.
 */
#include "TFEditComapny.h"

#include "app/CompanyInfo.h"
#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TFEditComapny::TFEditComapny(QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_tel(new QLineEdit(this))
    , m_fax(new QLineEdit(this))
    , m_address(new QLineEdit(this))
    , m_email(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TFEditComapny"));
    setWindowTitle(QStringLiteral("公司名称编辑"));
    // The table pairs each line edit with its column name, which becomes the object name; each one
    // is capped at 255 characters.
    const struct {
        QLineEdit *edit;
        const char *column;
    } edits[] = {{m_name, "CompanyName"},
                 {m_tel, "CompanyTel"},
                 {m_fax, "CompanyFax"},
                 {m_address, "CompanyAddress"},
                 {m_email, "StrDef1"}};
    for (const auto &e : edits) {
        e.edit->setObjectName(QLatin1String(e.column));
        e.edit->setMaxLength(255);
    }
    m_remark->setObjectName(QStringLiteral("CompanyRemark"));

    CompanyInfo info;
    try {
        info = CompanyInfo::load();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("读取公司资料出错。\r\n") + e.message());
    }
    m_name->setText(info.name);
    m_tel->setText(info.tel);
    m_fax->setText(info.fax);
    m_address->setText(info.address);
    m_email->setText(info.email);
    m_remark->setPlainText(info.remark);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("公司名称"), m_name);
    form->addRow(QStringLiteral("电话"), m_tel);
    form->addRow(QStringLiteral("传真"), m_fax);
    form->addRow(QStringLiteral("公司地址"), m_address);
    form->addRow(QStringLiteral("电子邮件"), m_email);
    form->addRow(QStringLiteral("备注"), m_remark);
    QPushButton *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    QPushButton *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(close, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &TFEditComapny::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 360);
}

QLineEdit *TFEditComapny::edit(const QString &column) const
{
    // The match ignores case, so "companyname" finds the name box; the remark column or an unknown
    // name gives nullptr.
    for (QLineEdit *e : {m_name, m_tel, m_fax, m_address, m_email})
        if (e->objectName().compare(column, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TFEditComapny::BB_saveClick()
{
    CompanyInfo info;
    info.name = m_name->text();
    info.tel = m_tel->text();
    info.fax = m_fax->text();
    info.address = m_address->text();
    // Only the e-mail is trimmed; the other fields are saved exactly as typed.
    info.email = m_email->text().trimmed();
    info.remark = m_remark->toPlainText();
    try {
        info.save();
    } catch (const DbError &) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    // The cached title name changes only after a successful save.
    DataModule::instance().setTitleName(info.name);
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}
