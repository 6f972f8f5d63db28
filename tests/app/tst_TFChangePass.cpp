/*
 * Drives the change-password dialog for the session user. Each row fills the three fields and
 * calls BB_okClick. It then checks the single prompt message, and whether the new or the old
 * password now authenticates. A second test shows that the change applies to the session's user
 * id, not to other rows with the same name.
 */
#include "app/Session.h"
#include "app/Users.h"
#include "app/ui/TFChangePass.h"
#include "common/PasswordHash.h"
#include "data/Sql.h"

#include "TestHome.h"

#include <QLineEdit>
#include <QtTest>

class tst_TFChangePass : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void otherUserOfTheSameNameKeepsHisPassword();
};

void tst_TFChangePass::checks_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::newRow("done") << "old"
                          << "new1"
                          << "new1"
                          << "修改完成！";
    // A single space counts as no new password.
    QTest::newRow("no new") << "old"
                            << " "
                            << "new1"
                            << "请填写新口令！";
    QTest::newRow("no confirmation") << "old"
                                     << "new1"
                                     << ""
                                     << "请再输入一遍新口令！";
    QTest::newRow("wrong old") << "bad"
                               << "new1"
                               << "new1"
                               << "原口令错误！";
    // The old password is checked before the two new entries are compared.
    QTest::newRow("wrong old before mismatch") << "bad"
                                               << "new1"
                                               << "new2"
                                               << "原口令错误！";
    QTest::newRow("mismatch") << "old"
                              << "new1"
                              << "new2"
                              << "两次输入的密码不同！";
    // The injection text is treated as a literal password.
    QTest::newRow("injection as old") << "x' or 'a'='a"
                                      << "new1"
                                      << "new1"
                                      << "原口令错误！";
}

void tst_TFChangePass::checks()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    TestHome home;
    Users::User u;
    u.name = QStringLiteral("店长");
    // The user is saved with "old" and set as the session user, whose name the dialog shows
    // read-only.
    const int id = Users::save(u, Users::PasswordChange::Set, QStringLiteral("old"));
    Session::setUser(id, u.name);
    TFChangePass w;
    QCOMPARE(w.edUserName->text(), u.name);
    QVERIFY(w.edUserName->isReadOnly());
    w.edOldPass->setText(oldPass);
    w.edNewPass->setText(newPass);
    w.edConfirm->setText(confirm);
    w.BB_okClick();
    // Exactly one message is shown per row.
    QCOMPARE(home.prompt().texts(), QStringList{message});
    const bool changed = message == QStringLiteral("修改完成！");
    // Only the success row changes the password; every other row keeps "old".
    QCOMPARE(Users::authenticate(id, QStringLiteral("new1")), changed);
    QCOMPARE(Users::authenticate(id, QStringLiteral("old")), !changed);
    // Clearing the session keeps this user from leaking into the next row.
    Session::clear();
}

void tst_TFChangePass::otherUserOfTheSameNameKeepsHisPassword()
{
    TestHome home;
    // Two rows of one name, as an older database may hold them, with the same password.
    const auto add = [] {
        return int(Sql::lastInsertId(
            Sql::exec(QStringLiteral("INSERT INTO S_User (user_name, user_Pass) VALUES ('王', 'same')"))));
    };
    const int first = add();
    const int second = add();
    QVERIFY(first != second);
    Session::setUser(first, QStringLiteral("王"));
    TFChangePass w;
    w.edOldPass->setText(QStringLiteral("same"));
    w.edNewPass->setText(QStringLiteral("fresh"));
    w.edConfirm->setText(QStringLiteral("fresh"));
    w.BB_okClick();
    QVERIFY(home.prompt().shown(QStringLiteral("修改完成！")));
    QVERIFY(Users::authenticate(first, QStringLiteral("fresh")));
    // The second row still holds the clear text, so the update hit only the session's User_Id.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {second}).toString(),
             QStringLiteral("same"));
    Session::clear();
}

QTEST_MAIN(tst_TFChangePass)
#include "tst_TFChangePass.moc"
