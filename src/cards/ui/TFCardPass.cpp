/*
 * A dialog that sets the card password of the customer given by customId. The constructor loads
 * the customer's card number and opens a card session, which the destructor ends. OK accepts only
 * when both entries agree, a card is registered, and the serial then read from the reader matches
 * that number. Only then is the password saved through CardPassword, followed by a beep and
 * closing of the dialog.
 */
#include "TFCardPass.h"

#include "cards/CardDesk.h"
#include "cards/CardPassword.h"
#include "cards/CardReader.h"
#include "common/Prompt.h"
#include "customers/CardAccount.h"
#include "data/DbError.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFCardPass::TFCardPass(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCardPass"));
    setWindowTitle(QStringLiteral("会员卡密码设置"));
    m_customId = args.value(QStringLiteral("customId")).toLongLong();
    // On a database error the card number stays empty, so OK later reports that no card is
    // registered.
    try {
        m_cardNo = CardAccount::cardNo(m_customId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("EditPass"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("EditPass2"));
    m_repeat->setEchoMode(QLineEdit::Password);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BB_ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("新密码："), m_pass);
    form->addRow(QStringLiteral("重复密码："), m_repeat);
    form->addRow(ok, cancel);
    connect(ok, &QPushButton::clicked, this, &TFCardPass::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A non-empty text means the reader is not ready. OK stays disabled, so no card operation can
    // be started from this dialog.
    const QString notReady = CardDesk::beginSession();
    if (!notReady.isEmpty()) {
        Prompt::warning(notReady);
        ok->setEnabled(false);
    }
}

// Ends the session opened in the constructor.
TFCardPass::~TFCardPass()
{
    CardDesk::endSession();
}

void TFCardPass::BB_okClick()
{
    if (m_pass->text() != m_repeat->text()) {
        Prompt::warning(QStringLiteral("两次输入的密码不同！"));
        return;
    }
    if (m_cardNo.isEmpty()) {
        Prompt::warning(QStringLiteral("该用户没有登记卡。"));
        return;
    }
    const auto reader = CardDesk::reader();
    // The reply to this frame is not checked. The operator is then asked to lift and replace the
    // card before its serial is read.
    reader->transact("0115", 2);
    Prompt::info(QStringLiteral("请拿起卡重新放上"));
    QString error;
    const auto serial = reader->serial(&error);
    if (!serial) {
        Prompt::warning(QStringLiteral("读卡错误：") + error);
        return;
    }
    // Serials are compared without regard to case, as in the top-up check.
    if (serial->compare(m_cardNo, Qt::CaseInsensitive) != 0) {
        Prompt::warning(QStringLiteral("该会员使用的不是这张卡！"));
        return;
    }
    // The password is saved only after the card on the reader is known to be the customer's.
    if (!CardPassword::save(m_customId, m_pass->text(), &error)) {
        Prompt::error(QStringLiteral("无法保存。\r\n") + error);
        return;
    }
    reader->signal(9);
    Prompt::info(QStringLiteral("会员卡密码设置完成！"));
    accept();
}
