/*
 * Checks the user management dialog and the single-user editor on top of Users. Deletions ask
 * through the prompt, whose answers are queued in advance with plan. The cases check that deletion
 * refuses to remove the last user or the only one allowed to manage users, that closing is refused
 * while no user may manage users, and that the editor never loads the stored password and rejects
 * a taken or empty name. Users are seeded through Users::save and read back through Users and Sql.
 */
#include "app/Users.h"
#include "app/ui/AppWindows.h"
#include "app/ui/TFEditUserRight.h"
#include "app/ui/TFManUserRight.h"
#include "app/ui/WindowRegistry.h"
#include "common/PasswordHash.h"
#include "data/Sql.h"

#include "TestHome.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class tst_TFManUserRight : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerAppWindows(); }
    void refusesToDeleteTheLastUser();
    void refusesToDeleteTheLastManager();
    void refusesToCloseWithoutAManager();
    void editorNeverShowsThePassword();
    void editorRefusesADuplicateName();
};

namespace {
// Both texts are compared exactly, including their "\n\r" breaks.
const QString kLastManager = QStringLiteral("该用户目前唯一具有管理用户权限，\n\r请不要删出！");
const QString kNoManager = QStringLiteral("不存在具有管理用户权限的用户，请选定\n\r一用户，取消其“禁止管理用户”！");
int addUser(const QString &name, bool manager)
{
    Users::User u;
    u.name = name;
    // L11 is stored inverted: a manager gets false, and a clerk gets true.
    u.flags.insert(QStringLiteral("L11"), !manager);
    return Users::save(u, Users::PasswordChange::Set, QStringLiteral("pw"));
}
} // namespace

void tst_TFManUserRight::refusesToDeleteTheLastUser()
{
    TestHome home;
    TFManUserRight w;
    // A fresh database holds only its initial user.
    QCOMPARE(w.grid->rowCount(), 1);
    w.BB_deleteClick();
    QVERIFY(home.prompt().shown(QStringLiteral("请不要删光所有用户！")));
    QCOMPARE(Users::count(), 1);
}

void tst_TFManUserRight::refusesToDeleteTheLastManager()
{
    TestHome home;
    const int admin = Users::list().first().id;
    const int clerk = addUser(QStringLiteral("店员"), false);
    TFManUserRight w;
    w.selectUser(admin);
    // Yes is queued, but the last manager is refused before any removal.
    home.prompt().plan({Prompt::Yes});
    w.BB_deleteClick();
    QVERIFY(home.prompt().shown(kLastManager));
    QCOMPARE(Users::count(), 2);

    // The clerk may go; the answer No keeps him.
    w.selectUser(clerk);
    // Answering No keeps the clerk; the Yes that follows removes him, leaving one user and one
    // grid row.
    home.prompt().plan({Prompt::No});
    w.BB_deleteClick();
    QCOMPARE(Users::count(), 2);
    home.prompt().plan({Prompt::Yes});
    w.BB_deleteClick();
    QCOMPARE(Users::count(), 1);
    QCOMPARE(w.grid->rowCount(), 1);
    w.done(QDialog::Rejected);
    // Closing with Rejected still yields Accepted because a deletion happened.
    QCOMPARE(w.result(), int(QDialog::Accepted)); // something changed
}

void tst_TFManUserRight::refusesToCloseWithoutAManager()
{
    TestHome home;
    // With L11 at -1 for every row, no user may manage users.
    Sql::run(QStringLiteral("UPDATE S_User SET L11 = -1"));
    TFManUserRight w;
    w.show();
    // The close is refused with the prompt and the window stays open; after L11 is reset to 0 the
    // same call closes it.
    w.done(QDialog::Rejected);
    QVERIFY(home.prompt().shown(kNoManager));
    QVERIFY(w.isVisible());
    Sql::run(QStringLiteral("UPDATE S_User SET L11 = 0"));
    w.done(QDialog::Rejected);
    QVERIFY(!w.isVisible());
}

void tst_TFManUserRight::editorNeverShowsThePassword()
{
    TestHome home;
    const int id = addUser(QStringLiteral("店长"), true);
    // The stored value is kept so the check below can show that a save with an empty password box
    // leaves it untouched.
    const QString before =
        Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {id}).toString();
    TFEditUserRight w(id);
    QCOMPARE(w.edUserName->text(), QStringLiteral("店长"));
    QVERIFY(w.edPassword->text().isEmpty());
    QCOMPARE(w.edPassword->echoMode(), QLineEdit::Password);
    // The append button is hidden when an existing user is edited.
    QVERIFY(w.BB_append->isHidden());
    w.flagBoxes.value(QStringLiteral("L5"))->setChecked(true);
    w.BB_saveClick();
    QVERIFY(home.prompt().shown(QStringLiteral("保存完成！")));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {id}).toString(), before);
    QVERIFY(Users::find(id).flags.value(QStringLiteral("L5")));
    QVERIFY(Users::authenticate(id, QStringLiteral("pw")));

    // Typing a password and saving replaces it, and the box is emptied afterwards.
    w.edPassword->setText(QStringLiteral("neu"));
    w.BB_saveClick();
    QVERIFY(Users::authenticate(id, QStringLiteral("neu")));
    QVERIFY(w.edPassword->text().isEmpty());
    w.done(QDialog::Rejected);
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void tst_TFManUserRight::editorRefusesADuplicateName()
{
    TestHome home;
    TFEditUserRight w;
    // The initial user's name is already taken.
    w.edUserName->setText(QStringLiteral("管理员"));
    w.BB_saveClick();
    QVERIFY(home.prompt().shown(QStringLiteral("该用户名已存在。")));
    QCOMPARE(Users::count(), 1);
    w.edUserName->setText(QString());
    w.BB_saveClick();
    QVERIFY(home.prompt().shown(QStringLiteral("请填写用户名。")));
    w.edUserName->setText(QStringLiteral("新人"));
    // This click checks every flag, so L18 is set; no password was typed, so the new user
    // authenticates with an empty string.
    w.BB_all->click();
    w.BB_saveClick();
    QCOMPARE(Users::count(), 2);
    QVERIFY(w.userId() >= 0);
    const Users::User u = Users::find(w.userId());
    QVERIFY(u.flags.value(QStringLiteral("L18")));
    QVERIFY(Users::authenticate(u.id, QString()));
}

QTEST_MAIN(tst_TFManUserRight)
#include "tst_TFManUserRight.moc"
