// Workbooks and text tables as users bring them, whole or broken: nothing crashes, and every sheet read keeps
// the reader's promises (no trailing empty cells or rows, a damaged cell never carries a value).
#include "common/Workbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    // The content decides the kind (.xls, .xlsx); anything else is read as the text table the name says.
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString error;
    const auto wb = Workbook::open(path, &error);
    if (!wb) {
        check(!error.isEmpty()); // a refusal always says why
        return 0;
    }
    for (int i = 0; i < wb->sheetNames().size(); ++i) {
        const auto sheet = wb->readSheet(i, &error);
        if (!sheet) {
            check(!error.isEmpty());
            continue;
        }
        check(sheet->rows.isEmpty() || !sheet->rows.last().isEmpty());
        for (const QStringList &row : sheet->rows)
            check(row.isEmpty() || !row.last().isEmpty());
        for (const Workbook::DamagedCell &d : sheet->damaged) {
            check(sheet->cell(d.row, d.column).isEmpty());
            check(!d.reason.isEmpty() && !d.cellName().isEmpty());
        }
    }
    return 0;
}
