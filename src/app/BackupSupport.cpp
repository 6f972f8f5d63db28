/*
 * Implements the helpers the backup and the restore share: an OpenSSL SHA-256 context fed in
 * pieces, a SQLite connection under a fresh unique name for one database file, and the fixed entry
 * names of an archive. Each ScratchDb registers its own connection on construction and removes it
 * on destruction. Several can therefore exist at once without touching the thread's shared
 * connection.
 */
#include "app/BackupSupport.h"

#include "data/DataModule.h"

#include <QSqlError>
#include <QUuid>

#include <openssl/evp.h>

namespace BackupSupport {

Sha256::Sha256()
    : m_ctx(EVP_MD_CTX_new())
{
    reset();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_ctx));
}

void Sha256::reset()
{
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(m_ctx), EVP_sha256(), nullptr);
}

void Sha256::add(const char *data, qint64 size)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_ctx), data, size_t(size));
}

QByteArray Sha256::hex()
{
    // EVP_MAX_MD_SIZE fits any digest, and length reports the bytes SHA-256 wrote. After
    // EVP_DigestFinal_ex, reset must run before add is used again.
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_ctx), sum, &length);
    return QByteArray(reinterpret_cast<const char *>(sum), int(length)).toHex();
}

ScratchDb::ScratchDb(const QString &path)
    : m_name(QStringLiteral("crm-backup-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    // The program's own connections write for a few seconds at most; the snapshot waits for them like they do.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

ScratchDb::~ScratchDb()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScratchDb::db() const
{
    // false returns the registered connection without reopening it.
    return QSqlDatabase::database(m_name, false);
}

void ScratchDb::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
    m_open = false;
}

QString manifestName()
{
    return QStringLiteral("manifest.json");
}

QString databaseEntry()
{
    return DataModule::databaseFileName();
}

QStringList dataFolders()
{
    return {QStringLiteral("Data"), QStringLiteral("Record")};
}

} // namespace BackupSupport
