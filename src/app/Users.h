#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The log-in users of S_User: checking passwords, changing them, and the rules of the user manager.
// Every function throws DbError when the database fails.
namespace Users {

struct User {
    int id = -1;
    QString name;
    bool hasPassword = false;
    QHash<QString, bool> flags; // "L1" ... "L18"; true = denied
};

QList<User> list();    // in the order they were added
User find(int userId); // id -1 when missing
int count();
// Users who may manage users (L11 not set).
int managerCount();

// Checks the password (trimmed of spaces; empty means "no password"). A legacy clear-text password that
// matches is replaced by its hash.
bool authenticate(int userId, const QString &password);

enum class ChangeResult { Done, WrongOldPassword, NoSuchUser };
// Only that user's row changes.
ChangeResult changePassword(int userId, const QString &oldPassword, const QString &newPassword);

// A name already used by another user than exceptId.
bool nameTaken(const QString &name, int exceptId = -1);

enum class PasswordChange { Keep, Set, Clear };
// Inserts (user.id < 0) or updates the user; returns its id. The password is only ever set, never read back.
int save(const User &user, PasswordChange change = PasswordChange::Keep, const QString &newPassword = QString());

enum class RemoveResult { Removed, LastUser, LastManager };
RemoveResult remove(int userId);

} // namespace Users
