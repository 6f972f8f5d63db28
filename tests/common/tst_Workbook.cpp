/*
 * Tests the workbook reader against fixtures that an embedded Python script writes into a
 * temporary folder before any test runs. initTestCase has to succeed first, because every later
 * test opens files by name through fixture() and the sheet() helper. The static helpers
 * numberText, serialDateText and isDateFormat are checked on plain values. The remaining tests
 * read real files and check cell text, sheet names and shape, cells reported as damaged, text
 * tables in four encodings, files that must be refused, and a sheet part too large to read.
 */
#include "common/GbkText.h"
#include "common/Workbook.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The workbook reader against files written by independent writers (openpyxl, XlsxWriter and xlwt for
// the workbooks, Python's csv module for the text tables), made at test time.
class tst_Workbook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void numberText_data();
    void numberText();
    void serialDates_data();
    void serialDates();
    void dateFormats_data();
    void dateFormats();
    void cells_data();
    void cells();
    void sheetsAndShape();
    void longFloatsAreReportedDamaged_data();
    void longFloatsAreReportedDamaged();
    void textTables_data();
    void textTables();
    void refusedFiles_data();
    void refusedFiles();
    void oversizedPartIsRefusedWithoutUnpacking();

private:
    // A name the script never writes, such as missing.xlsx, yields the path of a file that does
    // not exist.
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    // Opens the file and reads the sheet at index; on either failure it logs the file and the
    // error and returns a default Sheet, so a test sees an empty sheet instead of stopping here.
    Workbook::Sheet sheet(const QString &file, int index);

    // Every fixture lives here, and QTemporaryDir removes it with the test object by default;
    // initTestCase checks it is valid before writing into it.
    QTemporaryDir m_dir;
};

namespace {

// Writes every fixture into the folder given as argv[1].
const char *fixtureScript = R"PY(
import sys, os, csv, datetime, zipfile
try:
    import openpyxl, xlsxwriter, xlwt
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)
d = sys.argv[1]
p = lambda n: os.path.join(d, n)

# openpyxl: shared strings, dates, a gap, a boolean, a second sheet.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '客户'
ws.append(['姓名', '手机', '条码', '金额', '日期', '时间', '备注'])
ws.append(['张三', 13912345678, 6901234567892, 1.5, datetime.date(2024, 3, 5), datetime.datetime(2024, 3, 5, 8, 30, 15), None])
ws.append(["O'Neil", 3.0, 12345678901234567, 0.12345678901234568, True, -2.25, '说明'])
ws['E2'].number_format = 'yyyy-mm-dd'
ws['F2'].number_format = 'yyyy-mm-dd h:mm:ss'
ws['C6'] = '隔开的格'
ws2 = wb.create_sheet('第二页')
ws2['B2'] = '你好'
wb.save(p('openpyxl.xlsx'))

# XlsxWriter: rich text in the shared strings, a Chinese date format, a formula result.
wb = xlsxwriter.Workbook(p('xlsxwriter.xlsx'))
ws = wb.add_worksheet('短信')
bold = wb.add_format({'bold': True})
ws.write_rich_string(0, 0, bold, '红色', '文字')
ws.write_datetime(1, 0, datetime.datetime(2023, 12, 31), wb.add_format({'num_format': 'yyyy"年"m"月"d"日"'}))
ws.write_formula(2, 0, '=0.1+0.2', None, 0.30000000000000004)
ws.write_number(3, 0, 13912345678)
ws.write_number(4, 0, 1234.5, wb.add_format({'num_format': '#,##0.00 "元"'}))
wb.close()

# The 1904 date system of old Mac workbooks.
wb = xlsxwriter.Workbook(p('mac.xlsx'), {'date_1904': True})
ws = wb.add_worksheet('Mac')
ws.write_datetime(0, 0, datetime.datetime(2024, 3, 5), wb.add_format({'num_format': 'yyyy-mm-dd'}))
wb.close()

# XlsxWriter in its streaming mode writes inline strings.
wb = xlsxwriter.Workbook(p('inline.xlsx'), {'constant_memory': True})
ws = wb.add_worksheet('行内')
ws.write_string(0, 0, '你好，世界')
ws.write_rich_string(1, 0, wb.add_format({'italic': True}), '斜体', '正文')
ws.write_string(2, 2, '第三行第三列')
wb.close()

# xlwt: Excel 97-2003.
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('客户')
for c, t in enumerate(['姓名', '手机', '条码', '日期']):
    ws.write(0, c, t)
ws.write(1, 0, '李四')
ws.write(1, 1, 13912345678)
ws.write(1, 2, 6901234567892)
ws.write(1, 3, datetime.date(2024, 3, 5), xlwt.easyxf(num_format_str='YYYY-MM-DD'))
ws.write(2, 1, 12345678901234567.0)
ws.write(2, 2, 1.5)
ws.write(4, 3, '隔开')
wb.add_sheet('空白页')
wb.save(p('xlwt.xls'))

# Text tables.
rows = [['短信内容', '备注'], ['你好，"朋友"', '逗号,在里面'], ['两行\n文字', ''], ['13912345678', '末尾']]
with open(p('utf8.csv'), 'w', encoding='utf-8', newline='') as f:
    csv.writer(f).writerows(rows)
with open(p('bom.csv'), 'w', encoding='utf-8-sig', newline='') as f:
    csv.writer(f).writerows(rows)
with open(p('gbk.csv'), 'w', encoding='gbk', newline='') as f:
    csv.writer(f).writerows(rows)
with open(p('tabs.txt'), 'w', encoding='gbk', newline='') as f:
    csv.writer(f, delimiter='\t').writerows(rows)

# Files that are no workbooks.
whole = open(p('openpyxl.xlsx'), 'rb').read()
open(p('truncated.xlsx'), 'wb').write(whole[:len(whole) // 2])
open(p('garbage.xls'), 'wb').write(bytes(range(256)) * 8)
open(p('text.xlsx'), 'w').write('姓名,手机\n')
open(p('ole-garbage.xls'), 'wb').write(b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\0' * 600)
with zipfile.ZipFile(p('other.xlsx'), 'w') as z:
    z.writestr('readme.txt', 'not a workbook')
open(p('image.png'), 'wb').write(b'\x89PNG\r\n\x1a\n' + b'\0' * 64)

# A sheet part that unpacks to far more than the reader takes, from a small file.
with zipfile.ZipFile(p('openpyxl.xlsx')) as src, zipfile.ZipFile(p('bomb.xlsx'), 'w', zipfile.ZIP_DEFLATED) as z:
    for item in src.infolist():
        if item.filename == 'xl/worksheets/sheet1.xml':
            with z.open(item.filename, 'w', force_zip64=True) as out:
                out.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
                chunk = b' ' * (1 << 20)
                for _ in range(260):
                    out.write(chunk)
                out.write(b'</sheetData></worksheet>')
        else:
            z.writestr(item, src.read(item.filename))
)PY";

} // namespace

// Runs the script with python3 -c and passes the folder as argv[1]; every later test depends on
// its files, so a failure here stops the whole run.
void tst_Workbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(fixtureScript), m_dir.path()});
    // Fails when no interpreter exists at that path.
    QVERIFY2(python.waitForStarted(), "the fixtures need /usr/bin/python3 (scripts/install-deps.sh)");
    // Allows up to 120 seconds, since the script also compresses 260 MiB of padding for bomb.xlsx.
    QVERIFY(python.waitForFinished(120000));
    // The script exits with 77 only when importing one of the three workbook libraries fails, so
    // that case gets its own message.
    QVERIFY2(python.exitCode() != 77, "the fixtures need python3-openpyxl, python3-xlsxwriter and python3-xlwt "
                                      "(scripts/install-deps.sh)");
    // Any other non-zero exit puts the script's standard error into the failure text.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
}

Workbook::Sheet tst_Workbook::sheet(const QString &file, int index)
{
    QString error;
    const auto wb = Workbook::open(fixture(file), &error);
    // Each failure path logs and returns the default Sheet; the calling test then fails on its own
    // checks, as cells does on rowCount() > 0.
    if (!wb) {
        qWarning("%s: %s", qPrintable(file), qPrintable(error));
        return {};
    }
    const auto s = wb->readSheet(index, &error);
    if (!s) {
        qWarning("%s: %s", qPrintable(file), qPrintable(error));
        return {};
    }
    return *s;
}

// Numbers with up to 15 significant digits print exactly in plain notation: 1e20 has one, so it
// prints as 21 digits with no exponent. Numbers that need more come back rounded to 15 digits and
// flagged: 12345678901234567 prints in E notation, and 0.1 + 0.2, which is 0.30000000000000004,
// prints as 0.3.
void tst_Workbook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("mobile number") << 13912345678.0 << QStringLiteral("13912345678") << false;
    QTest::newRow("bar code") << 6901234567892.0 << QStringLiteral("6901234567892") << false;
    QTest::newRow("15 digits") << 123456789012345.0 << QStringLiteral("123456789012345") << false;
    QTest::newRow("fraction") << 1.5 << QStringLiteral("1.5") << false;
    QTest::newRow("whole float") << 3.0 << QStringLiteral("3") << false;
    QTest::newRow("negative") << -0.25 << QStringLiteral("-0.25") << false;
    QTest::newRow("small") << 0.000001 << QStringLiteral("0.000001") << false;
    QTest::newRow("large round") << 1e20 << QStringLiteral("100000000000000000000") << false;
    // Negative zero prints without its sign.
    QTest::newRow("minus zero") << -0.0 << QStringLiteral("0") << false;
    QTest::newRow("17 digits") << 12345678901234567.0 << QStringLiteral("1.23456789012346E+16") << true;
    QTest::newRow("17 digit fraction") << 0.12345678901234568 << QStringLiteral("0.123456789012346") << true;
    QTest::newRow("sum artefact") << 0.1 + 0.2 << QStringLiteral("0.3") << true;
}

void tst_Workbook::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(bool, damaged);
    // lost starts as the opposite of the expected flag, so the comparison shows that numberText
    // writes it in both directions instead of leaving it untouched.
    bool lost = !damaged;
    QCOMPARE(Workbook::numberText(value, &lost), text);
    QCOMPARE(lost, damaged);
}

// Serials count days from 1900-01-01 as day 1. Serials 59 and 61 are two apart but land on
// consecutive calendar days, so serial 60 names no real date. The 1904 system counts from
// 1904-01-01 as day 0, which puts 2024-03-05 at 43894, 1462 below its 1900 serial 45356.
void tst_Workbook::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    QTest::newRow("first day") << 1.0 << false << QStringLiteral("1900-01-01");
    QTest::newRow("before the phantom leap day") << 59.0 << false << QStringLiteral("1900-02-28");
    QTest::newRow("after the phantom leap day") << 61.0 << false << QStringLiteral("1900-03-01");
    QTest::newRow("a date") << 45356.0 << false << QStringLiteral("2024-03-05");
    // The fraction 0.354340277778 times 86400 is 30615 seconds, which is 08:30:15.
    QTest::newRow("date and time") << 45356.354340277778 << false << QStringLiteral("2024-03-05 08:30:15");
    // 0.999999 of a day is 86399.91 seconds and rounds to a whole day, so the date moves on and no
    // midnight time is printed.
    QTest::newRow("rounds up to midnight") << 45356.999999 << false << QStringLiteral("2024-03-06");
    // With no whole days the text is the time alone.
    QTest::newRow("time of day only") << 0.5 << false << QStringLiteral("12:00:00");
    // Day zero, negative serials and serials past the year 9999 all give an empty string in the
    // 1900 system.
    QTest::newRow("day zero") << 0.0 << false << QString();
    QTest::newRow("negative") << -1.0 << false << QString();
    QTest::newRow("after 9999") << 3e6 << false << QString();
    QTest::newRow("1904 system start") << 0.0 << true << QStringLiteral("1904-01-01");
    QTest::newRow("1904 system date") << 43894.0 << true << QStringLiteral("2024-03-05");
}

void tst_Workbook::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    QCOMPARE(Workbook::serialDateText(serial, date1904), text);
}

// Built-in ids are judged by id alone, with an empty code, while ids from 164 up carry their own
// code. The quoted unit, the colour in brackets, the backslash-escaped d and the exponent's E are
// not date parts, yet [h]:mm still counts as a date.
void tst_Workbook::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("date");
    QTest::newRow("built-in date") << 14 << QString() << true;
    QTest::newRow("built-in time") << 21 << QString() << true;
    QTest::newRow("Chinese built-in") << 31 << QString() << true;
    QTest::newRow("general") << 0 << QString() << false;
    QTest::newRow("text") << 49 << QString() << false;
    QTest::newRow("custom iso") << 164 << QStringLiteral("yyyy-mm-dd h:mm:ss") << true;
    QTest::newRow("custom Chinese") << 165 << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << true;
    QTest::newRow("elapsed hours") << 166 << QStringLiteral("[h]:mm") << true;
    QTest::newRow("money with quoted unit") << 167 << QStringLiteral("#,##0.00\"元\"") << false;
    QTest::newRow("colour and escaped d") << 168 << QStringLiteral("[Red]0.00\\d") << false;
    QTest::newRow("scientific") << 169 << QStringLiteral("0.00E+00") << false;
    QTest::newRow("General spelled out") << 170 << QStringLiteral("General") << false;
}

void tst_Workbook::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, date);
    QCOMPARE(Workbook::isDateFormat(id, code), date);
}

// Row and column are zero-based, so row 1, column 0 is A2, the first data row under the header,
// and C6 is row 5, column 2.
void tst_Workbook::cells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    const QString a = QStringLiteral("openpyxl.xlsx");
    QTest::newRow("xlsx shared string") << a << 0 << 1 << 0 << QStringLiteral("张三");
    QTest::newRow("xlsx apostrophe") << a << 0 << 2 << 0 << QStringLiteral("O'Neil");
    QTest::newRow("xlsx 11 digits") << a << 0 << 1 << 1 << QStringLiteral("13912345678");
    QTest::newRow("xlsx 13 digits") << a << 0 << 1 << 2 << QStringLiteral("6901234567892");
    QTest::newRow("xlsx 1.5") << a << 0 << 1 << 3 << QStringLiteral("1.5");
    QTest::newRow("xlsx 3.0") << a << 0 << 2 << 1 << QStringLiteral("3");
    QTest::newRow("xlsx negative") << a << 0 << 2 << 5 << QStringLiteral("-2.25");
    QTest::newRow("xlsx date") << a << 0 << 1 << 4 << QStringLiteral("2024-03-05");
    QTest::newRow("xlsx date and time") << a << 0 << 1 << 5 << QStringLiteral("2024-03-05 08:30:15");
    // G2 was given None, so it reads as empty text.
    QTest::newRow("xlsx empty cell") << a << 0 << 1 << 6 << QString();
    QTest::newRow("xlsx boolean") << a << 0 << 2 << 4 << QStringLiteral("TRUE");
    QTest::newRow("xlsx after a gap") << a << 0 << 5 << 2 << QStringLiteral("隔开的格");
    // Index 4 is sheet row 5, which lies in the gap between the last data row and C6, so it reads
    // as empty.
    QTest::newRow("xlsx row in the gap") << a << 0 << 4 << 2 << QString();
    QTest::newRow("xlsx second sheet") << a << 1 << 1 << 1 << QStringLiteral("你好");

    const QString b = QStringLiteral("xlsxwriter.xlsx");
    QTest::newRow("rich text runs") << b << 0 << 0 << 0 << QStringLiteral("红色文字");
    QTest::newRow("Chinese date format") << b << 0 << 1 << 0 << QStringLiteral("2023-12-31");
    // The cached result 0.30000000000000004 is shown rounded, the way numberText prints it.
    QTest::newRow("formula result as shown") << b << 0 << 2 << 0 << QStringLiteral("0.3");
    QTest::newRow("xlsxwriter number") << b << 0 << 3 << 0 << QStringLiteral("13912345678");
    // The money format is not a date, so the number keeps its plain text without grouping, fixed
    // decimals or the unit.
    QTest::newRow("money format is no date") << b << 0 << 4 << 0 << QStringLiteral("1234.5");

    // The same date as in the other files, stored under the 1904 system, must read to the same
    // text.
    QTest::newRow("1904 date system") << QStringLiteral("mac.xlsx") << 0 << 0 << 0 << QStringLiteral("2024-03-05");

    const QString c = QStringLiteral("inline.xlsx");
    QTest::newRow("inline string") << c << 0 << 0 << 0 << QStringLiteral("你好，世界");
    QTest::newRow("inline rich text") << c << 0 << 1 << 0 << QStringLiteral("斜体正文");
    QTest::newRow("inline after gap") << c << 0 << 2 << 2 << QStringLiteral("第三行第三列");

    const QString x = QStringLiteral("xlwt.xls");
    QTest::newRow("xls text") << x << 0 << 1 << 0 << QStringLiteral("李四");
    QTest::newRow("xls header") << x << 0 << 0 << 3 << QStringLiteral("日期");
    QTest::newRow("xls 11 digits") << x << 0 << 1 << 1 << QStringLiteral("13912345678");
    QTest::newRow("xls 13 digits") << x << 0 << 1 << 2 << QStringLiteral("6901234567892");
    QTest::newRow("xls 1.5") << x << 0 << 2 << 2 << QStringLiteral("1.5");
    QTest::newRow("xls date") << x << 0 << 1 << 3 << QStringLiteral("2024-03-05");
    QTest::newRow("xls empty cell") << x << 0 << 2 << 0 << QString();
    // xlwt's row 4, column 3 is D5, which comes after the empty fourth row.
    QTest::newRow("xls after a gap") << x << 0 << 4 << 3 << QStringLiteral("隔开");
}

void tst_Workbook::cells()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    const Workbook::Sheet s = this->sheet(file, sheet);
    // A failed open or read in sheet() gives an empty sheet, and this check catches it before the
    // cell comparison.
    QVERIFY(s.rowCount() > 0);
    QCOMPARE(s.cell(row, column), text);
}

void tst_Workbook::sheetsAndShape()
{
    QString error;
    const auto a = Workbook::open(fixture(QStringLiteral("openpyxl.xlsx")), &error);
    QVERIFY2(a, qPrintable(error));
    QCOMPARE(a->format(), Workbook::Format::Xlsx);
    QCOMPARE(a->sheetNames(), (QStringList{QStringLiteral("客户"), QStringLiteral("第二页")}));
    const Workbook::Sheet first = sheet(QStringLiteral("openpyxl.xlsx"), 0);
    QCOMPARE(first.name, QStringLiteral("客户"));
    // Six rows: the header, two data rows, two empty rows and row 6 holding C6. The seven columns
    // come from the header.
    QCOMPARE(first.rowCount(), 6);
    QCOMPARE(first.columnCount(), 7);
    QCOMPARE(first.rows.at(1).size(), 6); // the empty G2 does not lengthen its row
    // Row 4 has no cells, so its list is empty instead of padded.
    QVERIFY(first.rows.at(3).isEmpty());

    const auto x = Workbook::open(fixture(QStringLiteral("xlwt.xls")), &error);
    QVERIFY2(x, qPrintable(error));
    QCOMPARE(x->format(), Workbook::Format::Xls);
    QCOMPARE(x->sheetNames(), (QStringList{QStringLiteral("客户"), QStringLiteral("空白页")}));
    const auto blank = x->readSheet(1, &error);
    QVERIFY2(blank, qPrintable(error));
    // A sheet with no cells reads successfully and has zero rows.
    QCOMPARE(blank->rowCount(), 0);
    // Index 2 is past the file's two sheets, so reading fails and an error text is set.
    QVERIFY(!x->readSheet(2, &error));
    QVERIFY(!error.isEmpty());
}

// Lists, in the order of s.damaged, the cells whose numbers need more than 15 significant digits:
// C3 and D3 in openpyxl.xlsx, and B3 (row 2, column 1) in xlwt.xls.
void tst_Workbook::longFloatsAreReportedDamaged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("xlsx") << QStringLiteral("openpyxl.xlsx") << QStringList{QStringLiteral("C3"), QStringLiteral("D3")};
    QTest::newRow("xls") << QStringLiteral("xlwt.xls") << QStringList{QStringLiteral("B3")};
}

void tst_Workbook::longFloatsAreReportedDamaged()
{
    QFETCH(QString, file);
    QFETCH(QStringList, cells);
    const Workbook::Sheet s = sheet(file, 0);
    QStringList names;
    for (const Workbook::DamagedCell &d : s.damaged) {
        names << d.cellName();
        // The reason has to mention the 15-digit limit.
        QVERIFY2(d.reason.contains(QStringLiteral("15位")), qPrintable(d.reason));
        QVERIFY(s.cell(d.row, d.column).isEmpty()); // never the rounded value
        // damagedAt has to return the very entry held in s.damaged, compared by address, not an
        // equal copy.
        QCOMPARE(s.damagedAt(d.row, d.column), &d);
    }
    // Only these cells may be damaged; every other number in these sheets fits in 15 digits.
    QCOMPARE(names, cells);
    // The first entry is 12345678901234567 in both files, and its reason quotes the rounded value.
    QVERIFY(s.damaged.first().reason.contains(QStringLiteral("1.23456789012346E+16")));
}

// The same four rows, written as UTF-8, UTF-8 with a byte order mark, GBK, and GBK with tabs, must
// all read to identical rows.
void tst_Workbook::textTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("UTF-8") << QStringLiteral("utf8.csv");
    QTest::newRow("UTF-8 with BOM") << QStringLiteral("bom.csv");
    QTest::newRow("GBK") << QStringLiteral("gbk.csv");
    QTest::newRow("GBK tab separated") << QStringLiteral("tabs.txt");
}

void tst_Workbook::textTables()
{
    QFETCH(QString, file);
    QString error;
    const auto wb = Workbook::open(fixture(file), &error);
    QVERIFY2(wb, qPrintable(error));
    QCOMPARE(wb->format(), Workbook::Format::Text);
    QCOMPARE(wb->sheetNames().size(), 1);
    const Workbook::Sheet s = sheet(file, 0);
    // The csv writer quoted the fields that hold quotes, a comma or a line break; each comes back
    // as a single cell with its doubled quotes undone. The third row's trailing empty field is
    // dropped, just as the empty G2 is in the xlsx file.
    const QList<QStringList> expected = {
        {QStringLiteral("短信内容"), QStringLiteral("备注")},
        {QStringLiteral("你好，\"朋友\""), QStringLiteral("逗号,在里面")},
        {QStringLiteral("两行\n文字")},
        {QStringLiteral("13912345678"), QStringLiteral("末尾")},
    };
    QCOMPARE(s.rows, expected);
}

// None of these files may open: half of a real xlsx, a run of every byte value, text named as
// xlsx, a bare compound-file header, a zip with no workbook part, a PNG, and a file never written.
void tst_Workbook::refusedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated xlsx") << QStringLiteral("truncated.xlsx");
    QTest::newRow("garbage named xls") << QStringLiteral("garbage.xls");
    QTest::newRow("text named xlsx") << QStringLiteral("text.xlsx");
    QTest::newRow("compound file header only") << QStringLiteral("ole-garbage.xls");
    QTest::newRow("zip without workbook") << QStringLiteral("other.xlsx");
    QTest::newRow("picture") << QStringLiteral("image.png");
    QTest::newRow("missing file") << QStringLiteral("missing.xlsx");
}

void tst_Workbook::refusedFiles()
{
    QFETCH(QString, file);
    QString error;
    const auto wb = Workbook::open(fixture(file), &error);
    QVERIFY(!wb);
    QVERIFY(!error.isEmpty());
    // The error must mention either Excel or 文件.
    QVERIFY2(error.contains(QStringLiteral("Excel")) || error.contains(QStringLiteral("文件")), qPrintable(error));
}

void tst_Workbook::oversizedPartIsRefusedWithoutUnpacking()
{
    const QString path = fixture(QStringLiteral("bomb.xlsx"));
    // The fixture's sheet1.xml holds 260 MiB of spaces, compressed to under 4 MiB on disk.
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
    QString error;
    const auto wb = Workbook::open(path, &error);
    QVERIFY2(wb, qPrintable(error)); // the names are fine
    // Reading that sheet fails, and the error has to say it is too large.
    QVERIFY(!wb->readSheet(0, &error));
    QVERIFY2(error.contains(QStringLiteral("太大")), qPrintable(error));
    QVERIFY(wb->readSheet(1, &error)); // the other sheet still reads
}

QTEST_GUILESS_MAIN(tst_Workbook)
#include "tst_Workbook.moc"
