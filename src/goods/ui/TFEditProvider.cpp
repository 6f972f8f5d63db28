/*
 * Builds a supplier form whose single-line boxes are each named after a column of a
 * GoodsProviders::Provider and filled from it, plus a memo box capped at maxRemarkLength
 * characters. addEdit records every box in m_edits by column. BB_saveClick walks that hash to copy
 * the trimmed text back into the record's fields before calling GoodsProviders::save. A nonzero id
 * that byId finds loads that supplier; otherwise the form starts from a default Provider and
 * saving adds one. The records button passes the supplier's id and a title to the TFManGoodsBuy
 * window through WindowRegistry.
 */
#include "TFEditProvider.h"

#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditProvider::TFEditProvider(qint64 providerId, QWidget *parent)
    : QDialog(parent)
    , m_remark(new QPlainTextEdit(this))
    , m_records(new QPushButton(QStringLiteral("该供应商的供应记录"), this))
{
    setObjectName(QStringLiteral("TFEditProvider"));
    setWindowTitle(QStringLiteral("编辑供应商信息"));
    // When byId finds nothing, the default Provider stays, so m_provider.id remains 0 and the
    // records button is disabled.
    if (providerId != 0) {
        if (const auto p = GoodsProviders::byId(providerId))
            m_provider = *p;
    }

    auto *main = new QFormLayout;
    // The string passed to addEdit decides both which value the box shows and which field its text
    // is saved into.
    main->addRow(QStringLiteral("供应商编号"), addEdit(QStringLiteral("GProviderNo"), 20));
    main->addRow(QStringLiteral("供应商名称"), addEdit(QStringLiteral("GProviderName"), 200));
    main->addRow(QStringLiteral("地址"), addEdit(QStringLiteral("GProviderAdd"), 255));
    main->addRow(QStringLiteral("主营产品"), addEdit(QStringLiteral("GWhatSale"), 255));
    main->addRow(QStringLiteral("联系人"), addEdit(QStringLiteral("GProviderLink"), 100));
    main->addRow(QStringLiteral("电话"), addEdit(QStringLiteral("GTel"), 200));
    main->addRow(QStringLiteral("手机"), addEdit(QStringLiteral("GMobileNo"), 100));
    main->addRow(QStringLiteral("传真"), addEdit(QStringLiteral("GFax"), 200));
    main->addRow(QStringLiteral("电子邮件"), addEdit(QStringLiteral("GEmail"), 255));
    main->addRow(QStringLiteral("网址"), addEdit(QStringLiteral("GWeb"), 255));

    auto *company = new QGroupBox(QStringLiteral("公司账号"), this);
    auto *companyForm = new QFormLayout(company);
    companyForm->addRow(QStringLiteral("开户银行"), addEdit(QStringLiteral("GOpenBank"), 255));
    companyForm->addRow(QStringLiteral("账号"), addEdit(QStringLiteral("GBankID"), 255));
    companyForm->addRow(QStringLiteral("税号"), addEdit(QStringLiteral("GRateID"), 255));
    auto *personal = new QGroupBox(QStringLiteral("个人账号"), this);
    auto *personalForm = new QFormLayout(personal);
    personalForm->addRow(QStringLiteral("账户名"), addEdit(QStringLiteral("GbankName"), 255));
    personalForm->addRow(QStringLiteral("账号"), addEdit(QStringLiteral("GbankCard"), 255));
    auto *accounts = new QHBoxLayout;
    accounts->addWidget(company);
    accounts->addWidget(personal, 0, Qt::AlignTop);

    m_remark->setObjectName(QStringLiteral("GRemark"));
    m_remark->setPlaceholderText(QStringLiteral("最多4000个字符"));
    // Overlong text is cut while loading, before textChanged is connected, so limitRemark does not
    // run for the initial fill.
    m_remark->setPlainText(m_provider.value(QStringLiteral("GRemark")).left(maxRemarkLength));
    m_remark->setFixedHeight(90);
    connect(m_remark, &QPlainTextEdit::textChanged, this, &TFEditProvider::limitRemark);
    auto *remarkForm = new QFormLayout;
    remarkForm->addRow(QStringLiteral("备注"), m_remark);

    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_records->setObjectName(QStringLiteral("BB_records"));
    // Only a saved supplier has records, and only when the bill list is part of this program.
    m_records->setEnabled(m_provider.id != 0 && WindowRegistry::has(QStringLiteral("TFManGoodsBuy")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_records);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    connect(save, &QPushButton::clicked, this, &TFEditProvider::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_records, &QPushButton::clicked, this, &TFEditProvider::BB_recordsClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(main);
    layout->addLayout(accounts);
    layout->addLayout(remarkForm);
    layout->addLayout(buttons);
    // The width is set to 560, while the height follows the laid-out rows.
    resize(560, sizeHint().height());
}

// Each call creates a box owned by the dialog, caps its length, fills it from m_provider and
// registers it in m_edits under column. Both BB_saveClick and edit() read from m_edits.
QLineEdit *TFEditProvider::addEdit(const QString &column, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(column);
    e->setMaxLength(maxLength);
    e->setText(m_provider.value(column));
    m_edits.insert(column, e);
    return e;
}

// Runs on each change of the memo; for example, pasting text that makes it 4100 characters long
// keeps the first 4000. The QSignalBlocker keeps setPlainText from raising textChanged and
// re-entering this slot, and the cursor is moved to the end because setPlainText puts it back at
// the start.
void TFEditProvider::limitRemark()
{
    const QString text = m_remark->toPlainText();
    if (text.size() <= maxRemarkLength)
        return;
    const QSignalBlocker block(m_remark);
    m_remark->setPlainText(text.left(maxRemarkLength));
    m_remark->moveCursor(QTextCursor::End);
}

void TFEditProvider::BB_saveClick()
{
    // Copying m_provider keeps its id and any field the form does not show; only the boxes'
    // columns and GRemark are overwritten by insert.
    GoodsProviders::Provider edited = m_provider;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        edited.fields.insert(it.key(), it.value()->text().trimmed());
    // The memo is cut again here, so the saved text is at most maxRemarkLength characters long
    // whatever limitRemark did.
    edited.fields.insert(QStringLiteral("GRemark"), m_remark->toPlainText().left(maxRemarkLength));
    try {
        // On a DbError the message is shown and the dialog stays open with m_provider unchanged.
        edited.id = GoodsProviders::save(edited);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存供应商信息。\n\r\n\r保存出错。") + e.message());
        return;
    }
    // m_provider takes the new id, so providerId() reports the stored supplier after Accepted.
    m_provider = edited;
    accept();
}

void TFEditProvider::BB_recordsClick()
{
    // An unsaved supplier has no records to show, so a direct call to the slot does nothing, just
    // as the disabled button would.
    if (m_provider.id == 0)
        return;
    WindowRegistry::open(
        QStringLiteral("TFManGoodsBuy"),
        {{QStringLiteral("providerId"), m_provider.id},
         {QStringLiteral("title"), QStringLiteral("供应商：") + m_provider.value(QStringLiteral("GProviderName")) +
                                       QStringLiteral(" 的供应记录")}},
        this);
}
