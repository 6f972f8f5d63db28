#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// Pieces the backup and the restore share: the checksum of the manifest, a short-lived connection of its own to
// a database file, and the names inside an archive.
namespace BackupSupport {

// SHA-256 fed in pieces (OpenSSL: a gigabyte of recordings must not take longer to hash than to read).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;
    void reset();
    void add(const char *data, qint64 size);
    QByteArray hex(); // lower case, 64 characters; ends the sum

private:
    void *m_ctx = nullptr;
};

// A connection under its own name to one database file, for the snapshot, the checks of a candidate and the
// release of the home's database. Never the thread's shared connection, which the caller has closed.
class ScratchDb
{
public:
    explicit ScratchDb(const QString &path);
    ~ScratchDb();
    ScratchDb(const ScratchDb &) = delete;
    ScratchDb &operator=(const ScratchDb &) = delete;
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const;
    void close();

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

QString manifestName();    // "manifest.json"
QString databaseEntry();   // "RivarUZU.db"
QStringList dataFolders(); // "Data", "Record"

} // namespace BackupSupport
