/*
 * Checks the data layer against the database of a TestHome: how text is bound and matched, how
 * Transaction guards commit and roll back when nested, one connection per thread, fallback when
 * switching databases, changing a column type, and reading rights. Each test builds its own
 * TestHome, so no rows carry over from one test to another. Failures surface as DbError
 * exceptions, and the transaction test counts on a guard being destroyed without a commit to undo
 * its work.
 */
#include "TestHome.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest>

class TestDataLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTripAsBound()
    {
        TestHome home;
        // Quotes, a string shaped like an injection, LIKE wildcards with a backslash, CRLF between
        // CJK text, and 10000 CJK characters must all come back equal, which holds only when
        // values are bound rather than spliced into the SQL.
        const QStringList names = {QStringLiteral("O'Brien"), QStringLiteral("x' or 'a'='a"), QStringLiteral("50%_\\"),
                                   QStringLiteral("张三\r\n李四"), QString(10000, QChar(0x4E2D))};
        for (const QString &n : names)
            Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"), {n});
        // The table and column names are given in lower case, which SQLite accepts.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT customname FROM s_custominfo ORDER BY CustomId"));
        for (const QString &n : names) {
            QVERIFY(q.next());
            // Columns are found by name whatever the case.
            QCOMPARE(q.value(QStringLiteral("CUSTOMNAME")).toString(), n);
        }
    }

    void likeTakesWildcardsLiterally()
    {
        TestHome home;
        for (const char *n : {"50%", "500", "5_0", "550"})
            Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"),
                     {QString::fromUtf8(n)});
        // likeContains escapes the text and wraps it for a contains-match, and likeEscape appends
        // the matching ESCAPE clause. "5_" then matches only 5_0, and "50" matches 50%, 500 and
        // 550 but not 5_0.
        auto matches = [](const QString &text) {
            return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomName LIKE ?") +
                                  QLatin1String(Sql::likeEscape()),
                              {Sql::likeContains(text)});
        };
        QCOMPARE(matches(QStringLiteral("50%")), 1);
        QCOMPARE(matches(QStringLiteral("5_")), 1);
        QCOMPARE(matches(QStringLiteral("50")), 3); // 50%, 500, 550
    }

    void transactionRollsBackUnlessCommitted()
    {
        TestHome home;
        const QString insert = QStringLiteral("INSERT INTO S_CustomType (CustomType) VALUES (?)");
        const QString count = QStringLiteral("SELECT COUNT(*) FROM S_CustomType");
        const qint64 before = Sql::count(count);
        {
            // The guard is destroyed without commit, so row "a" is rolled back.
            Transaction tx;
            Sql::run(insert, {QStringLiteral("a")});
        }
        QCOMPARE(Sql::count(count), before);
        // The bad statement throws before commit, and unwinding destroys the guard, which rolls
        // back "b"; the error text names the table.
        try {
            Transaction tx;
            Sql::run(insert, {QStringLiteral("b")});
            Sql::run(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
            tx.commit();
            QFAIL("the bad statement must throw");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains(QLatin1String("no_such_table")));
        }
        QCOMPARE(Sql::count(count), before);

        // An inner guard that gave up spoils the outer one.
        {
            // The inner guard ends without committing, so the outer commit throws, and neither "c"
            // nor "d" remains.
            Transaction outer;
            Sql::run(insert, {QStringLiteral("c")});
            {
                Transaction inner;
                Sql::run(insert, {QStringLiteral("d")});
            }
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        }
        QCOMPARE(Sql::count(count), before);

        {
            // When the inner guard commits first and then the outer one commits, both rows remain:
            // before + 2.
            Transaction outer;
            Sql::run(insert, {QStringLiteral("e")});
            Transaction inner;
            Sql::run(insert, {QStringLiteral("f")});
            inner.commit();
            outer.commit();
        }
        QCOMPARE(Sql::count(count), before + 2);
    }

    void everyThreadHasItsOwnConnection()
    {
        TestHome home;
        QString workerConnection;
        // The worker opens its own connection, writes through it and closes it before the thread
        // ends; the row is then visible from the main thread's connection.
        QThread *worker = QThread::create([&] {
            workerConnection = Db::connection().connectionName();
            Sql::run(QStringLiteral("INSERT INTO S_CustomType (CustomType) VALUES ('from worker')"));
            Db::closeConnection();
        });
        worker->start();
        // The wait is bounded at 10 seconds so that a hung worker fails the test instead of
        // blocking it.
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(!workerConnection.isEmpty());
        QVERIFY(workerConnection != Db::connection().connectionName());
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomType WHERE CustomType = 'from worker'")), 1);
    }

    void tryDatabaseKeepsAWorkingConnection()
    {
        TestHome home;
        DataModule &dm = DataModule::instance();
        const QString current = dm.databasePath();
        bool connected = false;
        // With both paths missing the switch fails, but connected is true because the file in use
        // stays open; its DBVersion of 3.9 confirms that.
        QVERIFY(!dm.tryDatabase(home.file(QStringLiteral("missing.db")), home.file(QStringLiteral("missing-too.db")),
                                &connected));
        QVERIFY(connected); // fell back to the file in use
        QCOMPARE(Db::databaseFile(), current);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT DBVersion FROM s_DBInfo")).toString(), QStringLiteral("3.9"));

        // Switching to the file already in use succeeds.
        QVERIFY(dm.tryDatabase(current, current, &connected));
        QVERIFY(connected);

        // An empty file is no database, and checking it must not make it one.
        const QString empty = home.file(QStringLiteral("empty.db"));
        // A zero-byte file is created; probe names it empty, the switch refuses it, and its size
        // stays 0.
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(Db::probe(empty).startsWith(QStringLiteral("数据库文件是空的")));
        QVERIFY(!dm.tryDatabase(empty, empty, &connected));
        QVERIFY(connected);
        QCOMPARE(Db::databaseFile(), current);
        QCOMPARE(QFileInfo(empty).size(), qint64(0));
    }

    void columnTypeChangeKeepsRowsDefaultsAndIndexes()
    {
        TestHome home;
        QSqlDatabase db = Db::connection();
        const Dialect &d = Db::dialect(db);
        ColumnDef stamp{QStringLiteral("Stamp"), ColType::DateTime};
        // defaultNow gives Stamp a current-time default, and the later row checks that this
        // default survives the rebuild.
        stamp.defaultNow = true;
        Sql::run(d.createTableSql(
            {QStringLiteral("T_Probe"),
             {{QStringLiteral("Id"), ColType::Counter}, {QStringLiteral("Qty"), ColType::Integer}, stamp}}));
        Sql::run(QStringLiteral("CREATE INDEX IX_Probe_Qty ON T_Probe (Qty)"));
        Sql::run(QStringLiteral("INSERT INTO T_Probe (Qty) VALUES (3)"));
        {
            Transaction tx;
            // The names are passed in cases that differ from the declaration, so the column is
            // found regardless of case.
            d.changeColumnType(db, QStringLiteral("t_probe"), QStringLiteral("QTY"),
                               {QStringLiteral("Qty"), ColType::Real});
            tx.commit();
        }
        QCOMPARE(d.declaredType(db, QStringLiteral("T_Probe"), QStringLiteral("Qty")), QStringLiteral("REAL"));
        Sql::run(QStringLiteral("INSERT INTO T_Probe (Qty) VALUES (1.5)"));
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT Id, Qty, Stamp FROM T_Probe ORDER BY Id"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toDouble(), 3.0);
        QVERIFY(q.next());
        // Id 2 on the new row shows that the counter column still counts on after the change.
        QCOMPARE(q.value(0).toInt(), 2); // the auto number goes on
        QCOMPARE(q.value(1).toDouble(), 1.5);
        QVERIFY(!q.value(2).toString().isEmpty()); // the stamp default survived
        // The index still exists under its name in sqlite_master.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_Probe_Qty'")), 1);
    }

    void rightsAreReadFromTheUserRow()
    {
        TestHome home;
        DataModule &dm = DataModule::instance();
        const int id = Sql::scalar(QStringLiteral("SELECT User_Id FROM S_User")).toInt();
        // L5 = -1 is read as forbidden and L12 = 0 as allowed. Codes are matched regardless of
        // case, and codes not in the row are never forbidden.
        Sql::run(QStringLiteral("UPDATE S_User SET L5 = -1, L12 = 0 WHERE User_Id = ?"), {id});
        dm.loadRights(id);
        QVERIFY(dm.isForbidden(QStringLiteral("L5")));
        QVERIFY(dm.isForbidden(QStringLiteral("l5")));
        QVERIFY(!dm.isForbidden(QStringLiteral("L12")));
        QVERIFY(!dm.isForbidden(QStringLiteral("L19"))); // unknown codes are never forbidden
        QVERIFY(!dm.isForbidden(QStringLiteral("whatever")));
    }
};

QTEST_GUILESS_MAIN(TestDataLayer)
#include "tst_DataLayer.moc"
