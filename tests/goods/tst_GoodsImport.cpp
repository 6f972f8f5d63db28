/*
 * Exercises GoodsImport directly. load reads a workbook, and matchByTitle, or match and setMatch,
 * decide which sheet column feeds each goods field. checkMatch reports a missing required column.
 * run(typeId) then writes the sheet's rows into S_GoodsLib under that category, or, if any row is
 * bad, writes none and lists the problems in ErrorInfo.txt in the home folder, returning the same
 * text as report.
 */
#include "goods/GoodsImport.h"

#include "TestHome.h"
#include "data/Sql.h"
#include "goods/GoodsTypes.h"

#include <QProcess>
#include <QtTest>

namespace {

// Workbooks written by an independent writer (openpyxl), into the folder given as argv[1].
const char *fixtureScript = R"PY(
import sys, os, datetime
try:
    import openpyxl
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)
d = sys.argv[1]
titles = ['产品名称', '货号', '单位', '零售单价', '条码', '目前库存', '预警库存', '上架日期', '库存单价', '成本单价', '备注']

wb = openpyxl.Workbook()
ws = wb.active
ws.append(titles)
ws.append(['可口可乐', 'K001', '瓶', 3, 6901234567892, 24, 0.5, datetime.date(2024, 3, 5), 2.1, 2.2, 'Neil 的'])
ws.append(['  ', None, ' ', None, None, None, None, None, None, None, None])
ws.append(['矿泉水', 'K002', '瓶', '1.5', 6920000000017, None, None, None, None, None, None])
ws.append(['方便面', 'F001', '袋', 4.5, '6930000000016', 10, 2, '2024-1-9', 3, 3, None])
ws['H2'].number_format = 'yyyy-mm-dd'
wb.save(os.path.join(d, 'good.xlsx'))

wb = openpyxl.Workbook()
ws = wb.active
ws.append(titles)
ws.append(['好商品', 'G001', '个', 1, 6901234567892, 1, 1, None, 1, 1, None])
ws.append(['坏价格', 'B001', '个', '三块', None, None, None, '昨天', None, None, None])
ws.append(['长单位', 'B002', '一二三四五六七八九十一', 2, 12345678901234567, None, None, None, None, None, None])
wb.save(os.path.join(d, 'bad.xlsx'))
)PY";

} // namespace

class tst_GoodsImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString fixture(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess python;
        python.start("/usr/bin/python3", {"-c", QString::fromUtf8(fixtureScript), m_dir.path()});
        QVERIFY2(python.waitForStarted(), "the fixtures need /usr/bin/python3 (scripts/install-deps.sh)");
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() != 77, "the fixtures need python3-openpyxl (scripts/install-deps.sh)");
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    }

    void titlesMatched()
    {
        // matchByTitle takes the sheet's titles in order and returns, for each goods field, a
        // column index or -1. Here field 0 takes column 0, titled 品名规格, although column 1 is
        // titled 产品名称.
        QCOMPARE(GoodsImport::matchByTitle({"品名规格", "产品名称", "库存单价", "进货单价"}).mid(0, 1), QList<int>{0});
        const QList<int> m = GoodsImport::matchByTitle({"产品名称", "库存单价", "货号"});
        QCOMPARE(m.at(0), 0);
        QCOMPARE(m.at(10), 1); // purchase price from "库存单价" when there is no "进货单价"
        // Field 1 takes the goods number from column 2. Field 2, the unit, is -1 because no column
        // carries its title.
        QCOMPARE(m.at(1), 2);
        QCOMPARE(m.at(2), -1);
        // With 进货单价 present at column 1, field 10 takes that column rather than falling back to
        // 库存单价 at column 0.
        QCOMPARE(GoodsImport::matchByTitle({"库存单价", "进货单价"}).at(10), 1);
    }

    void goodSheetImportedWithEveryDigit()
    {
        TestHome home;
        const qint64 type = GoodsTypes::save({0, "01", "饮料", ""});
        GoodsImport import;
        QString error;
        QVERIFY2(import.load(fixture("good.xlsx"), &error), qPrintable(error));
        // All four data rows are counted, including the row of spaces, and all 11 titles match a
        // field.
        QCOMPARE(import.dataRowCount(), 4);
        QCOMPARE(import.matchedCount(), 11);
        QCOMPARE(import.checkMatch(), QString());
        // The row of spaces is dropped as empty. The other rows cover a price given as text, an
        // empty stock, a barcode given as text and a date typed as text.
        const GoodsImport::Result r = import.run(type);
        QVERIFY2(r.imported, qPrintable(r.message + r.report));
        QCOMPARE(r.rows, 3);
        QCOMPARE(r.emptyRows, 1);
        QCOMPARE(r.message, QString("Excel文件共有记录3条。\r\n\r\n导入的有效记录3条。\r\n\r\n删除的空记录1条。"));
        QSqlQuery q = Sql::exec("SELECT GoodsName, GoodsBar, GoodsStock, riskyStock, BeginUpDate, LastPrice, "
                                "BuyNowPrice, GoodsRemark, GOODSPY, GoodsTypeId, GoodsPrice FROM S_GoodsLib "
                                "ORDER BY GoodsLibId");
        QVERIFY(q.next());
        QCOMPARE(q.value("GoodsBar").toString(), QString("6901234567892"));
        QCOMPARE(q.value("riskyStock").toDouble(), 0.5);
        // A date cell is stored as zero-padded year-month-day text.
        QCOMPARE(q.value("BeginUpDate").toString(), QString("2024-03-05"));
        QCOMPARE(q.value("LastPrice").toDouble(), 2.1);
        QCOMPARE(q.value("GoodsRemark").toString(), QString("Neil 的"));
        QCOMPARE(q.value("GOODSPY").toString(), QString("KKKL"));
        QCOMPARE(q.value("GoodsTypeId").toLongLong(), type);
        QVERIFY(q.next());
        QCOMPARE(q.value("GoodsBar").toString(), QString("6920000000017"));
        QCOMPARE(q.value("GoodsPrice").toDouble(), 1.5);
        // A stock the sheet left empty is 0, so that the bills' relative updates count from there.
        QVERIFY(!q.value("GoodsStock").isNull());
        QCOMPARE(q.value("GoodsStock").toDouble(), 0.0);
        QVERIFY(q.next());
        // A date typed as text with a one-digit month and day is stored in the same zero-padded
        // form.
        QCOMPARE(q.value("BeginUpDate").toString(), QString("2024-01-09"));
        QVERIFY(!q.next());
        // Stock from a sheet is not explained by bills: no imported goods is marked complete.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE IntDef2 = 0"), 3);
    }

    void oneBadRowImportsNothing()
    {
        TestHome home;
        const qint64 type = GoodsTypes::save({0, "01", "杂货", ""});
        GoodsImport import;
        // Row 2 of bad.xlsx is valid. Row 3 has a text price and a text date, and row 4 has an
        // 11-character unit and a 17-digit numeric barcode.
        QVERIFY(import.load(fixture("bad.xlsx")));
        const GoodsImport::Result r = import.run(type);
        QVERIFY(!r.imported);
        QCOMPARE(r.message, QString("EXCEL数据有错误！请检查。"));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), 0);
        QFile file(home.file("ErrorInfo.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // The returned report is exactly the file's text: one 第N行 header per bad row, with each
        // problem on its own line ending in \r\n.
        QCOMPARE(written, r.report);
        // The valid row is not reported, yet it was not imported either.
        QVERIFY(!written.contains("第2行"));
        QVERIFY(written.contains("第3行："));
        QVERIFY(written.contains("零售单价不是数字:三块\r\n"));
        QVERIFY(written.contains("上架日期日期格式错误:昨天\r\n"));
        QVERIFY(written.contains("第4行："));
        QVERIFY(written.contains("单位超过长度：一二三四五六七八九十一\r\n"));
        // A barcode typed as a number of 17 digits lost its last ones in the file: never imported as it reads.
        QVERIFY(written.contains("条码(E4)"));
    }

    void missingRequiredColumn()
    {
        TestHome home;
        GoodsImport import;
        QVERIFY(import.load(fixture("good.xlsx")));
        QList<int> m = import.match();
        // Index 2 is the unit field, and -1 unmatches it.
        m[2] = -1;
        import.setMatch(m);
        QCOMPARE(import.checkMatch(), QString("Excel文件必须有单位列。"));
        // run repeats the check and stops with the same message before writing anything, so the
        // unused type id 1 does not matter.
        const GoodsImport::Result r = import.run(1);
        QVERIFY(!r.imported);
        QCOMPARE(r.message, QString("Excel文件必须有单位列。"));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), 0);
        // An import that never loaded a file asks for one first.
        GoodsImport none;
        QCOMPARE(none.checkMatch(), QString("请选择要导入的Excel文件！"));
    }
};

QTEST_GUILESS_MAIN(tst_GoodsImport)
#include "tst_GoodsImport.moc"
