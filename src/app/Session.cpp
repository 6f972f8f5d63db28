/*
 * Keeps the logged-in user in file-level variables behind one mutex, so any thread can read or
 * change them. An id of -1 means nobody is logged in.
 */
#include "app/Session.h"

#include <QMutex>

namespace Session {
namespace {
QMutex g_mutex;
int g_userId = -1;
QString g_userName;
} // namespace

void setUser(int userId, const QString &userName)
{
    QMutexLocker lock(&g_mutex);
    g_userId = userId;
    g_userName = userName;
}

void clear()
{
    setUser(-1, QString());
}

int userId()
{
    QMutexLocker lock(&g_mutex);
    return g_userId;
}

QString userName()
{
    QMutexLocker lock(&g_mutex);
    return g_userName;
}

// Takes the lock through userId(), so the check never reads g_userId unguarded.
bool loggedIn()
{
    return userId() >= 0;
}

} // namespace Session
