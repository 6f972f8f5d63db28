/*
 * Asks whether to back up to disk or by e-mail, and shows the backup address read from
 * CompanyInfo. The address box is enabled only while the mail option is checked. OK writes the
 * trimmed address back only when it differs from the loaded one, then closes with ToDisk or ToMail
 * as the result. The advanced button opens the TFAutoBackup window.
 */
#include "app/ui/TFSelectBack.h"

#include "app/CompanyInfo.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TFSelectBack::TFSelectBack(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSelectBack"));
    setWindowTitle(QStringLiteral("请选择数据库备份方式"));
    rbDisk = new QRadioButton(QStringLiteral("备份到硬盘"), this);
    rbDisk->setObjectName(QStringLiteral("rbDisk"));
    rbDisk->setChecked(true);
    rbMail = new QRadioButton(QStringLiteral("压缩备份到邮箱"), this);
    rbMail->setObjectName(QStringLiteral("rbMail"));
    edEmail = new QLineEdit(this);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    edEmail->setEnabled(false);
    btnAdvance = namedButton(this, "btnAdvance", QStringLiteral("高级..."));
    BB_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    BB_ok->setDefault(true);
    BB_cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));

    auto *group = new QGroupBox(QStringLiteral("备份方式"), this);
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(rbDisk);
    choices->addWidget(rbMail);
    auto *mailRow = new QHBoxLayout;
    mailRow->setContentsMargins(20, 0, 0, 0);
    mailRow->addWidget(new QLabel(QStringLiteral("备份邮箱："), group));
    mailRow->addWidget(edEmail, 1);
    choices->addLayout(mailRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdvance);
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addLayout(buttons);
    setMinimumWidth(420);

    try {
        // After a read error m_loaded stays empty, so the box starts blank.
        m_loaded = CompanyInfo::backupAddress();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取备份邮箱。\r\n") + e.message());
    }
    edEmail->setText(m_loaded);
    connect(rbMail, &QRadioButton::toggled, edEmail, &QLineEdit::setEnabled);
    connect(BB_ok, &QPushButton::clicked, this, &TFSelectBack::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdvance, &QPushButton::clicked, this, &TFSelectBack::btnAdvanceClick);
}

void TFSelectBack::BB_okClick()
{
    const QString address = edEmail->text().trimmed();
    if (address != m_loaded.trimmed()) {
        try {
            CompanyInfo::setBackupAddress(address);
            // The new address becomes the base for the next comparison.
            m_loaded = address;
        } catch (const DbError &e) {
            Prompt::error(QStringLiteral("无法保存备份邮箱。\r\n") + e.message());
            // When the save fails the dialog stays open, so no backup kind is chosen.
            return;
        }
    }
    // The results 100 and 101 differ from Rejected (0) and Accepted (1), so the caller can tell a
    // choice from a cancel.
    done(rbMail->isChecked() ? ToMail : ToDisk);
}

void TFSelectBack::btnAdvanceClick()
{
    WindowRegistry::open(QStringLiteral("TFAutoBackup"), {}, this);
}
