#pragma once

#include <QSqlDatabase>

#include "data/Db.h"

// Begins a write transaction; commit() makes it stick, leaving the scope without commit() rolls it back.
// Nested guards on the same connection join the outer transaction (only the outermost commits).
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db = Db::connection());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // throws DbError
    void rollback();
    QSqlDatabase database() const { return m_db; }

private:
    QSqlDatabase m_db;
    bool m_outer = false;
    bool m_done = false;
};
