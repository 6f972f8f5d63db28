// The sales ledger at 100 000 goods, 20 000 customers and 1 000 000 sale lines in 200 000 bills: the whole-ledger
// check (target < 5 s on SQLite) and saving a 50-line bill (target < 50 ms). The check runs first, on the ledger
// as generated, where it must find nothing.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "sales/SaleBills.h"
#include "sales/SaleLedger.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The bills take 400 days (200 000 / 500) from kFirstDay, and five lines per bill give the million
// sale lines.
constexpr int kGoods = 100000;
constexpr int kCustomers = 20000;
constexpr int kBills = 200000;
constexpr int kLinesPerBill = 5;
constexpr int kBillsPerDay = 500;
const QDate kFirstDay(2024, 1, 1);

struct Fixture {
    QTemporaryDir dir;
};

// Multiplies in 32-bit unsigned arithmetic, wrapping modulo 2^32, to scatter consecutive indexes
// without a random generator, so every run builds the same ledger. For example, mix(1) % 20000 is
// 15761, which gives customer 15762.
quint32 mix(quint32 i)
{
    return i * 2654435761u;
}

// Binds each column list as one positional array, so the lists must follow the order of the
// query's placeholders and have equal lengths. A failed batch prints the error and aborts. The
// lists are cleared afterwards so the caller can refill them for the next chunk.
void execBatch(QSqlQuery &q, QList<QVariantList> &columns)
{
    for (const QVariantList &c : columns)
        q.addBindValue(c);
    if (!q.execBatch()) {
        std::fprintf(stderr, "batch: %s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    for (QVariantList &c : columns)
        c.clear();
}

// Amounts are summed as integer fen and turned into yuan only when bound, so each bill's total
// equals the sum of its lines exactly; 1234 fen gives 12.34.
QVariant yuan(qint64 fen)
{
    return double(fen) / 100.0;
}

// A ledger that adds up, so that the check has every row to read and nothing to report: headers derived from
// their lines, full receipts on the paid bills, a fee on every tenth, stock and points following the lines.
void generate()
{
    QSqlDatabase db = Db::connection();
    // A negative SQLite cache size is in KiB, so this asks for a 256 MiB page cache for the bulk
    // load.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // Indexes are built once after the rows: far cheaper than keeping them up per row.
    QList<IndexDef> rebuilt;
    for (const IndexDef &ix : SchemaDefs::indexes())
        if (ix.table == QLatin1String("S_SaleSlave") || ix.table == QLatin1String("S_SaleMaster") ||
            ix.table == QLatin1String("S_RECIEVELIST"))
            rebuilt << ix;
    for (const IndexDef &ix : rebuilt)
        QSqlQuery(db).exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name);
    // One transaction covers every insert and the index rebuild; ANALYZE runs only after the
    // commit.
    Transaction tx(db);
    // Indexed by 1-based goods and customer ids, hence the extra slot. They total each goods'
    // quantity sold and each customer's points, for the goods and customer rows written after the
    // bills.
    std::vector<qint64> sold(kGoods + 1, 0), points(kCustomers + 1, 0);
    {
        QSqlQuery header(db), line(db), receipt(db), fee(db);
        header.prepare(QStringLiteral(
            "INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, SendDate, mrefDef1, mintDef1, "
            "RECIEVEMONEY, NOTRECIEVEMONEY, mrefDef2, mintDef2, StrDef1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, "
            "'0.00')"));
        line.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, "
                                    "SaleSlaveMoney, SaleSlavePoint, srefDef1) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        receipt.prepare(
            QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES (?, ?, ?)"));
        fee.prepare(QStringLiteral(
            "INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo) VALUES (?, '运费', 5, ?)"));
        // The column counts match each statement's placeholders: ten for a header, seven for a
        // line, three for a receipt, two for a fee.
        QList<QVariantList> h(10), l(7), r(3), f(2);
        for (int b = 0; b < kBills; ++b) {
            const QDate day = kFirstDay.addDays(b / kBillsPerDay);
            const QString date = day.toString(Qt::ISODate);
            // The date plus the bill's four-digit place within its day: b = 501 falls on
            // 2024-01-02 as number 202401020002.
            const QString no = day.toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral("%1").arg(b % kBillsPerDay + 1, 4, 10, QLatin1Char('0'));
            const int customer = int(mix(quint32(b)) % kCustomers) + 1;
            qint64 moneyFen = 0, profitFen = 0;
            bool costComplete = true;
            for (int i = 0; i < kLinesPerBill; ++i) {
                const int goods = int(mix(quint32(b * kLinesPerBill + i)) % kGoods) + 1;
                // Every twentieth line takes goods back.
                const qint64 amount = (b + i) % 20 == 0 ? -1 : 1 + i % 4;
                // Price (100 to 999 fen) and cost (0 to 2495 fen) follow from the goods id. For
                // example, goods 1234 sells at 434 and costs 1170, so two of them give 868 fen of
                // money and -1472 of profit. Ids that are multiples of 500 have a zero cost, which
                // makes the bill's cost incomplete.
                const qint64 priceFen = 100 + goods % 900, costFen = (goods % 500) * 5;
                const qint64 lineFen = amount * priceFen;
                moneyFen += lineFen;
                profitFen += lineFen - amount * costFen;
                costComplete = costComplete && costFen != 0;
                sold[goods] += amount;
                // Points are kept in hundredths like money, so each unit gives 0.1 on the line,
                // and the customer totals add up the same amounts.
                points[customer] += amount * 10;
                l[0] << no;
                l[1] << goods;
                l[2] << double(amount);
                l[3] << yuan(priceFen);
                l[4] << yuan(lineFen);
                l[5] << yuan(amount * 10);
                l[6] << yuan(costFen);
            }
            // Six bills in seven are paid in full on their own day; the rest carry the whole
            // amount as not received and have no send date.
            const bool paid = b % 7 != 0;
            const bool withFee = b % 10 == 0;
            h[0] << no;
            h[1] << date;
            h[2] << yuan(moneyFen);
            h[3] << customer;
            h[4] << (paid ? QVariant(date) : QVariant(QMetaType(QMetaType::QString)));
            h[5] << yuan(profitFen);
            // -1 when every line of the bill has a cost, 0 otherwise.
            h[6] << (costComplete ? -1 : 0);
            h[7] << yuan(paid ? moneyFen : 0);
            h[8] << yuan(paid ? 0 : moneyFen);
            h[9] << (withFee ? 5.0 : 0.0);
            // A receipt is written only for paid bills whose money is not zero, so a bill whose
            // returns cancel its sales gets none.
            if (paid && moneyFen != 0) {
                r[0] << no;
                r[1] << date;
                r[2] << yuan(moneyFen);
            }
            // The fee row of 5 matches the 5.0 put in the same bill's header.
            if (withFee) {
                f[0] << date;
                f[1] << no;
            }
            // Flushes every 10 000 bills (50 000 lines) and at the last bill, which bounds the
            // memory the column lists hold; empty receipt or fee lists are not sent.
            if (l[0].size() >= 50000 || b == kBills - 1) {
                execBatch(line, l);
                execBatch(header, h);
                if (!r[0].isEmpty())
                    execBatch(receipt, r);
                if (!f[0].isEmpty())
                    execBatch(fee, f);
            }
        }
    }
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, "
                                 "GoodsPrice, GoodsStock, SaleAmount, BuyNowPrice, IntDef1, IntDef2) "
                                 "VALUES (?, 1, ?, ?, '个', 9.9, ?, ?, 1, 2, 1)"));
        QList<QVariantList> g(5);
        for (int i = 1; i <= kGoods; ++i) {
            g[0] << i;
            g[1] << QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
            g[2] << QStringLiteral("商品%1").arg(i);
            // Stock is the negative of the quantity sold and SaleAmount is the quantity sold,
            // returns included, so stock equals a start of zero less every sale line.
            g[3] << double(-sold[i]);
            g[4] << double(sold[i]);
        }
        execBatch(q, g);
    }
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, CustomName, totalPoint, NowPoint, RemainMoney, "
                                 "RemainCount) VALUES (?, ?, ?, ?, 50, 2)"));
        // Each customer starts with a balance of 50 and a count of 2, and one money log row
        // records that change from 0, so balances and log agree.
        QSqlQuery log(db);
        log.prepare(QStringLiteral("INSERT INTO S_MoneyLog (CustomID, LogFlag, OldMoney, NewMoney, OldCounter, "
                                   "NewCounter) VALUES (?, 2, 0, 50, 0, 2)"));
        QList<QVariantList> c(4), lg(1);
        for (int i = 1; i <= kCustomers; ++i) {
            c[0] << i;
            c[1] << QStringLiteral("客户%1").arg(i);
            // Both point totals equal the sum of the customer's line points.
            c[2] << yuan(points[i]);
            c[3] << yuan(points[i]);
            lg[0] << i;
        }
        execBatch(q, c);
        execBatch(log, lg);
    }
    // Rebuilds the indexes dropped above, inside the transaction, with the SQL of the connection's
    // dialect.
    for (const IndexDef &ix : rebuilt)
        Sql::run(Db::dialect(db).createIndexSql(ix), {}, db);
    tx.commit();
    QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

Fixture &fixture()
{
    static std::unique_ptr<Fixture> f;
    // Built once per process, so both benchmarks share one generated ledger and the bills saved
    // later stay in it.
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    AppHome::setHome(f->dir.path());
    DataModule::instance().open(f->dir.path());
    QElapsedTimer t;
    t.start();
    generate();
    std::fprintf(stderr, "generated %d goods, %d customers, %d bills, %d lines in %lld ms\n", kGoods, kCustomers,
                 kBills, kBills * kLinesPerBill, t.elapsed());
    return *f;
}

// The whole ledger, as `tangyue-cli check` and the tools list run it.
void BM_CheckLedger(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        // On any finding the run fails, with the finding count and the first finding's text, and
        // stops iterating.
        const SaleLedger::Report r = SaleLedger::check();
        if (!r.consistent()) {
            state.SkipWithError(qPrintable(
                QStringLiteral("%1 findings, first: %2").arg(r.findings.size()).arg(r.findings.first().text)));
            break;
        }
    }
    state.counters["bills"] = kBills;
    state.counters["lines"] = kBills * kLinesPerBill;
}
BENCHMARK(BM_CheckLedger)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 50-line bill as the bill window saves it: number, header, lines, stock, points, receipt, recompute.
void BM_SaveBill50Lines(benchmark::State &state)
{
    fixture();
    quint32 seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Bill setup is untimed. Customer and goods come from mix of the seed, which rises by one
        // each iteration so every bill differs. Lines from newBill are cleared so the bill has
        // exactly 50.
        SaleBills::Bill bill = SaleBills::newBill(int(mix(seed) % kCustomers) + 1);
        bill.lines.clear();
        for (int l = 0; l < 50; ++l) {
            SaleBills::Line line;
            line.goodsId = int(mix(seed * 100 + quint32(l)) % kGoods) + 1;
            line.quantity = 1 + l % 4;
            line.price = 2.5;
            line.goodsPoint = 0.1;
            line.cost = 1.2;
            bill.lines << line;
        }
        ++seed;
        state.ResumeTiming();
        try {
            // Only the save is timed; a database error fails the run and stops it.
            benchmark::DoNotOptimize(SaleBills::save(bill));
        } catch (const DbError &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["lines"] = 50;
}
// A fixed count keeps the day's numbers far below 9999 however fast the saves are.
BENCHMARK(BM_SaveBill50Lines)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

CRM_QT_BENCHMARK_MAIN();
