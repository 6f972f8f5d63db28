/*
 * Tests BackupArchive::create and its two file-name helpers. Each test builds a throwaway home
 * with TestHome and fills its database and Data/Record tree through the BackupFixtures helpers. It
 * then makes an archive and reads it back apart from the archive code: zip listings and sums
 * through readZip, and the database through Python's zipfile and a separate SQLite connection. The
 * checks cover entry names, manifest sums, how entries are compressed, the file mode, progress
 * reports, a consistent snapshot while another thread writes, and that a cancelled or failed run
 * leaves the previous target as it was.
 */
#include "BackupFixtures.h"
#include "TestHome.h"

#include "app/BackupArchive.h"
#include "data/DbError.h"
#include "data/Transaction.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>

using namespace BackupFixtures;

namespace {

// Pulls the RivarUZU.db entry out with Python's zipfile into folder and returns the path it is
// written to, so the check does not depend on BackupArchive reading its own output.
QString extractDatabase(const QString &zip, const QString &folder)
{
    python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extract('RivarUZU.db', sys.argv[2])", {zip, folder});
    return QDir(folder).filePath(QStringLiteral("RivarUZU.db"));
}

// Runs one query on a database file under a connection of its own.
QVariantList queryFile(const QString &file, const QStringList &sqls)
{
    QVariantList values;
    // A fresh UUID name per call keeps this connection apart from the program's own connections
    // and from earlier calls.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // If the file cannot be opened the list stays empty, so a caller's value(0) gives an
        // invalid QVariant rather than a result.
        if (db.open())
            for (const QString &sql : sqls) {
                QSqlQuery q(db);
                // Each statement yields the first column of its first row; when exec fails or
                // returns no row, the driver's error text takes its place, so a failed comparison
                // shows why.
                values << (q.exec(sql) && q.next() ? q.value(0) : QVariant(q.lastError().text()));
            }
        db.close();
    }
    // removeDatabase comes after the block so that no QSqlDatabase handle to the connection is
    // still alive when it is dropped.
    QSqlDatabase::removeDatabase(name);
    return values;
}

// Returns only the permission bits of path, e.g. 0600 for owner read and write, or -1 when stat
// fails.
int fileMode(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// QtTest runs each private slot as one test; fileNames_data supplies the rows that fileNames runs
// once each.
class tst_BackupArchive : public QObject
{
    Q_OBJECT
private slots:
    void archiveHoldsDatabaseDataAndManifest();
    void databaseAloneWithoutData();
    void snapshotIsConsistentWhileAnotherConnectionWrites();
    void targetIsReplacedOnlyByACompleteArchive();
    void fileNames_data();
    void fileNames();
};

void tst_BackupArchive::archiveHoldsDatabaseDataAndManifest()
{
    TestHome home;
    // One name is non-ASCII and one holds an apostrophe, so the copied database must keep both
    // exactly.
    setCustomers({QStringLiteral("张三"), QStringLiteral("O'Brien")});
    // The repeated text compresses well and the random bytes do not, the empty file checks a
    // zero-length entry, and the Record path checks that a second top-level folder is archived.
    const QMap<QString, QByteArray> files{
        {QStringLiteral("Data/附件.txt"), QByteArray("客户附件。").repeated(5000)},
        {QStringLiteral("Data/子目录/照片.jpg"), randomBytes(300 * 1024, 1)},
        {QStringLiteral("Data/empty"), QByteArray()},
        {QStringLiteral("Record/20261214/录音.ogg"), randomBytes(70 * 1024, 2)},
    };
    setDataTree(home.path(), files);
    // A link inside Data points outside the home: what it points to is not backed up.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("secret")), "not the shop's");
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret")), home.file(QStringLiteral("Data/link"))));

    QTemporaryDir target;
    BackupArchive::Options options;
    options.target = target.filePath(QStringLiteral("新文件夹/备份.zip")); // a folder that does not exist yet
    QList<qint64> reported;
    qint64 reportedTotal = 0;
    // The callback keeps every done value and the last total; returning true lets the run go on.
    const BackupArchive::Result r = BackupArchive::create(options, [&](qint64 done, qint64 total) {
        reported << done;
        reportedTotal = total;
        return true;
    });
    QVERIFY2(r.ok, qPrintable(r.error + r.detail));
    QCOMPARE(r.file, options.target);
    QCOMPARE(r.bytes, QFileInfo(options.target).size());
    // The finished archive is readable and writable by its owner only.
    QCOMPARE(fileMode(options.target), 0600);
    // Progress never goes backwards, and the last report equals the total, so a progress bar ends
    // full.
    QVERIFY(std::is_sorted(reported.cbegin(), reported.cend()));
    QCOMPARE(reported.last(), reportedTotal);

    const ZipListing zip = readZip(options.target);
    QVERIFY(zip.sound);
    QStringList names = zip.sha256.keys();
    // Data/link is absent from this list, so neither the link nor the file outside the home it
    // points to was archived.
    QCOMPARE(names, (QStringList{QStringLiteral("Data/empty"), QStringLiteral("Data/子目录/照片.jpg"),
                                 QStringLiteral("Data/附件.txt"), QStringLiteral("Record/20261214/录音.ogg"),
                                 QStringLiteral("RivarUZU.db"), QStringLiteral("manifest.json")}));
    // Top-level folders also appear as folder entries of their own.
    QVERIFY(zip.folders.contains(QStringLiteral("Data/")) && zip.folders.contains(QStringLiteral("Record/")));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(zip.sha256.value(it.key()), sha256(it.value()));
    // Random bytes are stored as they are; text is deflated.
    QVERIFY(zip.stored.value(QStringLiteral("Data/子目录/照片.jpg")));
    QVERIFY(!zip.stored.value(QStringLiteral("Data/附件.txt")));

    // The manifest lists every other file with the sum Python computed from the archive.
    QCOMPARE(zip.manifest.value(QStringLiteral("schemaVersion")).toString(), QStringLiteral("3.9"));
    QCOMPARE(zip.manifest.value(QStringLiteral("programVersion")).toString(), QStringLiteral("3.3.4"));
    QVERIFY(zip.manifest.value(QStringLiteral("includesData")).toBool());
    const QJsonArray listed = zip.manifest.value(QStringLiteral("files")).toArray();
    // Every entry except manifest.json itself is listed, hence one fewer than the archive holds.
    QCOMPARE(listed.size(), zip.sha256.size() - 1);
    for (const QJsonValue &v : listed) {
        const QString path = v.toObject().value(QStringLiteral("path")).toString();
        // The manifest's sum is a JSON string, so it is turned into bytes to compare with the
        // listing's value for the same path.
        QCOMPARE(v.toObject().value(QStringLiteral("sha256")).toString().toLatin1(), zip.sha256.value(path));
    }

    // The archived database is a copy of the one in use.
    QTemporaryDir unpacked;
    const QString db = extractDatabase(options.target, unpacked.path());
    // The subquery sorts names with SQLite's default byte-wise order, in which the ASCII 'O' comes
    // before the UTF-8 bytes of 张, giving O'Brien|张三.
    QCOMPARE(queryFile(db, {QStringLiteral("SELECT group_concat(CustomName, '|') FROM "
                                           "(SELECT CustomName FROM S_CustomInfo ORDER BY CustomName)")})
                 .value(0)
                 .toString(),
             QStringLiteral("O'Brien|张三"));
}

void tst_BackupArchive::databaseAloneWithoutData()
{
    TestHome home;
    writeFile(home.file(QStringLiteral("Data/a.txt")), "a");
    QTemporaryDir target;
    BackupArchive::Options options;
    options.target = target.filePath(QStringLiteral("db.zip"));
    // With includeData false, Data/a.txt exists in the home but must not reach the archive.
    options.includeData = false;
    const BackupArchive::Result r = BackupArchive::create(options);
    QVERIFY2(r.ok, qPrintable(r.error + r.detail));
    const ZipListing zip = readZip(options.target);
    QVERIFY(zip.sound);
    // Only the database and the manifest remain, with no folder entries and includesData false.
    QCOMPARE(zip.sha256.keys(), (QStringList{QStringLiteral("RivarUZU.db"), QStringLiteral("manifest.json")}));
    QVERIFY(zip.folders.isEmpty());
    QVERIFY(!zip.manifest.value(QStringLiteral("includesData")).toBool());
}

void tst_BackupArchive::snapshotIsConsistentWhileAnotherConnectionWrites()
{
    TestHome home;
    // Enough bulk that the snapshot takes a while, so the writer commits while it runs (a table of the test's
    // own: customers would spend the time in their search-index triggers).
    Sql::run(QStringLiteral("CREATE TABLE bulk_filler(b BLOB)"));
    Sql::run(QStringLiteral("INSERT INTO bulk_filler SELECT zeroblob(8000) FROM (WITH RECURSIVE c(x) AS "
                            "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000) SELECT x FROM c)"));
    // Closes the setup connection so that only the writer thread and the backup use the file from
    // here on.
    Db::closeConnection();

    // Another connection adds customers two at a time, each pair in one transaction.
    QAtomicInteger<int> commits = 0;
    QAtomicInteger<bool> stop = false;
    QString writerError;
    QThread *writer = QThread::create([&] {
        try {
            for (int n = 0; !stop.loadAcquire(); ++n) {
                // Both inserts share one transaction, so any consistent snapshot holds every
                // w-name exactly twice.
                Transaction tx;
                for (int k = 0; k < 2; ++k)
                    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName) VALUES(?)"),
                             {QStringLiteral("w%1").arg(n)});
                tx.commit();
                commits.fetchAndAddRelease(1);
                QThread::msleep(2); // a shop's pace, not a flood that buries the test in its log
            }
        } catch (const DbError &e) {
            writerError = e.message();
        }
        Db::closeConnection();
    });
    writer->start();
    // Waits up to a minute until more than 10 pairs are committed, so the writer is busy before
    // the first backup starts.
    QTRY_VERIFY_WITH_TIMEOUT(commits.loadAcquire() > 10, 60000);

    QTemporaryDir target;
    QList<qint64> counts;
    for (int round = 0; round < 2; ++round) {
        const int before = commits.loadAcquire();
        BackupArchive::Options options;
        options.target = target.filePath(QStringLiteral("b%1.zip").arg(round));
        options.includeData = false;
        const BackupArchive::Result r = BackupArchive::create(options);
        QVERIFY2(r.ok, qPrintable(r.error + r.detail));
        // More commits after the backup than before show the writer kept going while the snapshot
        // was taken.
        QVERIFY(commits.loadAcquire() > before); // the writer was not held up by the backup
        QVERIFY(readZip(options.target).sound);
        QTemporaryDir unpacked;
        const QVariantList v =
            queryFile(extractDatabase(options.target, unpacked.path()),
                      {QStringLiteral("PRAGMA integrity_check"),
                       QStringLiteral("SELECT COUNT(*) FROM (SELECT CustomName FROM S_CustomInfo GROUP BY CustomName "
                                      "HAVING COUNT(*) <> 2) t"),
                       QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")});
        QCOMPARE(v.value(0).toString(), QStringLiteral("ok"));
        QCOMPARE(v.value(1).toInt(), 0); // no pair cut in half
        counts << v.value(2).toLongLong();
    }
    // Tells the writer loop to end, then joins it before deleting the thread object and reading
    // writerError.
    stop.storeRelease(true);
    QVERIFY(writer->wait(60000));
    delete writer;
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    QVERIFY(counts.at(0) > 0);
    // The second archive holds more customers than the first, so each round took a fresh snapshot.
    QVERIFY(counts.at(0) < counts.at(1));
}

void tst_BackupArchive::targetIsReplacedOnlyByACompleteArchive()
{
    TestHome home;
    // An 8 MB random file makes the run long enough for progress to pass its halfway point in
    // several reports.
    writeFile(home.file(QStringLiteral("Data/big.bin")), randomBytes(8 * 1024 * 1024, 3));
    QTemporaryDir target;
    BackupArchive::Options options;
    options.target = target.filePath(QStringLiteral("备份.zip"));
    writeFile(options.target, "the previous backup");

    const BackupArchive::Result cancelled =
        BackupArchive::create(options, [](qint64 done, qint64 total) { return done < total / 2; });
    QVERIFY(!cancelled.ok);
    QVERIFY(cancelled.cancelled);
    QFile previous(options.target);
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("the previous backup"));
    // QDir::Hidden also catches any hidden temporary file left beside the target; only the old
    // backup may remain.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("备份.zip")});
    // The home's TEMP folder must be empty after the cancelled run.
    QCOMPARE(QDir(home.file(QStringLiteral("TEMP"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    const BackupArchive::Result r = BackupArchive::create(options);
    QVERIFY2(r.ok, qPrintable(r.error + r.detail));
    QVERIFY(readZip(options.target).sound);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("备份.zip")});

    // A target that cannot be written leaves nothing behind and says why.
    options.target = target.filePath(QStringLiteral("备份.zip/x.zip"));
    const BackupArchive::Result failed = BackupArchive::create(options);
    QVERIFY(!failed.ok);
    QVERIFY(!failed.error.isEmpty());
}

void tst_BackupArchive::fileNames_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("safe");
    QTest::addColumn<QString>("day");
    QTest::newRow("plain") << QStringLiteral("张三") << QDate(2026, 12, 14) << QStringLiteral("张三")
                           << QStringLiteral("2026-12-14");
    // The day has no zero padding: 5 January 2027 gives 2027-1-5.
    QTest::newRow("short date") << QStringLiteral("管理员") << QDate(2027, 1, 5) << QStringLiteral("管理员")
                                << QStringLiteral("2027-1-5");
    // ../a/b loses its leading dots, leaving /a/b, whose two slashes become _a_b.
    QTest::newRow("path") << QStringLiteral("../a/b") << QDate(2027, 1, 5) << QStringLiteral("_a_b")
                          << QStringLiteral("2027-1-5");
    QTest::newRow("windows") << QStringLiteral("a:b*c?\"<>|\\d") << QDate(2027, 1, 5) << QStringLiteral("a_b_c______d")
                             << QStringLiteral("2027-1-5");
    QTest::newRow("control") << QStringLiteral("a\nb\tc") << QDate(2027, 1, 5) << QStringLiteral("a_b_c")
                             << QStringLiteral("2027-1-5");
    QTest::newRow("dots and spaces") << QStringLiteral(" ..王五. ") << QDate(2027, 1, 5) << QStringLiteral("王五")
                                     << QStringLiteral("2027-1-5");
    QTest::newRow("empty") << QString() << QDate(2027, 1, 5) << QStringLiteral("_") << QStringLiteral("2027-1-5");
}

void tst_BackupArchive::fileNames()
{
    QFETCH(QString, user);
    QFETCH(QDate, date);
    QFETCH(QString, safe);
    QFETCH(QString, day);
    // No database is set up, since only names are computed here.
    TestHome home(TestHome::Database::None);
    // defaultFileName gives a bare file name, while mailFileName gives a full path in the home's
    // TEMP folder, with the parts in a different order.
    QCOMPARE(BackupArchive::defaultFileName(user, date),
             QStringLiteral("客户资料备份(") + safe + day + QStringLiteral(").zip"));
    QCOMPARE(
        BackupArchive::mailFileName(user, date),
        home.file(QStringLiteral("TEMP/") + safe + QStringLiteral("客户数据压缩备份") + day + QStringLiteral(".zip")));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_BackupArchive)
#include "tst_BackupArchive.moc"
