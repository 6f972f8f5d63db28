/*
 * Reads and writes the S_User table: it lists and finds users with their eighteen deny flags,
 * checks and changes passwords, and saves or removes users. Passwords go through PasswordHash, and
 * a stored value that verifies but is not yet hashed is replaced by its hash at the next
 * successful log-in. A user counts as a manager when L11 is off, and remove refuses to take away
 * the last user or the last manager.
 */
#include "app/Users.h"

#include "app/Rights.h"
#include "common/PasswordHash.h"
#include "data/Sql.h"
#include "data/Transaction.h"

namespace Users {
namespace {
// NULL and 0 are false, and any other number, including the stored -1, is true.
bool flagValue(const QVariant &v)
{
    return !v.isNull() && v.toInt() != 0;
}

User fromRow(const QSqlQuery &q)
{
    User u;
    u.id = q.value(QStringLiteral("User_Id")).toInt();
    u.name = q.value(QStringLiteral("user_name")).toString();
    // Only whether the stored password is empty goes into User; the stored value itself is not
    // copied.
    u.hasPassword = !q.value(QStringLiteral("user_Pass")).toString().isEmpty();
    for (int n = Rights::kFirst; n <= Rights::kLast; ++n) {
        const QString code = QStringLiteral("L%1").arg(n);
        u.flags.insert(code, flagValue(q.value(code)));
    }
    return u;
}
} // namespace

QList<User> list()
{
    QList<User> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_User ORDER BY User_Id"));
    while (q.next())
        out << fromRow(q);
    return out;
}

User find(int userId)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_User WHERE User_Id = ?"), {userId});
    return q.next() ? fromRow(q) : User{};
}

int count()
{
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_User")));
}

// A NULL L11 counts as not denied, matching flagValue, so such users are managers.
int managerCount()
{
    return int(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_User WHERE L11 IS NULL OR L11 = 0")));
}

bool authenticate(int userId, const QString &password)
{
    const QVariant stored = Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {userId});
    // Hashing and verifying an empty password here makes an unknown id cost about as much time as
    // a wrong password.
    if (!stored.isValid()) {
        // No such user: spend the same time as a check would.
        PasswordHash::verify(password, PasswordHash::hash(QString()));
        return false;
    }
    // Typed passwords are trimmed here, in changePassword and in save, so surrounding spaces make
    // no difference.
    const QString typed = password.trimmed();
    const QString secret = stored.toString();
    if (!PasswordHash::verify(typed, secret))
        return false;
    // verify accepted the stored text, so a non-empty value that is not yet a hash is rewritten as
    // the hash of the typed password.
    if (!secret.isEmpty() && !PasswordHash::isHashed(secret))
        Sql::run(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ?"),
                 {PasswordHash::hash(typed), userId});
    return true;
}

ChangeResult changePassword(int userId, const QString &oldPassword, const QString &newPassword)
{
    const QVariant stored = Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {userId});
    if (!stored.isValid())
        return ChangeResult::NoSuchUser;
    if (!PasswordHash::verify(oldPassword.trimmed(), stored.toString()))
        return ChangeResult::WrongOldPassword;
    // A blank new password stores Sql::nullText() instead of a hash of nothing.
    const QString fresh = newPassword.trimmed();
    Sql::run(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ?"),
             {fresh.isEmpty() ? Sql::nullText() : QVariant(PasswordHash::hash(fresh)), userId});
    return ChangeResult::Done;
}

// The name is trimmed the same way save trims it. exceptId's own row is left out, so a user being
// edited can keep its name.
bool nameTaken(const QString &name, int exceptId)
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_User WHERE user_name = ? AND User_Id <> ?"),
                      {name.trimmed(), exceptId}) > 0;
}

int save(const User &user, PasswordChange change, const QString &newPassword)
{
    QStringList columns{QStringLiteral("user_name")};
    QVariantList values{user.name.trimmed()};
    for (int n = Rights::kFirst; n <= Rights::kLast; ++n) {
        const QString code = QStringLiteral("L%1").arg(n);
        columns << code;
        values << (user.flags.value(code, false) ? -1 : 0); // the stored truth is -1
    }
    if (change != PasswordChange::Keep) {
        columns << QStringLiteral("user_Pass");
        const QString pw = newPassword.trimmed();
        // Clear, or a blank new password, stores Sql::nullText(). Keep leaves user_Pass out of the
        // statement entirely.
        values << ((change == PasswordChange::Clear || pw.isEmpty()) ? Sql::nullText()
                                                                     : QVariant(PasswordHash::hash(pw)));
    }
    // A negative id means a new row. Columns, ? marks and values are built in the same order, for
    // example 19 of each with Keep (the name plus 18 flags).
    if (user.id < 0) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_User (%1) VALUES (%2)")
                                    .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values);
        return int(Sql::lastInsertId(q));
    }
    QStringList sets;
    for (const QString &c : columns)
        sets << c + QStringLiteral(" = ?");
    // The id is appended last to match the WHERE placeholder that follows the SET list.
    values << user.id;
    Sql::run(QStringLiteral("UPDATE S_User SET %1 WHERE User_Id = ?").arg(sets.join(QLatin1Char(','))), values);
    return user.id;
}

RemoveResult remove(int userId)
{
    // The checks and the delete share one transaction, and the early returns do not commit.
    Transaction tx;
    if (count() <= 1)
        return RemoveResult::LastUser;
    const User u = find(userId);
    // A missing user counts as removed, so removing the same user twice is not an error.
    if (u.id < 0)
        return RemoveResult::Removed;
    // A manager can be removed only while another manager remains. With a single manager left, it
    // refuses.
    if (!u.flags.value(QStringLiteral("L11")) && managerCount() < 2)
        return RemoveResult::LastManager;
    Sql::run(QStringLiteral("DELETE FROM S_User WHERE User_Id = ?"), {userId});
    tx.commit();
    return RemoveResult::Removed;
}

} // namespace Users
