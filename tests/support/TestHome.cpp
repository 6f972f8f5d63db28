/*
 * Gives one test a program home in a temporary folder and ends the database connection with it.
 * The constructor points AppHome at the folder, installs a reminder sink and, when asked, opens
 * the database.
 */
#include "TestHome.h"

#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "planner/EventStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

TestHome::TestHome(Database database)
{
    QVERIFY2(m_dir.isValid(), "cannot create a temporary home");
    AppHome::setHome(m_dir.path());
    // As at program start: reminders that saves write go to the planner's store.
    static EventStore events;
    ReminderSink::install(&events);
    if (database == Database::Open)
        openDatabase();
}

TestHome::~TestHome()
{
    // Runs before the temporary folder member is destroyed, so the connection is closed before its
    // files go.
    Db::closeConnection();
    Db::setDatabaseFile(QString());
}

QString TestHome::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestHome::file(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

bool TestHome::openDatabase()
{
    // Closing first makes a reopen start from a fresh connection.
    Db::closeConnection();
    return DataModule::instance().open(m_dir.path());
}

QString TestHome::sourceDir()
{
    const QString env = qEnvironmentVariable("CRM_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(".") : env;
}

void TestHome::addFixture(const QString &fixture, const QString &asName)
{
    const QString from = sourceDir() + QStringLiteral("/tests/data/") + fixture;
    const QString to = file(asName.isEmpty() ? QFileInfo(fixture).fileName() : asName);
    // QFile::copy will not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(to);
    QVERIFY2(QFile::copy(from, to), qPrintable(QStringLiteral("missing fixture ") + from));
}
