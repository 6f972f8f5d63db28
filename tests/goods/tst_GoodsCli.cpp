/*
 * Runs the goods subcommands of the command-line tool in a child process against a temporary home,
 * then checks exit codes, standard output and standard error. initTestCase writes the workbooks
 * once. importThenFind imports them and searches the result, and badUse feeds malformed command
 * lines. Between runs the test closes its own database connection and later reads the tables
 * directly to see what the child wrote.
 */
#include "CliRun.h"
#include "TestHome.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsTypes.h"

#include <QProcess>
#include <QtTest>

namespace {

// good.xlsx has a header, two goods and a blank row between them whose only value sits in a sixth,
// untitled column. bad.xlsx is the same sheet plus a fifth row whose retail price is the text abc.
// Exit status 77 marks a missing openpyxl module.
const char *fixtureScript = R"PY(
import sys, os
try:
    import openpyxl
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)
d = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['产品名称', '货号', '单位', '零售单价', '条码'])
ws.append(['可口可乐', 'K001', '瓶', 3, 6901234567892])
ws.append([None, None, None, None, None, 'x'])
ws.append(['矿泉水', 'K002', '瓶', 1.5, 6920000000017])
wb.save(os.path.join(d, 'good.xlsx'))
ws.append(['坏行', 'K003', '瓶', 'abc', None])
wb.save(os.path.join(d, 'bad.xlsx'))
)PY";

} // namespace

// tangyue-cli goods: import and find from the command line.
class tst_GoodsCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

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

    void importThenFind()
    {
        TestHome home;
        const qint64 drinks = GoodsTypes::save({0, "01", "饮料", ""});
        GoodsTypes::save({0, "02", "食品", ""});
        Db::closeConnection();

        // Two categories: the tool must be told which.
        CliResult r = runCliIn(home.path(), {"goods", "import", m_dir.filePath("good.xlsx")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("请选择要导入的目录！"));
        r = runCliIn(home.path(), {"goods", "import", m_dir.filePath("good.xlsx"), "--category", "日用品"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("商品类别不存在：日用品"));
        r = runCliIn(home.path(), {"goods", "import", m_dir.filePath("bad.xlsx"), "--category", "饮料"});
        QCOMPARE(r.exitCode, 1);
        // Row numbers count the header, so the appended row is sheet row 5.
        QVERIFY(r.err.contains("第5行："));
        QVERIFY(r.err.contains("零售单价不是数字:abc"));
        QVERIFY(r.err.contains("EXCEL数据有错误！请检查。"));
        // The failed import left the table empty: one bad row blocks the whole sheet.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib"), 0);
        Db::closeConnection();

        r = runCliIn(home.path(), {"goods", "import", m_dir.filePath("good.xlsx"), "--category", "饮料"});
        QCOMPARE(r.exitCode, 0);
        // The row whose only value lies outside the titled columns counts as empty, not as a
        // record.
        QCOMPARE(r.out, QString("Excel文件共有记录2条。\n导入的有效记录2条。\n删除的空记录1条。\n"));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsTypeId = ?", {drinks}), 2);
        const qint64 cola = GoodsCatalogue::findByBarcode("6901234567892").value(0).id;
        QVERIFY(cola > 0);
        Db::closeConnection();

        // Each match prints one line: tab-separated id, goods number, name, barcode, unit, price
        // and a final 0. The barcode, the goods number, the lowercase form of the GOODSPY code and
        // a name prefix must each find exactly the cola.
        const QString colaLine = QString("%1\tK001\t可口可乐\t6901234567892\t瓶\t3\t0\n").arg(cola);
        for (const QString &text : QStringList{"6901234567892", "K001", "kkkl", "可口"}) {
            r = runCliIn(home.path(), {"goods", "find", text});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.out, colaLine);
        }
        r = runCliIn(home.path(), {"goods", "find", "泉"}); // contains: the slow path
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("\t矿泉水\t"));
        // Finding nothing is not an error: exit 0, empty output, and the message goes to standard
        // error.
        r = runCliIn(home.path(), {"goods", "find", "没有这个"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.contains("记录不存在！"));
    }

    void badUse()
    {
        TestHome home;
        Db::closeConnection();
        // Missing arguments or an unknown subcommand fail with exit 1 and print the usage text.
        for (const QStringList &args :
             QList<QStringList>{QStringList{"goods"}, QStringList{"goods", "find"}, QStringList{"goods", "import"},
                                QStringList{"goods", "sell", "x"}}) {
            const CliResult r = runCliIn(home.path(), args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.err.contains("用法："));
        }
        // An import naming a file that does not exist still fails, with some message on standard
        // error.
        const CliResult r = runCliIn(home.path(), {"goods", "import", home.file("missing.xlsx")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_GoodsCli)
#include "tst_GoodsCli.moc"
