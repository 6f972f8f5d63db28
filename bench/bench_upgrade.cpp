// The upgrade from 3.5 to 3.9 of a shop with many sales: the cost, profit and receivable fills dominate.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/SchemaUpgrade.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "support/QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A 3.5 database with `bills` sales bills of five lines each, over 1,000 goods.
void buildDatabase(const QString &home, int bills)
{
    // The connection is pointed at the database file in this home before any connection is taken.
    Db::setDatabaseFile(home + QStringLiteral("/") + DataModule::databaseFileName());
    QSqlDatabase db = Db::connection();
    SchemaUpgrade(db, home).createBase();
    SchemaUpgrade to35(db, home);
    // The checkpoint throws when the first stage whose name starts with 3.6 is reached, so the
    // upgrade stops with the schema left at 3.5.
    to35.setCheckpoint([](const QString &stage) {
        if (stage.startsWith(QLatin1String("3.6")))
            throw DbError(QStringLiteral("stop at 3.5"));
    });
    to35.run();

    Transaction tx(db);
    QSqlQuery goods(db), master(db), slave(db);
    goods.prepare(
        QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsName, GoodsTypeId, LastPrice) VALUES (?, ?, 1, ?)"));
    for (int g = 1; g <= 1000; ++g) {
        goods.addBindValue(g);
        goods.addBindValue(QStringLiteral("商品%1号").arg(g));
        goods.addBindValue(1.0 + g % 50);
        goods.exec();
    }
    master.prepare(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleMoney, SendDate) VALUES (?, ?, ?)"));
    slave.prepare(QStringLiteral(
        "INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) VALUES (?, ?, ?, ?)"));
    for (int b = 0; b < bills; ++b) {
        // The sale number is 2023 followed by the bill index padded to eight digits, so bill 42
        // becomes 202300000042.
        const QString no = QStringLiteral("2023%1").arg(b, 8, 10, QLatin1Char('0'));
        master.addBindValue(no);
        // Amounts run from 100.005 to 196.005, each with a third decimal place.
        master.addBindValue(100.005 + b % 97);
        // Bills whose index is divisible by 3, starting with bill 0, get a NULL send date; the
        // others get a fixed date.
        master.addBindValue(b % 3 ? QVariant(QStringLiteral("2023-05-01")) : QVariant());
        master.exec();
        for (int l = 0; l < 5; ++l) {
            slave.addBindValue(no);
            // Line l of bill b sells good (5b + l) mod 1000 + 1. Bill 0 takes goods 1–5, and bill
            // 200 wraps round to goods 1–5 again.
            slave.addBindValue(1 + (b * 5 + l) % 1000);
            slave.addBindValue(1 + l);
            slave.addBindValue(20.0 + l);
            slave.exec();
        }
    }
    tx.commit();
}

void BM_Upgrade35to39(benchmark::State &state)
{
    const int bills = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a fresh folder and database, built with timing paused, so only the
        // upgrade is measured.
        QTemporaryDir dir;
        buildDatabase(dir.path(), bills);
        state.ResumeTiming();
        {
            SchemaUpgrade upgrade(Db::connection(), dir.path());
            upgrade.run();
            // Pausing inside the block keeps the version check and the destruction of the upgrade
            // object out of the timing.
            state.PauseTiming();
            if (upgrade.version() != QLatin1String("3.9"))
                state.SkipWithError("upgrade did not reach 3.9");
        }
        // The connection is closed before the folder leaves scope at the end of the iteration and
        // is removed.
        Db::closeConnection();
        state.ResumeTiming();
    }
    state.counters["bills"] = bills;
    state.counters["lines"] = bills * 5;
}

} // namespace

// Iterations(1) runs each size once, because every round rebuilds a whole database.
BENCHMARK(BM_Upgrade35to39)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

CRM_QT_BENCHMARK_MAIN()
