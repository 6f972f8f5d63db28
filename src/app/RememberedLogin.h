#pragma once

#include <QString>

// "记住密码": instead of the password, a random token is kept in a file of the home (mode 0600). The token
// is bound to the user's stored password hash, so changing the password or deleting the user voids it.
namespace RememberedLogin {

QString filePath();
// Writes a fresh token for the user; false when the file cannot be written.
bool save(int userId);
void forget();
// The user the file names, or -1 (not yet checked against the database).
int rememberedUser();
// True when the file holds a token for this user that matches the database now.
bool valid(int userId);

} // namespace RememberedLogin
