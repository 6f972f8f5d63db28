/*
 * Checks the database schema upgrade through TestHome, which holds a scratch home folder, a prompt
 * recorder and openDatabase(). Most cases use makeDatabaseAt to build a file at an older schema
 * version, write rows into it, reopen it through TestHome, and then check the version, the new
 * columns and tables, and the values the steps fill. makeDatabaseAt runs SchemaUpgrade with a
 * checkpoint that throws at the step after the target. Checkpoints that throw DbError at a named
 * stage make a step fail, so a case can show what a failed step leaves behind and that the next
 * open finishes the work. All queries go through Sql and Db on the one current connection.
 */
#include "TestHome.h"

#include "common/PasswordHash.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/SchemaUpgrade.h"
#include "data/Sql.h"

#include <QFile>
#include <QtTest>

namespace {

// Reads the schema version as text, such as "3.8"; the cases compare it as a string, not as a
// number.
QString version()
{
    return Sql::scalar(QStringLiteral("SELECT DBVersion FROM s_DBInfo")).toString();
}

// Both helpers ask the dialect of the current connection, so they check whichever file that
// connection has open at the moment.
bool hasColumn(const QString &table, const QString &column)
{
    QSqlDatabase db = Db::connection();
    return Db::dialect(db).columnExists(db, table, column);
}

bool hasTable(const QString &table)
{
    QSqlDatabase db = Db::connection();
    return Db::dialect(db).tableExists(db, table);
}

// Builds a database at the given version in the home: the base schema, then the chain up to that version
// (the next step is made to fail).
void makeDatabaseAt(TestHome &home, const QString &target)
{
    // The file is named in the home before a connection is taken, so the base schema lands in the
    // home's database file.
    Db::setDatabaseFile(home.file(DataModule::databaseFileName()));
    QSqlDatabase db = Db::connection();
    SchemaUpgrade base(db, home.path());
    // A 3.0 target stops at the base schema, with no upgrade step run.
    base.createBase();
    if (target == QLatin1String("3.0"))
        return;
    SchemaUpgrade upgrade(db, home.path());
    // The chain stops at the step one past the target. For "3.5", stopAt is 3.6, so the checkpoint
    // throws at the first "3.6:..." stage and the steps up to 3.5 stay done. For "3.9", stopAt is
    // 4.0, which the v < 4 test never lets through, so the whole chain runs.
    const double stopAt = target.toDouble() + 0.1;
    upgrade.setCheckpoint([stopAt](const QString &stage) {
        const double v = stage.section(QLatin1Char(':'), 0, 0).toDouble();
        // Only the version before the colon counts, and qAbs allows for the rounding of doubles.
        // Stages with no number, such as "passwords", parse to 0 and never stop the run.
        if (v > 3.05 && v < 4 && qAbs(v - stopAt) < 0.01)
            throw DbError(QStringLiteral("stopped for the test"));
    });
    upgrade.run();
    // The stopped step leaves an error in the prompt; clearing it lets each case check only what
    // its own open shows.
    home.prompt().clear();
}

} // namespace

class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new home opens straight to 3.9 with no message. It has the base tables, the tables later
    // steps add, one user, nine S_MyField rows and hasComSetup() true. Reopening must not insert
    // the step seed rows again, so the counts stay at 9 and 1.
    void freshStartReachesCurrentVersion()
    {
        TestHome home;
        QCOMPARE(version(), QStringLiteral("3.9"));
        QVERIFY(home.prompt().boxes().isEmpty());
        for (const TableDef &t : SchemaDefs::baseTables())
            QVERIFY2(hasTable(t.name), qPrintable(t.name));
        for (const char *t : {"S_GoodsLib", "S_SaleMaster", "S_MoneyLog", "S_RECIEVELIST", "Events", "S_MyField"})
            QVERIFY2(hasTable(QLatin1String(t)), t);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_User")), 1);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_MyField")), 9);
        QVERIFY(DataModule::instance().hasComSetup());

        // A second start changes nothing: the seed rows of the steps are not written again.
        QVERIFY(home.openDatabase());
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_MyField")), 9);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Resources")), 1);
        QVERIFY(home.prompt().boxes().isEmpty());
    }

    // The substring index of the customers and the staging owner columns exist from the first open; a 3.9
    // file made before them gets them, filled, at its next open, and the index then follows every write.
    void openSchemaOnFreshAndOlderFiles()
    {
        TestHome home;
        const SubstringIndexDef &ix = SchemaDefs::customerSearchIndex();
        // Counts triggers whose names start with the index name; 3 means the _ai, _ad and _au
        // triggers dropped below.
        const auto triggers = [&] {
            return Sql::count(
                QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?"),
                {ix.name + QStringLiteral("%")});
        };
        // The double quotes make the text one phrase for MATCH, so each search looks for that run
        // of characters, e.g. "38123" inside the mobile number 13812345678.
        const auto matches = [&](const QString &text) {
            return Sql::count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?").arg(ix.name),
                              {QStringLiteral("\"") + text + QStringLiteral("\"")});
        };
        QVERIFY(hasTable(ix.name));
        QCOMPARE(triggers(), 3);
        for (const OpenColumnDef &oc : SchemaDefs::openColumns())
            QVERIFY2(hasColumn(oc.table, oc.column.name), qPrintable(oc.table));

        // An older file: customers written while neither the index nor the owner columns existed.
        for (const QString &sql :
             {QStringLiteral("DROP INDEX IX_TempReadySms_StageOwner"),
              QStringLiteral("DROP INDEX IX_GroupEmailTemp_StageOwner"),
              QStringLiteral("ALTER TABLE Temp_Ready_sms DROP COLUMN StageOwner"),
              QStringLiteral("ALTER TABLE S_GroupEmailTemp DROP COLUMN StageOwner"),
              QStringLiteral("DROP TRIGGER %1_ai").arg(ix.name), QStringLiteral("DROP TRIGGER %1_ad").arg(ix.name),
              QStringLiteral("DROP TRIGGER %1_au").arg(ix.name), QStringLiteral("DROP TABLE %1").arg(ix.name)})
            Sql::run(sql);
        // With the triggers and the index table dropped, these two customers are rows the index
        // has never seen, and the reopen must add them. The StageOwner indexes were dropped before
        // their columns because SQLite refuses to drop an indexed column.
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo, MyField9) VALUES (?, ?, ?)"),
                 {QStringLiteral("张三"), QStringLiteral("13812345678"), QStringLiteral("老会员")});
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, ContactTel) VALUES (?, ?)"),
                 {QStringLiteral("李四"), QStringLiteral("0512-66667777")});
        QVERIFY(!hasColumn(QStringLiteral("Temp_Ready_sms"), QStringLiteral("StageOwner")));

        // The reopen restores the owner columns, the index table and its triggers, and fills the
        // index from existing rows: mobileNo, ContactTel and MyField9 each become searchable.
        QVERIFY(home.openDatabase());
        QVERIFY(home.prompt().boxes().isEmpty());
        QCOMPARE(triggers(), 3);
        for (const OpenColumnDef &oc : SchemaDefs::openColumns())
            QVERIFY2(hasColumn(oc.table, oc.column.name), qPrintable(oc.table));
        QCOMPARE(matches(QStringLiteral("38123")), 1);
        QCOMPARE(matches(QStringLiteral("66667")), 1);
        QCOMPARE(matches(QStringLiteral("老会员")), 1);

        // A second open keeps what is there; the triggers carry later writes.
        QVERIFY(home.openDatabase());
        // The update trigger replaces the old text: 38123 is no longer found, and 90000, from
        // 13900001111, is.
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ? WHERE CustomName = ?"),
                 {QStringLiteral("13900001111"), QStringLiteral("张三")});
        QCOMPARE(matches(QStringLiteral("38123")), 0);
        QCOMPARE(matches(QStringLiteral("90000")), 1);
        // After the delete trigger removes this row, only the first customer remains in the index
        // table.
        Sql::run(QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomName = ?"), {QStringLiteral("李四")});
        QCOMPARE(matches(QStringLiteral("66667")), 0);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ix.name)), 1);
    }

    // A file found under the template name is moved to the database name and upgraded, leaving no
    // template file behind.
    void templateIsRenamedAndUpgraded()
    {
        TestHome home(TestHome::Database::None);
        makeDatabaseAt(home, QStringLiteral("3.0"));
        // The connection is closed before the rename so that the next open makes a new one on the
        // renamed file.
        Db::closeConnection();
        QVERIFY(QFile::rename(home.file(DataModule::databaseFileName()), home.file(DataModule::templateFileName())));
        QVERIFY(home.openDatabase());
        QVERIFY(!QFile::exists(home.file(DataModule::templateFileName())));
        QCOMPARE(version(), QStringLiteral("3.9"));
    }

    // From 3.0 the steps add exactly L1 to L30 to S_User, set UserDefField3 to "yes" and declare
    // the stock quantity as REAL.
    void version30GetsThirtyRightColumns()
    {
        TestHome home(TestHome::Database::None);
        makeDatabaseAt(home, QStringLiteral("3.0"));
        QVERIFY(!hasColumn(QStringLiteral("S_User"), QStringLiteral("L1")));
        QVERIFY(home.openDatabase());
        QCOMPARE(version(), QStringLiteral("3.9"));
        for (int n = 1; n <= 30; ++n)
            QVERIFY(hasColumn(QStringLiteral("S_User"), QStringLiteral("L%1").arg(n)));
        QVERIFY(!hasColumn(QStringLiteral("S_User"), QStringLiteral("L31")));
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserDefField3 FROM s_DBInfo")).toString(), QStringLiteral("yes"));
        // The quantity columns hold fractions now.
        QVERIFY(Db::dialect()
                    .declaredType(Db::connection(), QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsStock"))
                    .contains(QLatin1String("REAL")));
    }

    // Each row lists the DisCountMoney values written at 3.0 and whether the upgrade may make the
    // column INTEGER. One value with a percent sign or a fraction keeps it text. Blanks, NULLs and
    // padded whole numbers allow the change, and so does an empty table.
    void discountColumn_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("percent sign keeps text") << QVariantList{QStringLiteral("10"), QStringLiteral("10%")} << false;
        QTest::newRow("numbers, blanks and nulls convert")
            << QVariantList{QStringLiteral("10"), QString(""), Sql::nullText(), QStringLiteral(" 5 ")} << true;
        QTest::newRow("a fraction would be cut") << QVariantList{QStringLiteral("10"), QStringLiteral("10.5")} << false;
        QTest::newRow("empty table converts") << QVariantList{} << true;
    }

    void discountColumn()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, numeric);
        TestHome home(TestHome::Database::None);
        makeDatabaseAt(home, QStringLiteral("3.0"));
        for (const QVariant &v : values)
            Sql::run(QStringLiteral("INSERT INTO S_CustomSale (DisCountMoney) VALUES (?)"), {v});

        QVERIFY(home.openDatabase());
        QCOMPARE(DataModule::instance().discountColumnNumeric(), numeric);
        // hasOldSales is true exactly when rows were written before the upgrade.
        QCOMPARE(DataModule::instance().hasOldSales(), !values.isEmpty());
        const QString type = Db::dialect().declaredType(Db::connection(), QStringLiteral("S_CustomSale"),
                                                        QStringLiteral("DisCountMoney"));
        QCOMPARE(type == QLatin1String("INTEGER"), numeric);
        // Nothing is lost either way.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT DisCountMoney FROM S_CustomSale ORDER BY rowid"));
        for (const QVariant &v : values) {
            QVERIFY(q.next());
            const QString stored = q.value(0).toString();
            // When converted, " 5 " reads back as "5", so the trimmed text is compared; kept as
            // text, each value comes back exactly as written.
            if (numeric)
                QCOMPARE(stored, v.toString().trimmed());
            else
                QCOMPARE(stored, v.toString());
        }
    }

    // Starting at 3.8, the checkpoint fails the 3.9 step at its fill stage. The version, the new
    // columns and the new table are all absent afterwards, so the step's schema changes are undone
    // together with it.
    void failureInLastStepLeavesPreviousVersion()
    {
        TestHome home(TestHome::Database::None);
        makeDatabaseAt(home, QStringLiteral("3.8"));
        QCOMPARE(version(), QStringLiteral("3.8"));
        Sql::run(QStringLiteral("INSERT INTO S_GoodsLib (GoodsName, GoodsTypeId) VALUES (?, 1)"),
                 {QStringLiteral("中华牙膏")});

        SchemaUpgrade failing(Db::connection(), home.path());
        failing.setCheckpoint([](const QString &stage) {
            if (stage == QLatin1String("3.9:fill"))
                throw DbError(QStringLiteral("disk full"));
        });
        failing.run();
        QCOMPARE(version(), QStringLiteral("3.8"));
        QVERIFY(!hasColumn(QStringLiteral("S_CustomInfo"), QStringLiteral("CUSTOMNATION")));
        QVERIFY(!hasColumn(QStringLiteral("S_GoodsLib"), QStringLiteral("GOODSPY")));
        QVERIFY(!hasTable(QStringLiteral("S_RECIEVELIST")));
        // The message names the failed version and carries the DbError text after a CRLF.
        QCOMPARE(home.prompt().lastText(), QStringLiteral("升级数据库出错3.9。\r\ndisk full"));

        // The next start tries again and succeeds.
        QVERIFY(home.openDatabase());
        QCOMPARE(version(), QStringLiteral("3.9"));
        // The goods row written at 3.8 gets its GOODSPY from the retried step.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT GOODSPY FROM S_GoodsLib")).toString(), QStringLiteral("ZHYG"));
    }

    void clearPasswordsAreHashedOnOpen_data()
    {
        // Covers a file that runs the early steps, one that starts mid-chain and one already
        // current; every one must end with hashed passwords.
        QTest::addColumn<QString>("from");
        QTest::newRow("3.0 file") << QStringLiteral("3.0");
        QTest::newRow("3.6 file") << QStringLiteral("3.6");
        QTest::newRow("current file") << QStringLiteral("3.9");
    }

    // Clear text left by an older version must not wait in the file for each user's next log-in.
    void clearPasswordsAreHashedOnOpen()
    {
        QFETCH(QString, from);
        TestHome home(TestHome::Database::None);
        makeDatabaseAt(home, from);
        // Written with PasswordHash::hash so the open can show that it leaves an existing hash
        // alone rather than hashing it again.
        const QString alreadyHashed = PasswordHash::hash(QStringLiteral("kept"));
        const QList<QPair<QString, QVariant>> users = {
            {QStringLiteral("clear"), QStringLiteral("secret")}, {QStringLiteral("spaces"), QStringLiteral(" 口令 1 ")},
            {QStringLiteral("hashed"), alreadyHashed},           {QStringLiteral("empty"), QStringLiteral("")},
            {QStringLiteral("null"), Sql::nullText()},
        };
        for (const auto &[name, pass] : users)
            Sql::run(QStringLiteral("INSERT INTO S_User (user_name, user_Pass) VALUES (?, ?)"), {name, pass});
        auto stored = [](const QString &name) {
            return Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE user_name = ?"), {name});
        };

        // A failed step leaves every password as it was; the next open hashes them.
        SchemaUpgrade failing(Db::connection(), home.path());
        // This run comes after makeDatabaseAt, and a throw at the passwords stage leaves "secret"
        // as clear text, with no partial hashing kept.
        failing.setCheckpoint([](const QString &stage) {
            if (stage == QLatin1String("passwords"))
                throw DbError(QStringLiteral("disk full"));
        });
        failing.run();
        QCOMPARE(stored(QStringLiteral("clear")).toString(), QStringLiteral("secret"));

        // The open hashes even a file already at 3.9, as the "current file" row shows; verify is
        // case-sensitive on the result.
        QVERIFY(home.openDatabase());
        QCOMPARE(version(), QStringLiteral("3.9"));
        const QString clear = stored(QStringLiteral("clear")).toString();
        QVERIFY2(PasswordHash::isHashed(clear), qPrintable(clear));
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), clear));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Secret"), clear));
        // The text is hashed as it was stored, so the same typed text matches as before.
        const QString spaces = stored(QStringLiteral("spaces")).toString();
        QVERIFY(PasswordHash::isHashed(spaces));
        QVERIFY(PasswordHash::verify(QStringLiteral(" 口令 1 "), spaces));
        QCOMPARE(stored(QStringLiteral("hashed")).toString(), alreadyHashed);
        // Empty text stays an empty string and NULL stays NULL, and neither is hashed. The count
        // of 2 is the inserted null user plus one NULL row already in the file.
        QCOMPARE(stored(QStringLiteral("empty")).toString(), QString());
        QVERIFY(!stored(QStringLiteral("empty")).isNull());
        QVERIFY(stored(QStringLiteral("null")).isNull());
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_User WHERE user_Pass IS NULL")), 2);
    }

    void costProfitAndReceivablesAreFilled()
    {
        TestHome home(TestHome::Database::None);
        // Starting at 3.5, the later steps compute profit, payouts and receivables from rows
        // written before them.
        makeDatabaseAt(home, QStringLiteral("3.5"));
        Sql::run(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsName, GoodsTypeId, LastPrice, BuyNowPrice) "
                                "VALUES (1, 'a', 1, 2.5, 0), (2, 'b', 1, 0, 0)"));
        Sql::run(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleMoney, SendDate) VALUES "
                                "('202301010001', 10.005, '2023-01-02'), ('202301010002', 7, NULL)"));
        Sql::run(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) VALUES "
                                "('202301010001', 1, 2, 10.005), ('202301010002', 2, 1, 7)"));
        Sql::run(QStringLiteral("INSERT INTO S_PayoutList (SaleNo, PayoutMoney) VALUES ('202301010001', 1.115), "
                                "('202301010001', NULL)"));
        QVERIFY(home.openDatabase());
        QCOMPARE(version(), QStringLiteral("3.9"));

        QSqlQuery q = Sql::exec(QStringLiteral("SELECT mrefDef1, mintDef1, mrefDef2, RECIEVEMONEY, NOTRECIEVEMONEY "
                                               "FROM S_SaleMaster ORDER BY SaleNo"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 5.01); // 10.005 - 2 * 2.5, rounded half away from zero
        QCOMPARE(q.value(1).toInt(), -1);
        // The payout 1.115 rounds to 1.12, and the NULL payout adds nothing.
        QCOMPARE(q.value(2).toDouble(), 1.12);
        // The sale with a SendDate counts as received: 10.005 rounds to 10.01, with 0 left owed.
        QCOMPARE(q.value(3).toDouble(), 10.01);
        QCOMPARE(q.value(4).toDouble(), 0.0);
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull()); // no cost known for its goods
        // The sale without a SendDate has nothing received and all 7 owed.
        QCOMPARE(q.value(3).toDouble(), 0.0);
        QCOMPARE(q.value(4).toDouble(), 7.0);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_RECIEVELIST WHERE SaleNo = '202301010001' "
                                           "AND RECIEVEMONEY = 10.01")),
                 1);
        // Only the received sale gets an S_RECIEVELIST row.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_RECIEVELIST")), 1);
    }

    // An unreadable userDefField1 is reset to 60 on open. With no ComSetup row, the open still
    // succeeds, shows the setup prompt exactly once and leaves hasComSetup() false.
    void comSetupRepairsAndWarnings()
    {
        TestHome home;
        Sql::run(QStringLiteral("UPDATE S_ComSetup SET userDefField1 = 'abc'"));
        QVERIFY(home.openDatabase());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT userDefField1 FROM S_ComSetup")).toString(), QStringLiteral("60"));

        Sql::run(QStringLiteral("DELETE FROM S_ComSetup"));
        // Cleared so the count below covers only the next open.
        home.prompt().clear();
        QVERIFY(home.openDatabase()); // the program still starts
        QCOMPARE(home.prompt().count(QStringLiteral("请进行通讯设置。")), 1);
        QVERIFY(!DataModule::instance().hasComSetup());
    }

    // 4096 bytes of 'x' are not a database file, so the open fails and the prompt starts with the
    // connection error text.
    void unreadableFileStopsTheStart()
    {
        TestHome home(TestHome::Database::None);
        QFile junk(home.file(DataModule::databaseFileName()));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY(!home.openDatabase());
        QVERIFY(home.prompt().lastText().startsWith(QStringLiteral("连接数据库出错。")));
    }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_SchemaUpgrade.moc"
