#pragma once

#include <QString>

// The operator who is logged in: stamped on new customers, follow-ups and sales.
namespace Session {

void setUser(int userId, const QString &userName);
void clear();
int userId();
QString userName(); // getUserName
bool loggedIn();

} // namespace Session
