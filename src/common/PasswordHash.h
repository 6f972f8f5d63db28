#pragma once

#include <QString>

// Log-in passwords are kept as salted PBKDF2-SHA256 hashes. The stored form fits the 50-character
// password column: "$p1$" + 16 characters of salt + "$" + 24 characters of key, all base64.
// Older databases hold passwords in clear; the schema upgrade replaces them by hashes when it opens such a
// database (clear text still verifies, should one come back with a restored file before that).
// A null or empty stored value means the user has no password.
namespace PasswordHash {

QString hash(const QString &password);
bool isHashed(const QString &stored);
// True when password matches stored (hash or legacy clear text). An empty stored value matches only an
// empty password.
bool verify(const QString &password, const QString &stored);

} // namespace PasswordHash
