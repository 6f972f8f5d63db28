// Reading the sheet of a large import: a customer list of 50 000 rows as .xlsx (shared strings, numbers, dates)
// and as a GBK .csv, written once by XlsxWriter through /usr/bin/python3.
#include "common/Workbook.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// kRows is both the row count passed to the script and the least number of rows a read must
// return.
constexpr int kRows = 50000;

const QTemporaryDir &files()
{
    // The folder and the flag are statics, so the files are written once, on the first call, and
    // are kept until the program ends.
    static QTemporaryDir dir;
    // Both files come from the same rows: a header plus n customers. In the .xlsx, column 2 is
    // overwritten with a date, while the CSV keeps an empty field there.
    static const bool written = [] {
        const QString script = QStringLiteral(
            "import sys, os, csv, datetime\n"
            "import xlsxwriter\n"
            "d, n = sys.argv[1], int(sys.argv[2])\n"
            "wb = xlsxwriter.Workbook(os.path.join(d, 'list.xlsx'))\n"
            "ws = wb.add_worksheet('客户')\n"
            "date = wb.add_format({'num_format': 'yyyy-mm-dd'})\n"
            "ws.write_row(0, 0, ['姓名', '手机号码', '生日', '积分', '备注'])\n"
            "rows = []\n"
            "for i in range(1, n + 1):\n"
            "    row = ['客户%d' % i, 13900000000 + i, None, i * 1.5, '第%d位客户，常来店里' % (i % 97)]\n"
            "    ws.write_row(i, 0, row)\n"
            "    ws.write_datetime(i, 2, datetime.date(1970, 1, 1) + datetime.timedelta(days=i % 12000), date)\n"
            "    rows.append(row)\n"
            "wb.close()\n"
            "with open(os.path.join(d, 'list.csv'), 'w', encoding='gbk', newline='') as f:\n"
            "    csv.writer(f).writerows(rows)\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, dir.path(), QString::number(kRows)});
        // The wait lasts at most 300 seconds. A failure is only printed to stderr, and the
        // benchmarks still run against the folder.
        return python.waitForFinished(300000) && python.exitCode() == 0;
    }();
    if (!written)
        std::fprintf(stderr, "the fixtures need /usr/bin/python3 with python3-xlsxwriter\n");
    return dir;
}

void readSheet(benchmark::State &state, const QString &name)
{
    const QString path = files().filePath(name);
    for (auto _ : state) {
        const auto wb = Workbook::open(path);
        // A workbook that fails to open gives no sheet, so both failure cases end in one check.
        const auto sheet = wb ? wb->readSheet(0) : std::nullopt;
        // A sheet shorter than kRows counts as a failure, and the benchmark stops at once.
        if (!sheet || sheet->rowCount() < kRows) {
            state.SkipWithError("the workbook could not be read");
            return;
        }
        benchmark::DoNotOptimize(sheet->rows.constData());
    }
    // Reporting iterations × 50,000 items makes the output show rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadXlsxSheet(benchmark::State &state)
{
    readSheet(state, QStringLiteral("list.xlsx"));
}
BENCHMARK(BM_ReadXlsxSheet)->Unit(benchmark::kMillisecond);

void BM_ReadGbkCsv(benchmark::State &state)
{
    readSheet(state, QStringLiteral("list.csv"));
}
BENCHMARK(BM_ReadGbkCsv)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
