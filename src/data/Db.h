#pragma once

#include <QSqlDatabase>
#include <QString>

class Dialect;

// Connections to the one database of the program. QSqlDatabase must not cross threads, so every thread
// gets its own connection to the same file, opened on first use and closed when the thread ends.
namespace Db {

// The database file every connection opens (SQLite). Existing connections are reopened on next use.
void setDatabaseFile(const QString &path);
QString databaseFile();

// This thread's connection; opens it when needed. Throws DbError when it cannot be opened.
QSqlDatabase connection();
// Closes this thread's connection (workers call it before they end; it also happens at thread exit).
void closeConnection();
// Opens a connection to another file for a short check, under its own name. Returns the error text or
// an empty string.
QString probe(const QString &path);

const Dialect &dialect(const QSqlDatabase &db = connection());

} // namespace Db
