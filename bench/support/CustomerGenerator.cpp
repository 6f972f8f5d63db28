/*
 * Fills a program home with a generated customer database for the benchmarks. generate opens the
 * home, drops the customer-table indexes and the substring and short-text index tables with their
 * triggers, inserts categories and customers in one transaction, then rebuilds those indexes and
 * runs ANALYZE. Every field is derived from the customer number, partly through a multiplicative
 * hash, so every run yields the same data. generateOnce builds the database once per process in a
 * temporary folder held by a static.
 */
#include "CustomerGenerator.h"

#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace CustomerGenerator {

void generate(const QString &home, int customers, int categories)
{
    AppHome::setHome(home);
    DataModule::instance().open(home);
    QSqlDatabase db = Db::connection();
    // Building the customer indexes once after the rows is far cheaper than keeping them up per row.
    QList<IndexDef> customerIndexes;
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table.compare(QLatin1String("S_CustomInfo"), Qt::CaseInsensitive) == 0)
            customerIndexes << ix;
    // In SQLite a negative cache_size is in KiB, so this gives 262,144 KiB (256 MiB) of page cache
    // for the bulk load.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // Only the indexes SchemaDefs lists for S_CustomInfo are dropped, and the same list recreates
    // them after the rows.
    for (const IndexDef &ix : customerIndexes)
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    // Likewise the substring index: filled by one statement afterwards instead of by its triggers per row.
    for (const SubstringIndexDef &ix : SchemaDefs::substringIndexes()) {
        QSqlQuery triggers(db);
        // Triggers are found by prefix, the index name followed by %, so every trigger whose name
        // starts with it is dropped.
        triggers.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?"));
        triggers.addBindValue(ix.name + QStringLiteral("%"));
        triggers.exec();
        QStringList names;
        while (triggers.next())
            names << triggers.value(0).toString();
        // The names are collected first and dropped afterwards, so sqlite_master does not change
        // while it is being read.
        for (const QString &n : names)
            QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER ") + n);
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + ix.name);
    }
    // And the short-text index, whose triggers are named after its table.
    for (const GramIndexDef &ix : SchemaDefs::gramIndexes()) {
        for (const char *suffix : {"_ai", "_ad", "_au"})
            QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + ix.name + QLatin1String(suffix));
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + ix.name);
    }
    Transaction tx(db);
    QSqlQuery cat(db);
    cat.prepare(QStringLiteral("INSERT INTO S_ClassType(ClassId, nodeName, prentId) VALUES(?, ?, ?)"));
    // With 100 categories, tops is 10: categories 1–10 are top-level, 11 hangs under (11−1) mod 10
    // + 1 = 1, and 25 hangs under 5. Fewer than 10 categories still give one top.
    const int tops = qMax(1, categories / 10);
    for (int c = 1; c <= categories; ++c) {
        cat.addBindValue(c);
        cat.addBindValue(QStringLiteral("目录%1").arg(c));
        // The first tenth are top-level; the rest hang under them.
        cat.addBindValue(c <= tops ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant((c - 1) % tops + 1));
        cat.exec();
    }
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, CustomSex, mobileNo, MobileType, "
                             "ContactTel, CustomCompany, CustomCity, CustomProvince, userDefField3, postCode, curDate, "
                             "AlarmDate, RemainMoney, NowPoint, customType, CustomWork) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate base(2020, 1, 1);
    for (int i = 1; i <= customers; ++i) {
        // Unsigned multiplication wraps modulo 2^32 and spreads consecutive i over 32 bits, so the
        // fields drawn from h vary from row to row yet repeat exactly in every run.
        const quint32 h = quint32(i) * 2654435761u;
        q.addBindValue(i);
        // nodeId is h mod categories + 1, so it always lies in 1..categories.
        q.addBindValue(int(h % quint32(categories)) + 1);
        // The surname and the two given characters come from h, h>>8 and h>>16, each taken mod 20.
        q.addBindValue(QString(surnames.at(h % 20)) + given.at((h >> 8) % 20) + given.at((h >> 16) % 20));
        q.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        // Every thousandth number is shared with the customer before it.
        q.addBindValue(QStringLiteral("139%1").arg(i % 1000 == 0 ? i - 1 : i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("移动"));
        q.addBindValue(QStringLiteral("0512-%1").arg(h % 10000000, 7, 10, QLatin1Char('0')));
        // Fifty customers share a company number: customers 1–49 get 0, and 50–99 get 1.
        q.addBindValue(QStringLiteral("公司%1").arg(i / 50));
        q.addBindValue(QStringLiteral("苏州"));
        q.addBindValue(QStringLiteral("江苏"));
        q.addBindValue(QStringLiteral("0512"));
        q.addBindValue(QStringLiteral("215000"));
        q.addBindValue(base.addDays(i % 2000).toString(Qt::ISODate));
        q.addBindValue(base.addDays((h >> 4) % 2200).toString(Qt::ISODate));
        // RemainMoney runs from 0.00 to 999.99, and NowPoint from 0 to 4999.
        q.addBindValue(double(h % 100000) / 100.0);
        q.addBindValue(double(h % 5000));
        q.addBindValue(QStringLiteral("普通客户"));
        q.addBindValue(QStringLiteral("管理员"));
        q.exec();
    }
    // Indexes are rebuilt once, after all rows are in.
    for (const IndexDef &ix : customerIndexes)
        QSqlQuery(db).exec(Db::dialect(db).createIndexSql(ix));
    QElapsedTimer built;
    built.start();
    for (const SubstringIndexDef &ix : SchemaDefs::substringIndexes())
        Db::dialect(db).ensureSubstringIndex(db, ix);
    if (!SchemaDefs::substringIndexes().isEmpty())
        std::fprintf(stderr, "built the substring index in %lld ms\n", built.elapsed());
    built.restart();
    for (const GramIndexDef &ix : SchemaDefs::gramIndexes())
        Db::dialect(db).ensureGramIndex(db, ix);
    if (!SchemaDefs::gramIndexes().isEmpty())
        std::fprintf(stderr, "built the short-text index in %lld ms\n", built.elapsed());
    // The index builds happen before the commit, so they belong to the same transaction as the
    // rows.
    tx.commit();
    // ANALYZE runs after the commit so that statistics cover the final tables and indexes.
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

void generateOnce(int customers, int categories)
{
    // Removed when the process ends: the database of a large run takes gigabytes of the temporary folder.
    static std::unique_ptr<QTemporaryDir> dir;
    // Once a database exists, later calls return at once, whatever their arguments.
    if (dir)
        return;
    dir = std::make_unique<QTemporaryDir>();
    QElapsedTimer t;
    t.start();
    generate(dir->path(), customers, categories);
    std::fprintf(stderr, "generated %d customers in %lld ms\n", customers, t.elapsed());
}

} // namespace CustomerGenerator
