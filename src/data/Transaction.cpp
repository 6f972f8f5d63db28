/*
 * Nests transaction guards by counting the open guards per connection in thread-local storage:
 * only the first guard sends BEGIN, and only it sends COMMIT or ROLLBACK. An inner guard that
 * rolls back marks the connection poisoned, so the outer commit then rolls back and throws instead
 * of committing.
 */
#include "data/Transaction.h"

#include "data/DbError.h"
#include "data/Dialect.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>

namespace {
// Depth of open guards per connection name, per thread (connections never cross threads).
QThreadStorage<QHash<QString, int>> g_depth;
// Set when an inner guard rolled back: the outer one must not commit the half-done work.
QThreadStorage<QHash<QString, bool>> g_poisoned;
} // namespace

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    // A reference into this thread's map; a new connection name starts at 0.
    int &depth = g_depth.localData()[m_db.connectionName()];
    m_outer = depth == 0;
    if (m_outer) {
        g_poisoned.localData()[m_db.connectionName()] = false;
        QSqlQuery q(m_db);
        if (!q.exec(Db::dialect(m_db).beginWriteSql()))
            throw DbError(q.lastError().text(), QStringLiteral("BEGIN"));
    }
    // Counted only after BEGIN succeeded, so a throwing constructor leaves the depth unchanged.
    ++depth;
}

Transaction::~Transaction()
{
    if (!m_done)
        rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outer) {
        if (g_poisoned.localData().value(m_db.connectionName())) {
            rollback();
            throw DbError(QStringLiteral("a part of the transaction failed and was rolled back"));
        }
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT"))) {
            // Kept before the rollback so the thrown error carries COMMIT's message.
            const QString message = q.lastError().text();
            rollback();
            throw DbError(message, QStringLiteral("COMMIT"));
        }
    }
    m_done = true;
    --g_depth.localData()[m_db.connectionName()];
}

void Transaction::rollback()
{
    if (m_done)
        return;
    // Marked done first, so the destructor never rolls back a second time.
    m_done = true;
    --g_depth.localData()[m_db.connectionName()];
    if (m_outer) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        g_poisoned.localData()[m_db.connectionName()] = true;
    }
}
