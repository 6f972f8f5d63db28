#pragma once

#include <QSqlDatabase>
#include <QString>

class Dialect;
class QSqlError;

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
// Why the file at path cannot be a database of the program, or an empty string. Checked before SQLite
// sees an existing file: SQLite takes a zero-length file for a new, empty database and would fill it.
QString checkFile(const QString &path);
// Whether a failed statement failed because another connection holds the database.
bool isLocked(const QSqlError &error);
// Opens a connection to another file for a short check, under its own name. Returns the error text or
// an empty string.
QString probe(const QString &path);

const Dialect &dialect(const QSqlDatabase &db = connection());

} // namespace Db
