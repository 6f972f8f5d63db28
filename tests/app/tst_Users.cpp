/*
 * Tests the Users functions, each case on a fresh database. addUser writes S_User rows directly,
 * so a stored password can be NULL, empty, clear text or a hash, and stored reads the raw password
 * column back. The cases cover the initial user, authenticate over each kind of stored value, the
 * rewriting of a clear-text password as a hash when it first matches, password changes for one
 * user, the refusals of remove, and the round trip of flags and password through save and find.
 */
#include "app/Users.h"
#include "common/PasswordHash.h"
#include "data/Sql.h"

#include "TestHome.h"

#include <QtTest>

class tst_Users : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabaseHasOneManagerWithoutPassword();
    void authenticate_data();
    void authenticate();
    void clearTextPasswordIsHashedAtFirstUse();
    void changePasswordTouchesOnlyThatUser();
    void removeKeepsAManager();
    void savedFlagsAndPassword();
};

namespace {
int addUser(const QString &name, const QVariant &pass, bool manager = true)
{
    // A manager gets 0 in L11 and any other user gets -1; the password is bound exactly as passed.
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_User (user_name, user_Pass, L11) VALUES (?, ?, ?)"),
                            {name, pass, manager ? 0 : -1});
    return int(Sql::lastInsertId(q));
}
QString stored(int id)
{
    // The raw column is returned as text, so a NULL comes back as an empty string.
    return Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {id}).toString();
}
} // namespace

void tst_Users::freshDatabaseHasOneManagerWithoutPassword()
{
    // A fresh database has one user, 管理员, with no password, who is a manager and accepts an empty
    // password.
    TestHome home;
    const QList<Users::User> users = Users::list();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().name, QStringLiteral("管理员"));
    QVERIFY(!users.first().hasPassword);
    QCOMPARE(Users::managerCount(), 1);
    QVERIFY(Users::authenticate(users.first().id, QString()));
}

void tst_Users::authenticate_data()
{
    QTest::addColumn<QVariant>("stored"); // a string starting "#hash:" is stored hashed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("null, empty") << QVariant() << "" << true;
    // Blank input counts as empty: spaces alone match a NULL password, and " pw1 " below matches
    // the hash of "pw1".
    QTest::newRow("null, spaces only") << QVariant() << "   " << true;
    QTest::newRow("null, typed") << QVariant() << "x" << false;
    QTest::newRow("empty, empty") << QVariant(QString()) << "" << true;
    QTest::newRow("hash, right") << QVariant("#hash:pw1") << "pw1" << true;
    QTest::newRow("hash, right with spaces") << QVariant("#hash:pw1") << " pw1 " << true;
    QTest::newRow("hash, wrong") << QVariant("#hash:pw1") << "pw2" << false;
    QTest::newRow("hash, empty") << QVariant("#hash:pw1") << "" << false;
    QTest::newRow("clear, injection") << QVariant("pw1") << "x' or 'a'='a" << false;
    QTest::newRow("hash, injection") << QVariant("#hash:pw1") << "' or '1'='1' --" << false;
    QTest::newRow("clear, right") << QVariant("pw1") << "pw1" << true;
}

void tst_Users::authenticate()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    TestHome home;
    if (stored.toString().startsWith(QStringLiteral("#hash:")))
        stored = PasswordHash::hash(stored.toString().mid(6));
    // An invalid variant is bound as Sql::nullText(), so the "null" rows store NULL.
    const int id = addUser(QStringLiteral("甲"), stored.isValid() ? stored : Sql::nullText());
    QCOMPARE(Users::authenticate(id, typed), ok);
    // No row exists at id+100, so every typed text is refused there, even the empty one that a
    // NULL password accepts.
    QVERIFY(!Users::authenticate(id + 100, typed));
}

void tst_Users::clearTextPasswordIsHashedAtFirstUse()
{
    TestHome home;
    const int id = addUser(QStringLiteral("老用户"), QStringLiteral("abc"));
    // A wrong try leaves the clear text as it is; only a match rewrites it as a hash.
    QVERIFY(!Users::authenticate(id, QStringLiteral("abd")));
    QCOMPARE(stored(id), QStringLiteral("abc"));
    QVERIFY(Users::authenticate(id, QStringLiteral("abc")));
    QVERIFY(PasswordHash::isHashed(stored(id)));
    // After the rewrite the same password still matches, now against the hash.
    QVERIFY(Users::authenticate(id, QStringLiteral("abc")));
    QVERIFY(!Users::authenticate(id, QStringLiteral("$p1$")));
}

void tst_Users::changePasswordTouchesOnlyThatUser()
{
    TestHome home;
    const int a = addUser(QStringLiteral("甲"), QStringLiteral("same"));
    const int b = addUser(QStringLiteral("乙"), QStringLiteral("same"));
    QCOMPARE(Users::changePassword(a, QStringLiteral("wrong"), QStringLiteral("new")),
             Users::ChangeResult::WrongOldPassword);
    QCOMPARE(Users::changePassword(a, QStringLiteral("same"), QStringLiteral("new")), Users::ChangeResult::Done);
    QVERIFY(Users::authenticate(a, QStringLiteral("new")));
    QVERIFY(!Users::authenticate(a, QStringLiteral("same")));
    // b keeps its clear text even though it equals a's old password, because the change applies
    // only to a's row.
    QCOMPARE(stored(b), QStringLiteral("same"));
    QVERIFY(Users::authenticate(b, QStringLiteral("same")));
    // The id 999 has no row.
    QCOMPARE(Users::changePassword(999, QString(), QStringLiteral("x")), Users::ChangeResult::NoSuchUser);
}

void tst_Users::removeKeepsAManager()
{
    TestHome home;
    const int admin = Users::list().first().id;
    // With one user the result is LastUser. After a clerk is added, admin is the only manager, so
    // LastManager. After a second manager is added, admin can go; then second is the only manager,
    // the clerk can go, and second is refused as LastUser, not LastManager, although both hold.
    QCOMPARE(Users::remove(admin), Users::RemoveResult::LastUser);
    const int clerk = addUser(QStringLiteral("店员"), QVariant(), false);
    QCOMPARE(Users::remove(admin), Users::RemoveResult::LastManager);
    const int second = addUser(QStringLiteral("店长"), QVariant(), true);
    QCOMPARE(Users::remove(admin), Users::RemoveResult::Removed);
    QCOMPARE(Users::remove(second), Users::RemoveResult::LastManager);
    QCOMPARE(Users::remove(clerk), Users::RemoveResult::Removed);
    QCOMPARE(Users::count(), 1);
    QCOMPARE(Users::remove(second), Users::RemoveResult::LastUser);
}

void tst_Users::savedFlagsAndPassword()
{
    TestHome home;
    Users::User u;
    u.name = QStringLiteral("O'Brien");
    u.flags.insert(QStringLiteral("L5"), true);
    u.flags.insert(QStringLiteral("L12"), true);
    const int id = Users::save(u, Users::PasswordChange::Set, QStringLiteral("pw"));
    QVERIFY(Users::nameTaken(QStringLiteral("O'Brien")));
    // Passing the user's own id excludes that user's row, so a user keeping its own name is not a
    // clash.
    QVERIFY(!Users::nameTaken(QStringLiteral("O'Brien"), id));
    Users::User back = Users::find(id);
    QCOMPARE(back.name, u.name);
    QVERIFY(back.flags.value(QStringLiteral("L5")));
    QVERIFY(back.flags.value(QStringLiteral("L12")));
    QVERIFY(!back.flags.value(QStringLiteral("L1")));
    // PasswordChange::Set stores the password hashed, never as clear text.
    QVERIFY(PasswordHash::isHashed(stored(id)));

    back.flags.insert(QStringLiteral("L5"), false);
    Users::save(back); // keeps the password
    QVERIFY(Users::authenticate(id, QStringLiteral("pw")));
    QVERIFY(!Users::find(id).flags.value(QStringLiteral("L5")));
    // PasswordChange::Clear sets the column to NULL, which then accepts an empty password.
    Users::save(back, Users::PasswordChange::Clear);
    QVERIFY(Users::authenticate(id, QString()));
    QVERIFY(Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {id}).isNull());
}

QTEST_GUILESS_MAIN(tst_Users)
#include "tst_Users.moc"
