/*
 * Tests BackupRestore end to end. prepare backs up one state of a home and then moves the home to
 * a second state. Each test restores something and then sorts the home into Current, BackedUp or
 * Mixed with stateOf, while tidy checks that no staging folder or journal is left. Refused
 * archives, a database held open elsewhere, a damaged journal and a child process killed with
 * SIGKILL at each named stage show the home always ends wholly in one of the two states. The same
 * executable acts as that child when started with --restore-child. The command line is tested
 * through runCliIn.
 */
#include "BackupFixtures.h"
#include "CliRun.h"
#include "TestHome.h"

#include "app/BackupArchive.h"
#include "app/BackupRestore.h"
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/RestoreJournal.h"

#include <QtTest>

#include <csignal>

using namespace BackupFixtures;

namespace {

// The success message expected both from restore() and on the command line's standard output.
const QString kDone = QStringLiteral("恢复数据库完成。请重新运行软件。");

// Two states of a home: the one in the backup and the one the restore replaces.
const QStringList kBackedUpCustomers{QStringLiteral("O'Brien"), QStringLiteral("张三")};
// The two states differ in both customers and files, so stateOf can tell them apart and spot a
// mix.
const QStringList kCurrentCustomers{QStringLiteral("李四")};

// stateOf compares a home against a fresh call, so these contents must come out the same on every
// call.
QMap<QString, QByteArray> backedUpFiles()
{
    return {{QStringLiteral("Data/附件.txt"), "backed up"},
            {QStringLiteral("Data/子目录/照片.jpg"), randomBytes(200 * 1024, 7)},
            {QStringLiteral("Data/empty"), QByteArray()},
            {QStringLiteral("Record/录音.ogg"), randomBytes(30 * 1024, 8)}};
}

QMap<QString, QByteArray> currentFiles()
{
    return {{QStringLiteral("Data/附件.txt"), "changed since"},
            {QStringLiteral("Data/新.txt"), "added since"},
            {QStringLiteral("Record/新录音.ogg"), "recorded since"}};
}

// Makes the backup of the first state into zip, then leaves the home in the second state.
void prepare(TestHome &home, const QString &zip, bool includeData = true)
{
    setCustomers(kBackedUpCustomers);
    setDataTree(home.path(), backedUpFiles());
    BackupArchive::Options options;
    options.target = zip;
    options.includeData = includeData;
    const BackupArchive::Result r = BackupArchive::create(options);
    QVERIFY2(r.ok, qPrintable(r.error + r.detail));
    setCustomers(kCurrentCustomers);
    setDataTree(home.path(), currentFiles());
    Db::closeConnection(); // as the caller of a restore does
}

enum class State { Current, BackedUp, Mixed };

// Opens the home as the program does (finishing or undoing a stopped restore) and tells which state it is in.
State stateOf(TestHome &home)
{
    // Opening the home finishes or undoes a stopped restore; if it cannot be opened, the home
    // counts as Mixed.
    if (!home.openDatabase())
        return State::Mixed;
    if (Sql::scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
        return State::Mixed;
    const QStringList names = customers();
    const QMap<QString, QByteArray> files = dataTree(home.path());
    // A state counts only when both the customer list and every file match; any other mix is
    // logged with what was found and reported as Mixed.
    if (names == kCurrentCustomers && files == currentFiles())
        return State::Current;
    if (names == kBackedUpCustomers && files == backedUpFiles())
        return State::BackedUp;
    qWarning() << names << files.keys();
    return State::Mixed;
}

// Nothing of a restore is left in the home: no staging folder, no journal.
bool tidy(const TestHome &home)
{
    // Any folder whose name starts with the staging prefix counts as left over, as does the
    // journal file.
    return QDir(home.path()).entryList({RestoreJournal::stagingPrefix() + QLatin1Char('*')}).isEmpty() &&
           !QFileInfo::exists(home.file(RestoreJournal::fileName()));
}

// Writes a copy of the live database with DBVersion set to version using VACUUM INTO, then sets
// the live one back to 3.9, and returns the copy's path in TEMP.
QString databaseAtVersion(TestHome &home, const QString &version)
{
    const QString file = home.file(QStringLiteral("TEMP/newer.db"));
    Sql::run(QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?"), {version});
    Sql::run(QStringLiteral("VACUUM INTO ?"), {file});
    Sql::run(QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?"), {QStringLiteral("3.9")});
    return file;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs in a child process. The hook is called with each stage name as the restore reaches it, and
// at the chosen one the process kills itself.
int restoreChild(const QString &home, const QString &zip, const QString &stage)
{
    AppHome::setHome(home);
    // Killed as by a power cut or the task manager: no destructor, no cleanup runs.
    BackupRestore::setStageHook([stage](const QString &reached) {
        if (reached == stage)
            ::raise(SIGKILL);
    });
    BackupRestore::restore(zip);
    // Reached only if the restore ends without passing the stage, which makes the parent's
    // crash-exit check fail.
    return 3; // the stage was never reached
}

} // namespace

class tst_BackupRestore : public QObject
{
    Q_OBJECT
private slots:
    void roundTripRestoresDatabaseAndEveryFile();
    void databaseAloneLeavesDataUntouched_data();
    void databaseAloneLeavesDataUntouched();
    void refusedArchiveChangesNothing_data();
    void refusedArchiveChangesNothing();
    void databaseInUseIsNotReplaced();
    void killedAtEveryStepLeavesAWorkingHome_data();
    void killedAtEveryStepLeavesAWorkingHome();
    void damagedJournalMovesNothing();
    void commandLine();
};

void tst_BackupRestore::roundTripRestoresDatabaseAndEveryFile()
{
    TestHome home;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("备份.zip"));
    prepare(home, zip);

    qint64 lastDone = -1, lastTotal = 0;
    const BackupRestore::Result r = BackupRestore::restore(zip, [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return true;
    });
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.message, kDone);
    QVERIFY(r.dataRestored);
    // The last progress report equals the total.
    QCOMPARE(lastDone, lastTotal);
    QVERIFY(tidy(home));
    QCOMPARE(stateOf(home), State::BackedUp);

    // The safety copy holds the database as it was before, and nothing else.
    QCOMPARE(QFileInfo(r.safetyCopy).path(), home.file(QStringLiteral("BackLast")));
    // The safety copy is placed in BackLast and named with exactly 14 digits and nothing else.
    QVERIFY(QRegularExpression(QStringLiteral("\\A\\d{14}\\z")).match(QFileInfo(r.safetyCopy).fileName()).hasMatch());
    const ZipListing safety = readZip(r.safetyCopy);
    QVERIFY(safety.sound);
    QCOMPARE(safety.sha256.keys(), (QStringList{QStringLiteral("RivarUZU.db"), QStringLiteral("manifest.json")}));
    // Closed before the next restore, as prepare does.
    Db::closeConnection();
    // Restoring the safety copy brings back the current customers, but it holds no Data, so the
    // files stay as the first restore left them.
    const BackupRestore::Result back = BackupRestore::restore(r.safetyCopy);
    QVERIFY2(back.ok, qPrintable(back.message));
    QVERIFY(!back.dataRestored);
    QVERIFY(home.openDatabase());
    QCOMPARE(customers(), kCurrentCustomers);
    QCOMPARE(dataTree(home.path()), backedUpFiles()); // a database-only backup leaves the files alone
}

void tst_BackupRestore::databaseAloneLeavesDataUntouched_data()
{
    QTest::addColumn<bool>("plainFile");
    QTest::newRow("plain database file") << true;
    QTest::newRow("backup without data") << false;
}

void tst_BackupRestore::databaseAloneLeavesDataUntouched()
{
    QFETCH(bool, plainFile);
    TestHome home;
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("db.zip"));
    prepare(home, source, false);
    // In this row a bare database file taken from the backup is restored instead of an archive;
    // looksLikeArchive must say it is not one.
    if (plainFile) {
        // A plain database: the one of the backup, taken out by Python.
        python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extract('RivarUZU.db', sys.argv[2])",
               {source, dir.path()});
        source = dir.filePath(QStringLiteral("RivarUZU.db"));
        QVERIFY(!BackupRestore::looksLikeArchive(source));
    }
    const BackupRestore::Result r = BackupRestore::restore(source);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(!r.dataRestored);
    QVERIFY(tidy(home));
    QVERIFY(home.openDatabase());
    QCOMPARE(customers(), kBackedUpCustomers);
    // Only the database changed; the data tree is still the current one.
    QCOMPARE(dataTree(home.path()), currentFiles());
}

void tst_BackupRestore::refusedArchiveChangesNothing_data()
{
    // Each row names one kind of bad input built below and the exact message the restore must give
    // for it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("该压缩文件无效！");
    QTest::newRow("no database") << "no database" << QStringLiteral("该压缩文件不存在RivarUzu.mdb文件！");
    QTest::newRow("dot-dot entry") << "dot-dot" << invalid;
    QTest::newRow("dot-dot inside Data") << "data dot-dot" << invalid;
    QTest::newRow("absolute entry") << "absolute" << invalid;
    QTest::newRow("backslash dot-dot") << "backslash" << invalid;
    QTest::newRow("link entry") << "link" << invalid;
    QTest::newRow("RAR signature") << "rar" << invalid;
    QTest::newRow("truncated zip") << "truncated" << invalid;
    QTest::newRow("checksum differs") << "tampered" << QStringLiteral("备份文件已损坏，校验不符：Data/附件.txt");
    QTest::newRow("not a database") << "junk" << QStringLiteral("该数据库无效！");
    QTest::newRow("damaged database") << "damaged" << QStringLiteral("该数据库无效！");
    QTest::newRow("newer schema") << "newer" << QStringLiteral("数据库版本 4.0 比本程序新，请使用新版本的程序打开它。");
}

void tst_BackupRestore::refusedArchiveChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestHome home;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    prepare(home, good);
    QVERIFY(home.openDatabase());
    const QString db = home.file(QStringLiteral("RivarUZU.db"));
    const QString outside = dir.filePath(QStringLiteral("escaped.txt"));
    const QString goodDb = dir.filePath(QStringLiteral("RivarUZU.db"));
    // The good archive's database is extracted once, so the bad archives can reuse its real
    // contents.
    python("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extract('RivarUZU.db', sys.argv[2])", {good, dir.path()});
    const QByteArray dbEntry = contents(goodDb);

    QString file = dir.filePath(QStringLiteral("bad.zip"));
    const ZipEntry database{QStringLiteral("RivarUZU.db"), dbEntry};
    if (kind == QLatin1String("no database")) {
        QVERIFY(writeZip(file, {{QStringLiteral("Data/a.txt"), "a"}}));
    } else if (kind == QLatin1String("dot-dot")) {
        QVERIFY(writeZip(file, {database, {QStringLiteral("../../escaped.txt"), "x"}}));
    } else if (kind == QLatin1String("data dot-dot")) {
        QVERIFY(writeZip(file, {database, {QStringLiteral("Data/../../../escaped.txt"), "x"}}));
    } else if (kind == QLatin1String("absolute")) {
        QVERIFY(writeZip(file, {database, {outside, "x"}}));
    } else if (kind == QLatin1String("backslash")) {
        QVERIFY(writeZip(file, {database, {QStringLiteral("Data\\..\\..\\escaped.txt"), "x"}}));
    } else if (kind == QLatin1String("link")) {
        // The third field marks Data/link as a link to the temporary folder, and the next entry
        // tries to write through it.
        QVERIFY(writeZip(file, {database,
                                {QStringLiteral("Data/link"), dir.path().toUtf8(), true},
                                {QStringLiteral("Data/link/escaped.txt"), "x"}}));
    } else if (kind == QLatin1String("rar")) {
        // The database bytes follow a RAR signature, so the file must be refused by what it starts
        // with.
        writeFile(file, QByteArray("Rar!\x1a\x07\x00", 7) + dbEntry);
    } else if (kind == QLatin1String("truncated")) {
        // The first half of a good archive.
        writeFile(file, contents(good).left(int(QFileInfo(good).size() / 2)));
    } else if (kind == QLatin1String("tampered")) {
        // Python rewrites the archive with one file changed and the manifest kept.
        python(R"(
import sys, zipfile
src, dst = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2], 'w')
for i in src.infolist():
    dst.writestr(i, b'changed' if i.filename == 'Data/附件.txt' else src.read(i))
dst.close()
)",
               {good, file});
    } else if (kind == QLatin1String("junk")) {
        file = dir.filePath(QStringLiteral("junk.db"));
        writeFile(file, "this is not a database at all");
    } else if (kind == QLatin1String("damaged")) {
        QByteArray damaged = dbEntry;
        // Every seventh byte from offset 4096 on is overwritten, leaving the first 4096 bytes as
        // they were.
        for (qsizetype i = 4096; i < damaged.size(); i += 7)
            damaged[i] = char(0xA5);
        QVERIFY(writeZip(file, {{QStringLiteral("RivarUZU.db"), damaged}}));
    } else if (kind == QLatin1String("newer")) {
        // An archive whose database says it is version 4.0.
        QVERIFY(writeZip(file,
                         {{QStringLiteral("RivarUZU.db"), contents(databaseAtVersion(home, QStringLiteral("4.0")))}}));
    }
    Db::closeConnection();
    const QByteArray before = contents(db);

    const BackupRestore::Result r = BackupRestore::restore(file);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    // Even a refused restore leaves a safety copy, since it is made before the input is looked at.
    QVERIFY(QFileInfo::exists(r.safetyCopy)); // made before anything was looked at
    // No entry escaped the home, whether to the temporary folder or to the home's own top level.
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("escaped.txt"))));
    QVERIFY(tidy(home));
    // The live database file is byte-for-byte as it was before the attempt.
    QCOMPARE(contents(db), before);
    QCOMPARE(stateOf(home), State::Current);
}

void tst_BackupRestore::databaseInUseIsNotReplaced()
{
    TestHome home;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("备份.zip"));
    prepare(home, zip);
    // Another program still has the database open (and its log holds a change).
    const QString other = QStringLiteral("other-program");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(home.file(QStringLiteral("RivarUZU.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // WAL mode with an uncommitted-to-file change keeps the other connection's data in its log
        // until it closes.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO S_CustomInfo(CustomName) VALUES('王五')")));
    }
    const BackupRestore::Result r = BackupRestore::restore(zip);
    QVERIFY(!r.ok);
    // The refusal must say the database is in use.
    QVERIFY2(r.message.contains(QStringLiteral("正在被使用")), qPrintable(r.message));
    QVERIFY(tidy(home));
    QSqlDatabase::database(other).close();
    QSqlDatabase::removeDatabase(other);
    QVERIFY(home.openDatabase());
    // Once the other connection closes, its insert sits beside the current customer, so the
    // database was never replaced.
    QCOMPARE(customers(), (QStringList{QStringLiteral("李四"), QStringLiteral("王五")}));
}

void tst_BackupRestore::killedAtEveryStepLeavesAWorkingHome_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("restored");
    // Each stage is paired with the state the home must reach after a kill there: up to "journal"
    // the restore is undone, and from "swapped" on it is finished.
    const QList<QPair<const char *, bool>> stages{
        {"safety-copy", false}, {"unpacked", false}, {"checked", false},   {"released", false},
        {"journal", false},     {"swapped", true},   {"Data:aside", true}, {"Data:in", true},
        {"Record:aside", true}, {"Record:in", true}, {"cleaned", true},    {"done", true},
    };
    for (const auto &[stage, restored] : stages)
        QTest::newRow(stage) << QString::fromLatin1(stage) << restored;
}

void tst_BackupRestore::killedAtEveryStepLeavesAWorkingHome()
{
    QFETCH(QString, stage);
    QFETCH(bool, restored);
    TestHome home;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("备份.zip"));
    prepare(home, zip);

    QProcess child;
    // Restarts this executable as the restore child for the home, archive and stage; main hands
    // those arguments to restoreChild.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--restore-child"), home.path(), zip, stage});
    QVERIFY(child.waitForFinished(120000));
    // A crash exit shows the child died at the stage rather than returning.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed at that stage
    QCOMPARE(stateOf(home), restored ? State::BackedUp : State::Current);
    QVERIFY(tidy(home));
}

void tst_BackupRestore::damagedJournalMovesNothing()
{
    TestHome home;
    setCustomers(kCurrentCustomers);
    setDataTree(home.path(), currentFiles());
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("RivarUZU.db")), "not ours");
    Db::closeConnection();
    // A journal that names a folder outside the home is not followed.
    writeFile(home.file(RestoreJournal::fileName()),
              "staging=" + QDir(home.path()).relativeFilePath(elsewhere.path()).toUtf8() + "\nfolders=Data\n");
    // Opening the home ignores the journal: nothing is moved, the home stays current, and the file
    // outside is untouched.
    QCOMPARE(stateOf(home), State::Current);
    QVERIFY(tidy(home));
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("RivarUZU.db"))));
    // The user is told that the restore record is damaged.
    QVERIFY(home.prompt().texts().join(QString()).contains(QStringLiteral("恢复记录已损坏")));
}

void tst_BackupRestore::commandLine()
{
    TestHome home;
    setCustomers(kBackedUpCustomers);
    setDataTree(home.path(), backedUpFiles());
    Db::closeConnection();
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("cli.zip"));
    // Makes the backup through the command line rather than the API.
    CliResult backup = runCliIn(home.path(), {QStringLiteral("backup"), QStringLiteral("--to"), zip});
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    QVERIFY(readZip(zip).sound);
    QVERIFY(home.openDatabase());
    setCustomers(kCurrentCustomers);
    setDataTree(home.path(), currentFiles());
    Db::closeConnection();

    // Bad input: a message, exit 1, nothing changed (not even a safety copy).
    const QList<QStringList> refused{
        {QStringLiteral("restore"), zip},
        {QStringLiteral("restore"), dir.filePath(QStringLiteral("missing.zip")), QStringLiteral("--yes")},
        {QStringLiteral("restore")},
        {QStringLiteral("backup"), QStringLiteral("--to")},
        {QStringLiteral("backup"), QStringLiteral("--bogus")},
    };
    for (const QStringList &args : refused) {
        const CliResult r = runCliIn(home.path(), args);
        QVERIFY2(r.exitCode == 1, qPrintable(args.join(QLatin1Char(' '))));
        QVERIFY(!r.err.trimmed().isEmpty());
    }
    // A restore without --yes names the option it needs.
    QVERIFY(runCliIn(home.path(), {QStringLiteral("restore"), zip}).err.contains(QStringLiteral("--yes")));
    // No BackLast folder means none of the refused runs made a safety copy.
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("BackLast"))));
    QCOMPARE(stateOf(home), State::Current);
    Db::closeConnection();

    // With --yes the restore runs, exits 0 and prints the success message.
    const CliResult r = runCliIn(home.path(), {QStringLiteral("restore"), zip, QStringLiteral("--yes")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), kDone);
    QCOMPARE(stateOf(home), State::BackedUp);
}

int main(int argc, char *argv[])
{
    // Exactly four arguments after the program name, starting with --restore-child, mark a child
    // run; anything else runs the tests.
    if (argc == 5 && qstrcmp(argv[1], "--restore-child") == 0) {
        QCoreApplication app(argc, argv);
        return restoreChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    tst_BackupRestore test;
    // Sets the source path that QFINDTESTDATA uses, as QTest's own main macros do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BackupRestore.moc"
