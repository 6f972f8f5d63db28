#include "data/Db.h"

#include "data/DbError.h"
#include "data/Dialect.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>
#include <QUuid>

namespace Db {
namespace {

QMutex g_mutex;
QString g_file;
QAtomicInteger<quint64> g_generation = 0;

// Owned by one thread; removes its connection when the thread ends.
struct ThreadConnection {
    QString name;
    quint64 generation = 0;
    ~ThreadConnection() { drop(); }
    void drop()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

QThreadStorage<ThreadConnection *> g_connections;

void configure(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // WAL lets the sender threads read while the window writes; 5 s covers another copy's short writes.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // A large change (a hundred thousand reminders in one transaction) keeps its pages in memory instead of
    // spilling and rewriting them in the log: 32 MiB a connection.
    q.exec(QStringLiteral("PRAGMA cache_size=-32768"));
}

QSqlDatabase openSqlite(const QString &name, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(message);
    }
    configure(db);
    return db;
}

} // namespace

void setDatabaseFile(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_file = path;
    g_generation.fetchAndAddOrdered(1);
}

QString databaseFile()
{
    QMutexLocker lock(&g_mutex);
    return g_file;
}

QSqlDatabase connection()
{
    if (!g_connections.hasLocalData())
        g_connections.setLocalData(new ThreadConnection);
    ThreadConnection *tc = g_connections.localData();
    const quint64 generation = g_generation.loadAcquire();
    if (!tc->name.isEmpty() && tc->generation == generation) {
        QSqlDatabase db = QSqlDatabase::database(tc->name, false);
        if (db.isOpen())
            return db;
    }
    tc->drop();
    const QString file = databaseFile();
    if (file.isEmpty())
        throw DbError(QStringLiteral("database file not set"));
    const QString name = QStringLiteral("crm-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase db = openSqlite(name, file);
    tc->name = name;
    tc->generation = generation;
    return db;
}

void closeConnection()
{
    if (g_connections.hasLocalData())
        g_connections.localData()->drop();
}

QString checkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取数据库文件：%1（%2）").arg(path, file.errorString());
    if (file.size() == 0)
        return QStringLiteral("数据库文件是空的（0 字节），不是一个数据库：") + path;
    // Every SQLite database starts with this header; anything else is some other file.
    static const QByteArray header("SQLite format 3\0", 16);
    if (file.read(header.size()) != header)
        return QStringLiteral("文件不是数据库：") + path;
    return QString();
}

bool isLocked(const QSqlError &error)
{
    // SQLITE_BUSY and SQLITE_LOCKED; the text covers drivers that give no code.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") ||
           error.text().contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

QString probe(const QString &path)
{
    const QString name = QStringLiteral("crm-probe-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    if (!QFileInfo(path).isFile())
        return QStringLiteral("文件不存在：") + path;
    if (const QString bad = checkFile(path); !bad.isEmpty())
        return bad;
    QString error;
    try {
        QSqlDatabase db = openSqlite(name, path);
        QSqlQuery q(db);
        // Opening an SQLite file succeeds for any file; reading the schema tells a database from junk.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            error = q.lastError().text();
        q = QSqlQuery();
        db.close();
    } catch (const DbError &e) {
        error = e.message();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

const Dialect &dialect(const QSqlDatabase &db)
{
    return Dialect::forDriver(db.driverName());
}

} // namespace Db
