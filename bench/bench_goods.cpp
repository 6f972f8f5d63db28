// The goods catalogue at 100 000 goods: the scanner's and the CLI's look-ups, opening the catalogue list and
// importing the whole catalogue from an .xlsx.
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsImport.h"
#include "goods/GoodsTypes.h"
#include "support/QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

constexpr int kGoods = 100000;
constexpr int kVisibleRows = 40;

// The temporary directory holds the home, the database and the workbook. typeId is the goods type
// every import puts its rows under.
struct Fixture {
    QTemporaryDir dir;
    QString workbook;
    qint64 typeId = 0;
};

// Multiplying by 2654435761 scatters i. The hash shifted by 0, 6, 12 and 18 bits, each taken
// modulo the table length, picks four characters. The appended number keeps every name unique; for
// example, i = 42 ends in "42".
QString goodsName(int i)
{
    // Level-1 characters, so that every name has pinyin initials to search.
    static const QString chars = QStringLiteral(
        "可口乐矿泉水方便面洗发牙膏毛巾酱油大米粉鸡蛋啤酒香烟打火机电池雨伞拖鞋肥皂牛奶饼干糖果茶叶咖啡");
    const quint32 h = quint32(i) * 2654435761u;
    QString n;
    for (int k = 0; k < 4; ++k)
        n += chars.at((h >> (k * 6)) % quint32(chars.size()));
    return n + QString::number(i);
}

qint64 barcode(int i)
{
    // Thirteen digits, unique per good: i = 1 gives 6900000000001 and i = 100000 gives
    // 6900000100000.
    return 6900000000000ll + i;
}

void writeWorkbook(const QString &path)
{
    lxw_workbook *wb = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const char *titles[] = {"产品名称", "货号",     "单位",     "零售单价", "条码",
                            "目前库存", "预警库存", "成本单价", "规格型号"};
    // The titles fill row 0, so worksheet row r holds good r, for r from 1 to kGoods.
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    for (int i = 1; i <= kGoods; ++i) {
        const lxw_row_t r = lxw_row_t(i);
        worksheet_write_string(ws, r, 0, goodsName(i).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8().constData(),
                               nullptr);
        worksheet_write_string(ws, r, 2, "个", nullptr);
        // For i = 1234: price 1 + 234 / 10 = 24.4, stock 1234 % 37 = 13 against the fixed 3 of the
        // next column, and cost 234 / 20 = 11.7.
        worksheet_write_number(ws, r, 3, 1 + (i % 500) / 10.0, nullptr);
        // Written as a number; a double holds these 13-digit values exactly.
        worksheet_write_number(ws, r, 4, double(barcode(i)), nullptr);
        worksheet_write_number(ws, r, 5, i % 37, nullptr);
        worksheet_write_number(ws, r, 6, 3, nullptr);
        worksheet_write_number(ws, r, 7, (i % 500) / 20.0, nullptr);
        worksheet_write_string(ws, r, 8, "500ml", nullptr);
    }
    // The file is only written out when the workbook is closed.
    workbook_close(wb);
}

// Built once on the first call. It sets the home, opens the data module in the same temporary
// directory, saves one goods type and writes the workbook, printing how long the writing took.
Fixture &fixture()
{
    static std::unique_ptr<Fixture> f;
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    AppHome::setHome(f->dir.path());
    DataModule::instance().open(f->dir.path());
    // The id returned by the save becomes the type every import uses.
    f->typeId = GoodsTypes::save({0, QStringLiteral("01"), QStringLiteral("百货"), QString()});
    f->workbook = f->dir.filePath(QStringLiteral("goods.xlsx"));
    QElapsedTimer t;
    t.start();
    writeWorkbook(f->workbook);
    std::fprintf(stderr, "wrote %d goods to .xlsx in %lld ms\n", kGoods, t.elapsed());
    return *f;
}

// Aborts the run if the workbook cannot be loaded or if the import does not bring in all kGoods
// rows. In that case it prints the message and the first 2000 characters of the report.
void importAll()
{
    Fixture &f = fixture();
    GoodsImport import;
    QString error;
    if (!import.load(f.workbook, &error)) {
        std::fprintf(stderr, "load: %s\n", qPrintable(error));
        std::abort();
    }
    const GoodsImport::Result r = import.run(f.typeId);
    if (!r.imported || r.rows != kGoods) {
        std::fprintf(stderr, "import: %s\n%s\n", qPrintable(r.message), qPrintable(r.report.left(2000)));
        std::abort();
    }
}

// Re-imports when the table does not hold exactly kGoods rows, for example on the first run. The
// query plans are printed only on the first call.
void ensureGoods()
{
    fixture();
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsLib")) != kGoods) {
        Sql::run(QStringLiteral("DELETE FROM S_GoodsLib"));
        importAll();
    }
    static bool plansShown = false;
    if (plansShown)
        return;
    plansShown = true;
    // The plans of the look-ups: every exact or prefix one must search an index; "contains" cannot.
    const QList<QPair<const char *, QString>> plans{
        {"barcode", QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsBar = '6900000012345'")},
        {"number", QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsNo = 'G012345'")},
        {"pinyin prefix", QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GOODSPY >= 'KK' AND GOODSPY < 'KL' "
                                         "AND GOODSPY LIKE 'KK%' ESCAPE '\\'")},
        {"name prefix", QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsName >= '可口' AND GoodsName < "
                                       "'可古' AND GoodsName LIKE '可口%' ESCAPE '\\'")},
        {"name contains",
         QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsName LIKE '%口乐%' ESCAPE '\\'")},
    };
    for (const auto &[what, sql] : plans) {
        // Each row of SQLite's EXPLAIN QUERY PLAN carries its step text in column 3; the steps are
        // joined on one line per look-up.
        QSqlQuery q = Sql::exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        QStringList steps;
        while (q.next())
            steps << q.value(3).toString();
        std::fprintf(stderr, "plan %s: %s\n", what, qPrintable(steps.join(QStringLiteral("; "))));
    }
}

void BM_ImportXlsx(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the table is not timed, so each timed iteration is the load and the import of
        // the whole workbook.
        Sql::run(QStringLiteral("DELETE FROM S_GoodsLib"));
        state.ResumeTiming();
        importAll();
    }
    state.counters["goods"] = kGoods;
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindByBarcode(benchmark::State &state)
{
    ensureGoods();
    int i = 0;
    for (auto _ : state) {
        // Keeps i between 1 and kGoods: from 0 it goes to 7920, then 15840, moving 7920 each time
        // until it wraps.
        i = (i + 7919) % kGoods + 1;
        const auto found = GoodsCatalogue::findByBarcode(QString::number(barcode(i)));
        // Every barcode is unique, so anything other than exactly one match marks the run as
        // failed.
        if (found.size() != 1)
            state.SkipWithError("barcode not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByBarcode)->Unit(benchmark::kMicrosecond);

void BM_FindByPinyin(benchmark::State &state)
{
    ensureGoods();
    const QStringList prefixes{QStringLiteral("KK"), QStringLiteral("FBM"), QStringLiteral("YG"), QStringLiteral("NN")};
    int i = 0;
    for (auto _ : state) {
        // Cycles through the four prefixes, asking for at most 100 goods each time.
        const auto found = GoodsCatalogue::findByPinyin(prefixes.at(i++ % prefixes.size()), 100);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByPinyin)->Unit(benchmark::kMicrosecond);

void BM_FindByNumber(benchmark::State &state)
{
    ensureGoods();
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % kGoods + 1;
        // Builds the same "G" plus six digits the workbook writes, so i = 7920 looks up "G007920".
        benchmark::DoNotOptimize(GoodsCatalogue::findByNumber(QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'))));
    }
}
BENCHMARK(BM_FindByNumber)->Unit(benchmark::kMicrosecond);

// The slow path of the CLI's find: a name that contains the text reads the whole table.
void BM_FindNameContains(benchmark::State &state)
{
    ensureGoods();
    for (auto _ : state)
        benchmark::DoNotOptimize(GoodsCatalogue::find(QStringLiteral("口乐9999")));
}
BENCHMARK(BM_FindNameContains)->Unit(benchmark::kMillisecond);

// Opening the catalogue as its window does: columns, colours, count and the first screen painted.
void BM_OpenCatalogue(benchmark::State &state)
{
    ensureGoods();
    for (auto _ : state) {
        PagedQueryModel m;
        GoodsCatalogue::setupModel(m);
        // Empty criteria, so the whole catalogue is listed.
        GoodsCatalogue::setFilter(m, {});
        m.reload();
        for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
            for (int c = 0; c < m.columnCount(); ++c) {
                benchmark::DoNotOptimize(m.data(m.index(r, c)));
                // The background role is read too, so the row colours are part of the time.
                benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::BackgroundRole));
            }
    }
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);

// The low-stock box over the whole catalogue (no index: the condition compares two columns of each row).
void BM_OpenLowStock(benchmark::State &state)
{
    ensureGoods();
    GoodsCatalogue::Criteria low;
    low.lowStock = true;
    for (auto _ : state) {
        PagedQueryModel m;
        GoodsCatalogue::setupModel(m);
        GoodsCatalogue::setFilter(m, low);
        m.reload();
        // Only column 1 of each visible row is read here.
        for (int r = 0; r < qMin(m.rowCount(), kVisibleRows); ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 1)));
    }
}
BENCHMARK(BM_OpenLowStock)->Unit(benchmark::kMillisecond);

} // namespace

CRM_QT_BENCHMARK_MAIN();
