/*
 * Dialog that adds or edits a login user: the name, an optional password change and one check box
 * per right flag, grouped in boxes laid out two per row. The constructor builds the boxes from
 * Rights::groups and Rights::flags, loads the user when an id is given, and sets add or edit mode
 * from m_userId. BB_saveClick validates the input, decides what to do with the password and saves
 * through Users; afterwards the dialog stays in edit mode on the saved user. done() reports
 * Accepted once any save has succeeded.
 */
#include "app/ui/TFEditUserRight.h"

#include "app/Rights.h"
#include "app/Users.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditUserRight::TFEditUserRight(int userId, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditUserRight"));
    setWindowTitle(QStringLiteral("编辑登录用户信息"));
    edUserName = new QLineEdit(this);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edUserName->setMaxLength(50);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(50);
    cbClearPass = new QCheckBox(QStringLiteral("清除密码"), this);
    cbClearPass->setObjectName(QStringLiteral("cbClearPass"));
    connect(edUserName, &QLineEdit::editingFinished, this, &TFEditUserRight::edUserNameExit);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名"), edUserName);
    auto *passRow = new QHBoxLayout;
    passRow->addWidget(edPassword, 1);
    passRow->addWidget(cbClearPass);
    form->addRow(QStringLiteral("密码"), passRow);

    auto *groups = new QGridLayout;
    int g = 0;
    for (const QString &group : Rights::groups()) {
        auto *box = new QGroupBox(group, this);
        auto *v = new QVBoxLayout(box);
        // Each group scans the whole flag list and keeps only its own flags; a box is named "cb"
        // plus the flag code and is stored in flagBoxes under that code.
        for (const Rights::Flag &f : Rights::flags()) {
            if (f.group != group)
                continue;
            auto *cb = new QCheckBox(f.caption, box);
            cb->setObjectName(QStringLiteral("cb") + f.code);
            flagBoxes.insert(f.code, cb);
            v->addWidget(cb);
        }
        v->addStretch();
        // Two group boxes per row: g = 0 and 1 fill row 0, and g = 2 goes to row 1, column 0.
        groups->addWidget(box, g / 2, g % 2);
        ++g;
    }

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    BB_all = button(QStringLiteral("全选"), "BB_all");
    BB_none = button(QStringLiteral("全不选"), "BB_none");
    BB_append = button(QStringLiteral("新增(&A)"), "BB_append");
    BB_save = button(QStringLiteral("保存(&S)"), "BB_save");
    BB_close = button(QStringLiteral("关闭(&X)"), "BB_close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_all);
    buttons->addWidget(BB_none);
    buttons->addStretch();
    buttons->addWidget(BB_append);
    buttons->addWidget(BB_save);
    buttons->addWidget(BB_close);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(groups);
    box->addLayout(buttons);

    connect(BB_all, &QPushButton::clicked, this, [this] { setAllFlags(true); });
    connect(BB_none, &QPushButton::clicked, this, [this] { setAllFlags(false); });
    connect(BB_append, &QPushButton::clicked, this, &TFEditUserRight::BB_appendClick);
    connect(BB_save, &QPushButton::clicked, this, &TFEditUserRight::BB_saveClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::reject);

    if (userId >= 0) {
        load(userId);
        BB_append->hide(); // opened on one user from the manager
    }
    updateMode();
}

void TFEditUserRight::load(int userId)
{
    Users::User u;
    try {
        u = Users::find(userId);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取用户信息。\r\n") + e.message());
    }
    // After a failed find, u stays default-constructed, and its id then decides the mode.
    m_userId = u.id;
    edUserName->setText(u.name);
    edPassword->clear();
    cbClearPass->setChecked(false);
    for (auto it = flagBoxes.begin(); it != flagBoxes.end(); ++it)
        it.value()->setChecked(u.flags.value(it.key(), false));
}

void TFEditUserRight::updateMode()
{
    const bool adding = m_userId < 0;
    // The clear-password box appears only when an existing user is being edited.
    cbClearPass->setVisible(!adding);
    edPassword->setPlaceholderText(adding ? QStringLiteral("（不填则无密码）") : QStringLiteral("（不填则不修改）"));
}

void TFEditUserRight::setAllFlags(bool on)
{
    for (QCheckBox *cb : std::as_const(flagBoxes))
        cb->setChecked(on);
}

// Resets the dialog to add mode; m_saved is left as it is, so an earlier save still makes the
// dialog report Accepted.
void TFEditUserRight::BB_appendClick()
{
    m_userId = -1;
    edUserName->clear();
    edPassword->clear();
    cbClearPass->setChecked(false);
    setAllFlags(false);
    updateMode();
    edUserName->setFocus();
}

void TFEditUserRight::edUserNameExit()
{
    // The name is checked only while adding and only when it is not empty; a database error is
    // just logged, because BB_saveClick checks the name again before saving.
    if (m_userId >= 0 || edUserName->text().trimmed().isEmpty())
        return;
    try {
        if (Users::nameTaken(edUserName->text())) {
            Prompt::warning(QStringLiteral("该用户名已存在。"));
            edUserName->setFocus();
        }
    } catch (const DbError &e) {
        qWarning("user name check: %s", qPrintable(e.message()));
    }
}

void TFEditUserRight::BB_saveClick()
{
    const QString name = edUserName->text().trimmed();
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("请填写用户名。"));
        edUserName->setFocus();
        return;
    }
    Users::User u;
    u.id = m_userId;
    u.name = name;
    for (auto it = flagBoxes.cbegin(); it != flagBoxes.cend(); ++it)
        u.flags.insert(it.key(), it.value()->isChecked());
    Users::PasswordChange change = Users::PasswordChange::Keep;
    // Adding always sets the password, empty or not. When editing, a filled box sets it even if
    // "清除密码" is ticked, an empty box with the tick clears it, and otherwise the password is kept.
    if (m_userId < 0 || !edPassword->text().trimmed().isEmpty())
        change = Users::PasswordChange::Set;
    else if (cbClearPass->isChecked())
        change = Users::PasswordChange::Clear;
    try {
        // Two users of one name could not be told apart in the log-in list.
        if (Users::nameTaken(name, m_userId)) {
            Prompt::warning(QStringLiteral("该用户名已存在。"));
            edUserName->setFocus();
            return;
        }
        // save returns the row's id, so after the first save in add mode m_userId holds the new
        // id, and later saves update that user instead of adding another.
        m_userId = Users::save(u, change, edPassword->text());
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存数据信息。\n\r\n\r保存出错。") + e.message());
        return;
    }
    m_saved = true;
    edPassword->clear();
    cbClearPass->setChecked(false);
    updateMode();
    Prompt::info(QStringLiteral("保存完成！"));
}

void TFEditUserRight::done(int result)
{
    // After a save, any close, including 关闭 which rejects, yields Accepted, so the opener can tell
    // that data changed.
    QDialog::done(m_saved ? Accepted : result);
}
