/*
 * Dialog in which the logged-in user changes their own password. The constructor fills the
 * read-only name from Session and wires Enter in every edit box, and the OK button, to BB_okClick.
 * That slot checks the boxes in order, verifies the old password against the session's user id and
 * saves through Users::changePassword. Database errors from either call are shown as an error and
 * leave the window open.
 */
#include "app/ui/TFChangePass.h"

#include "app/Session.h"
#include "app/Users.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFChangePass::TFChangePass(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFChangePass"));
    setWindowTitle(QStringLiteral("修改密码"));
    const auto edit = [this](const char *name, bool secret) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        // Pressing Enter in any of the four boxes submits the form.
        connect(e, &QLineEdit::returnPressed, this, &TFChangePass::BB_okClick);
        return e;
    };
    edUserName = edit("edUserName", false);
    edUserName->setReadOnly(true);
    edUserName->setText(Session::userName());
    edOldPass = edit("edOldPass", true);
    edNewPass = edit("edNewPass", true);
    edConfirm = edit("edConfirm", true);
    BB_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    // Not auto-default, so Enter in an edit box runs BB_okClick only through returnPressed.
    BB_ok->setAutoDefault(false);
    BB_close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BB_close->setObjectName(QStringLiteral("BB_close"));
    BB_close->setAutoDefault(false);
    auto *note = new QLabel(
        QStringLiteral("小提示：修改用户名请在用户权限管理菜单中操作(主界面菜单：文件管理->管理用户权限)"), this);
    note->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), edUserName);
    form->addRow(QStringLiteral("原口令："), edOldPass);
    form->addRow(QStringLiteral("新口令："), edNewPass);
    form->addRow(QStringLiteral("确认新口令："), edConfirm);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_close);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(note);
    box->addLayout(buttons);
    setMinimumWidth(400);
    connect(BB_ok, &QPushButton::clicked, this, &TFChangePass::BB_okClick);
    // Closing reports Accepted whether or not a change was made.
    connect(BB_close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFChangePass::BB_okClick()
{
    // All four values are trimmed, so leading and trailing spaces never become part of an old or
    // new password.
    const QString name = edUserName->text().trimmed();
    const QString oldPass = edOldPass->text().trimmed();
    const QString newPass = edNewPass->text().trimmed();
    const QString confirm = edConfirm->text().trimmed();
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("请填写用户名！"));
        edUserName->setFocus();
        return;
    }
    if (newPass.isEmpty()) {
        Prompt::warning(QStringLiteral("请填写新口令！"));
        edNewPass->setFocus();
        return;
    }
    if (confirm.isEmpty()) {
        Prompt::warning(QStringLiteral("请再输入一遍新口令！"));
        edConfirm->setFocus();
        return;
    }
    // The old password is checked before the two new entries are compared, so a wrong old password
    // is reported even when the new ones also differ; an empty old password is passed on as it is.
    try {
        // The row is the logged-in user's, found by key: another user of the same name is never touched.
        if (!Users::authenticate(Session::userId(), oldPass)) {
            Prompt::warning(QStringLiteral("原口令错误！"));
            edOldPass->setFocus();
            return;
        }
        if (newPass != confirm) {
            Prompt::warning(QStringLiteral("两次输入的密码不同！"));
            edNewPass->setFocus();
            return;
        }
        // Any result other than Done is reported with the same wrong-old-password message.
        if (Users::changePassword(Session::userId(), oldPass, newPass) != Users::ChangeResult::Done) {
            Prompt::warning(QStringLiteral("原口令错误！"));
            return;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\r\n") + e.message());
        return;
    }
    // On success every box stays filled and the window stays open.
    Prompt::info(QStringLiteral("修改完成！"));
}
