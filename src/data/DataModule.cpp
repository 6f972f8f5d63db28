/*
 * Holds the program's shared database state: it opens or creates the SQLite file in the home
 * directory, runs the schema checks and upgrade, and then caches what the rest of the program
 * reads often, such as the company name, user rights, communication settings and two default sort
 * keys. open must succeed before the caches have a database to read. The cache loaders catch
 * DbError themselves, logging it or falling back, so a failing query leaves that cache empty
 * instead of stopping the start. tryDatabase moves the connection to another file and puts the
 * previous file back when no candidate connects.
 */
#include "data/DataModule.h"

#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/RestoreJournal.h"
#include "data/SchemaUpgrade.h"
#include "data/Sql.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

DataModule &DataModule::instance()
{
    // Function-local static: built on the first call and shared by every caller.
    static DataModule module;
    return module;
}

QString DataModule::getApplicationPath() const
{
    // Without a home directory set this falls back to AppHome::path; otherwise the absolute path
    // ends with '/' so callers can append file names.
    return m_home.isEmpty() ? AppHome::path() : QDir(m_home).absolutePath() + QLatin1Char('/');
}

bool DataModule::open(const QString &homeDir)
{
    // Cleared first so every early return leaves the module marked as not open.
    m_open = false;
    m_home = homeDir;
    AppHome::makePrivateDir(homeDir);
    // A restore that was stopped half-way is finished or undone before anything looks at the database.
    if (const QString unfinished = RestoreJournal::recover(homeDir); !unfinished.isEmpty())
        Prompt::error(QStringLiteral("上次恢复数据库未能完成。") + unfinished);
    QDir home(homeDir);
    m_dbPath = home.filePath(databaseFileName());
    const QString templatePath = home.filePath(templateFileName());

    // A missing database is the normal first start; an existing file must be a database this program can use,
    // and is checked before SQLite opens it, since SQLite would quietly turn an empty file into a database.
    bool fresh = false;
    if (!QFile::exists(m_dbPath)) {
        if (QFile::exists(templatePath)) {
            if (const QString bad = Db::checkFile(templatePath); !bad.isEmpty()) {
                Prompt::error(QStringLiteral("连接数据库出错。") + bad);
                return false;
            }
            // The template is moved, not copied, so it serves one first start only; it is checked
            // first so a bad template never becomes the database.
            if (!QFile::rename(templatePath, m_dbPath)) {
                Prompt::error(QStringLiteral("建立数据库文件出错。"));
                return false;
            }
            AppHome::makePrivate(m_dbPath);
        } else {
            // Made here, readable by this user only: SQLite would create it readable by everyone, and its
            // -wal and -shm files take the database file's mode.
            if (!AppHome::createPrivateFile(m_dbPath)) {
                Prompt::error(QStringLiteral("建立数据库文件出错。"));
                return false;
            }
            fresh = true; // built from the schema in the program
        }
    } else if (const QString bad = Db::checkFile(m_dbPath); !bad.isEmpty()) {
        Prompt::error(QStringLiteral("连接数据库出错。") + bad);
        return false;
    }

    Db::setDatabaseFile(m_dbPath);
    QSqlDatabase db;
    try {
        db = Db::connection();
        if (fresh)
            SchemaUpgrade(db, homeDir).createBase();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("连接数据库出错。") + e.message());
        // A database created in this run is closed and deleted on failure, so the next start
        // treats it as a first start again instead of finding a half-built file.
        if (fresh) {
            Db::closeConnection();
            QFile::remove(m_dbPath);
        }
        return false;
    }
    if (!fresh) {
        // Nothing is written to a database that is refused: not the upgrade, not the settings.
        const QString refusal = SchemaUpgrade(db, homeDir).openRefusal();
        if (!refusal.isEmpty()) {
            Prompt::error(refusal);
            // The local handle is dropped before closeConnection, since Qt expects no QSqlDatabase
            // copy to be in use when a connection is removed; the file name is then cleared so no
            // later call reopens this file.
            db = QSqlDatabase();
            Db::closeConnection();
            Db::setDatabaseFile(QString());
            return false;
        }
        // Older versions left the database (with password hashes and customers) readable by everyone.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (const QString file = m_dbPath + QLatin1String(suffix); QFile::exists(file))
                AppHome::makePrivate(file);
    }

    // The company name is read before the upgrade and everything else after it; m_open is set only
    // at the very end.
    loadCompanyName();
    SchemaUpgrade upgrade(db, homeDir);
    upgrade.run();
    m_discountNumeric = upgrade.discountColumnNumeric();
    refreshOldSalesFlag();
    updateRegistry();

    reloadComSetup();
    if (!m_hasComSetup)
        Prompt::error(QStringLiteral("请进行通讯设置。"));
    reloadDefaultSort();
    m_open = true;
    return true;
}

QString DataModule::databaseVersion() const
{
    try {
        // An empty string on any database error, e.g. when the version table cannot be read.
        return Sql::scalar(QStringLiteral("SELECT DBVersion FROM s_DBInfo")).toString();
    } catch (const DbError &) {
        return QString();
    }
}

void DataModule::loadCompanyName()
{
    try {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT CompanyName FROM s_CompanyName"));
        if (q.next())
            m_companyName = q.value(0).toString();
    } catch (const DbError &e) {
        qWarning("company name: %s", qPrintable(e.message()));
    }
}

void DataModule::refreshOldSalesFlag()
{
    try {
        // The LIMIT 1 subquery keeps the count at 0 or 1 however many old sales exist, so only
        // whether any exist is tested.
        m_hasOldSales = Sql::count(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM S_CustomSale LIMIT 1) t")) > 0;
    } catch (const DbError &) {
        m_hasOldSales = false;
    }
}

void DataModule::loadRights(int userId)
{
    // Cleared first: an unknown user or a failed query leaves no rights stored, and isForbidden
    // then reports false for every code.
    m_rights.clear();
    try {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_User WHERE User_Id = ?"), {userId});
        if (q.next()) {
            // Columns L1 to L18 of the user's row become the codes that isForbidden looks up.
            for (int n = 1; n <= 18; ++n) {
                const QString code = QStringLiteral("L%1").arg(n);
                const QVariant v = q.value(code);
                // A null flag counts as false; the stored truth is -1 (or 1).
                m_rights.insert(code, !v.isNull() && v.toInt() != 0);
            }
        }
    } catch (const DbError &e) {
        qWarning("rights: %s", qPrintable(e.message()));
    }
}

bool DataModule::isForbidden(const QString &code) const
{
    // Upper-cased so "l14" and "L14" match; a code that was never loaded counts as not forbidden.
    return m_rights.value(code.toUpper(), false);
}

void DataModule::execSQL(const QString &sql, const QVariantList &values) const
{
    Sql::run(sql, values);
}

double DataModule::RoundMoney(double value)
{
    return Money::round(value);
}

bool DataModule::tryDatabase(const QString &testPath, const QString &fallbackPath, bool *connected)
{
    const QString previous = Db::databaseFile();
    // The test path is only probed; this result is what the function returns, while the connection
    // is decided separately below.
    const bool testOk = Db::probe(testPath).isEmpty();
    bool ok = false;
    // The fallback is tried first, then the file in use before the call; the first that probes
    // clean and connects becomes the database. E.g. a fallback that fails its probe is skipped and
    // the previous file reconnects, giving connected true.
    for (const QString &candidate : {fallbackPath, previous}) {
        if (candidate.isEmpty() || !Db::probe(candidate).isEmpty())
            continue;
        Db::setDatabaseFile(candidate);
        try {
            Db::connection();
            m_dbPath = candidate;
            ok = true;
            break;
        } catch (const DbError &) {
        }
    }
    if (!ok)
        Db::setDatabaseFile(previous);
    m_open = ok;
    if (connected)
        *connected = ok;
    return testOk;
}

void DataModule::reloadComSetup()
{
    m_comSetup.clear();
    m_hasComSetup = false;
    try {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_ComSetup"));
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                m_comSetup.insert(rec.fieldName(i).toLower(), q.value(i));
            m_hasComSetup = true;
        }
    } catch (const DbError &e) {
        qWarning("communication settings: %s", qPrintable(e.message()));
    }
}

QVariant DataModule::comSetup(const QString &column) const
{
    return m_comSetup.value(column.toLower());
}

void DataModule::reloadDefaultSort()
{
    const IniFile ini(QDir(getApplicationPath()).filePath(QStringLiteral("defaultsort.ini")));
    // Two sort keys, each a field name and a sort type that is 0 when the ini file lacks it.
    m_sort1 = {ini.readString(QStringLiteral("SORT1"), QStringLiteral("FIELDNAME")),
               ini.readInteger(QStringLiteral("SORT1"), QStringLiteral("SORTTYPE"), 0)};
    m_sort2 = {ini.readString(QStringLiteral("SORT2"), QStringLiteral("FIELDNAME")),
               ini.readInteger(QStringLiteral("SORT2"), QStringLiteral("SORTTYPE"), 0)};
}

void DataModule::updateRegistry() const
{
    IniFile reg(QDir(getApplicationPath()).filePath(QStringLiteral("registry.ini")));
    const QString section = QStringLiteral("RUZORO");
    const QList<QPair<QString, QString>> wanted = {
        {QStringLiteral("ver"), programVersion()},
        {QStringLiteral("dbver"), QStringLiteral("3.1")},
        {QStringLiteral("path"), getApplicationPath()},
    };
    for (const auto &[key, value] : wanted)
        if (reg.readString(section, key) != value)
            reg.writeString(section, key, value);
}
