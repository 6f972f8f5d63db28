#include "CliRun.h"
#include "TestHome.h"

#include "common/AppHome.h"
#include "common/PasswordHash.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

int mode(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the umask for one scope: the program must not depend on it for its private files.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The database of a fresh home at a given version, closed so that the file holds everything.
QString databaseAtVersion(TestHome &home, const QVariant &version)
{
    Sql::run(QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?"), {version});
    // A clear-text password would be hashed by the upgrade: a refused database must keep it.
    Sql::run(QStringLiteral("UPDATE S_User SET user_Pass = ?"), {QStringLiteral("secret")});
    Db::closeConnection();
    return home.file(DataModule::databaseFileName());
}

} // namespace

// What the program does with the file it finds in the home before it uses it, and how it creates one.
class TestDatabaseOpening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unusableVersionsAreRefused_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("message");
        QTest::newRow("newer") << QVariant(QStringLiteral("4.2")) << QStringLiteral("数据库版本 4.2 比本程序新");
        QTest::newRow("newer minor") << QVariant(QStringLiteral("3.10"))
                                     << QStringLiteral("数据库版本 3.10 比本程序新");
        QTest::newRow("newer major") << QVariant(QStringLiteral("10.0"))
                                     << QStringLiteral("数据库版本 10.0 比本程序新");
        QTest::newRow("garbage") << QVariant(QStringLiteral("garbage"))
                                 << QStringLiteral("无法识别数据库版本：garbage");
        QTest::newRow("older than the chain")
            << QVariant(QStringLiteral("2.5")) << QStringLiteral("无法识别数据库版本：2.5");
        QTest::newRow("version and more")
            << QVariant(QStringLiteral("3.9x")) << QStringLiteral("无法识别数据库版本：3.9x");
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QStringLiteral("无法识别数据库版本：（空）");
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString))
                              << QStringLiteral("无法识别数据库版本：（空）");
    }

    void unusableVersionsAreRefused()
    {
        QFETCH(QVariant, version);
        QFETCH(QString, message);
        TestHome home;
        const QString file = databaseAtVersion(home, version);
        const QByteArray before = contents(file);
        home.prompt().clear();

        QVERIFY(!home.openDatabase());
        QVERIFY(!DataModule::instance().isOpen());
        QVERIFY2(home.prompt().lastText().startsWith(message), qPrintable(home.prompt().lastText()));
        QCOMPARE(home.prompt().boxes().size(), 1);
        // Nothing was written: no upgrade step, no password hashing, and no connection is left to the file.
        QVERIFY(Db::databaseFile().isEmpty());
        QCOMPARE(contents(file), before);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }

    void nonDatabaseFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero bytes") << QByteArray() << QStringLiteral("连接数据库出错。数据库文件是空的（0 字节）");
        QTest::newRow("text") << QByteArray("name,phone\n张三,13912345678\n")
                              << QStringLiteral("连接数据库出错。文件不是数据库");
        QTest::newRow("cut header") << QByteArray("SQLite format") << QStringLiteral("连接数据库出错。文件不是数据库");
    }

    // SQLite would take an empty file for a new database and fill it; the user must hear that the file is
    // wrong, and the file must stay as it is.
    void nonDatabaseFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        for (const QString &name : {DataModule::databaseFileName(), DataModule::templateFileName()}) {
            TestHome home(TestHome::Database::None);
            writeFile(home.file(name), data);
            QVERIFY(!home.openDatabase());
            QVERIFY2(home.prompt().lastText().startsWith(message), qPrintable(home.prompt().lastText()));
            QCOMPARE(contents(home.file(name)), data);
            QCOMPARE(QFileInfo(home.file(name)).size(), qint64(data.size()));
            if (name == DataModule::templateFileName())
                QVERIFY(!QFile::exists(home.file(DataModule::databaseFileName())));
        }
    }

    void lockedDatabaseSaysSo()
    {
        TestHome home;
        const QString file = home.file(DataModule::databaseFileName());
        Db::closeConnection();
        {
            // Another program holds the file exclusively.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(file);
            QVERIFY(holder.open());
            QSqlQuery q(holder);
            QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY2(q.exec(QStringLiteral("UPDATE s_CompanyName SET CompanyName = 'x'")),
                     qPrintable(q.lastError().text()));
            home.prompt().clear();
            QVERIFY(!home.openDatabase());
            QVERIFY2(home.prompt().lastText().startsWith(QStringLiteral("数据库已被其他程序锁定")),
                     qPrintable(home.prompt().lastText()));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            q = QSqlQuery();
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY(home.openDatabase());
    }

    // The home, the database and its journal files hold customers and password hashes: only their user may
    // read them, whatever the umask. A folder the user chose keeps its own mode.
    void privateFilesWhateverTheUmask()
    {
        TestHome home(TestHome::Database::None);
        const Umask anyMask(0);
        const QString fresh = home.file(QStringLiteral("a/b/home"));
        QVERIFY(AppHome::setHome(fresh));
        QCOMPARE(mode(fresh), 0700);
        for (const char *sub : {"Data", "Record", "TEMP"})
            QCOMPARE(mode(fresh + QLatin1Char('/') + QLatin1String(sub)), 0700);
        QVERIFY(DataModule::instance().open(fresh));
        const QString db = fresh + QLatin1Char('/') + DataModule::databaseFileName();
        QCOMPARE(mode(db), 0600);
        for (const char *suffix : {"-wal", "-shm"}) {
            QVERIFY2(QFile::exists(db + QLatin1String(suffix)), suffix);
            QCOMPARE(mode(db + QLatin1String(suffix)), 0600);
        }
        Db::closeConnection();

        // A template copied in by the user becomes the private database.
        const QString chosen = home.file(QStringLiteral("chosen"));
        QVERIFY(QDir().mkdir(chosen));
        QVERIFY(QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther));
        QVERIFY(QFile::copy(db, chosen + QLatin1Char('/') + DataModule::templateFileName()));
        QVERIFY(QFile::setPermissions(chosen + QLatin1Char('/') + DataModule::templateFileName(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(DataModule::instance().open(chosen));
        QCOMPARE(mode(chosen + QLatin1Char('/') + DataModule::databaseFileName()), 0600);
        QCOMPARE(mode(chosen), 0755);
        Db::closeConnection();

        // A database an older version left readable by everyone is made private when it is opened.
        const QString older = chosen + QLatin1Char('/') + DataModule::databaseFileName();
        QVERIFY(
            QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(DataModule::instance().open(chosen));
        QCOMPARE(mode(older), 0600);
        Db::closeConnection();
        QVERIFY(AppHome::setHome(home.path()));
    }

    // The command-line tool opens through the same door: a refused file gives exit 1 and stays as it was,
    // whichever command asked for it.
    void commandLineRefusesToo_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("message");
        const QList<QStringList> commands = {
            {QStringLiteral("db-info")},
            {QStringLiteral("mail-queue"), QStringLiteral("run"), QStringLiteral("--once")},
            {QStringLiteral("sms-queue"), QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--port"),
             QStringLiteral("/dev/null")},
        };
        for (const QStringList &c : commands) {
            QTest::addRow("newer, %s", qPrintable(c.first()))
                << QVariant(QStringLiteral("4.2")) << c << QStringLiteral("数据库版本 4.2 比本程序新");
            QTest::addRow("garbage, %s", qPrintable(c.first()))
                << QVariant(QStringLiteral("garbage")) << c << QStringLiteral("无法识别数据库版本：garbage");
            QTest::addRow("zero bytes, %s", qPrintable(c.first()))
                << QVariant() << c << QStringLiteral("数据库文件是空的（0 字节）");
        }
    }

    void commandLineRefusesToo()
    {
        QFETCH(QVariant, version);
        QFETCH(QStringList, command);
        QFETCH(QString, message);
        TestHome home;
        QString file = home.file(DataModule::databaseFileName());
        if (version.isValid()) {
            databaseAtVersion(home, version);
        } else {
            Db::closeConnection();
            QVERIFY(QFile::remove(file));
            writeFile(file, QByteArray());
        }
        Db::setDatabaseFile(QString());
        const QByteArray before = contents(file);

        const CliResult r = runCliIn(home.path(), command);
        QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(contents(file), before);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseOpening)
#include "tst_DatabaseOpening.moc"
