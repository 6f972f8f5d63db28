/*
 * Tests SmsLibrary's category and message functions, its paged list, and its workbook import
 * against a real database. One TestHome serves the whole class, and init empties both tables and
 * removes the error report before each test. Workbooks are made by running python3 with openpyxl
 * into a temporary directory, and are read back through Workbook before import. The import tests
 * check the counts it reports, the error file it writes, and that a failing import leaves no rows
 * and no new category.
 */
#include "TestHome.h"
#include "common/AppHome.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "telephony/SmsLibrary.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The message library's two tables through their one owner: category names, messages, the import.
class tst_SmsLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void categoryNames_data();
    void categoryNames();
    void quotesAreValues();
    void removingACategoryTakesItsMessages();
    void listModel();
    void importFromWorkbook();
    void importIsAllOrNothing();
    void importRefusesBadChoices_data();
    void importRefusesBadChoices();

private:
    // Returns a category's message texts in the order they were added, with the id passed as a
    // bound value.
    static QStringList contents(qint64 classId);

    // Owned here and deleted in cleanupTestCase, so one home lasts across all test functions.
    TestHome *m_home = nullptr;
    QTemporaryDir m_files;
};

void tst_SmsLibrary::initTestCase()
{
    // Made on the heap so the home outlives each test function and is torn down once, at the end.
    m_home = new TestHome;
    QVERIFY(m_files.isValid());
}

void tst_SmsLibrary::cleanupTestCase()
{
    delete std::exchange(m_home, nullptr);
}

void tst_SmsLibrary::init()
{
    Sql::run(QStringLiteral("DELETE FROM S_SMS"));
    Sql::run(QStringLiteral("DELETE FROM S_SmsClass"));
    // Removing the report keeps a file from an earlier test or run out of the import checks.
    QFile::remove(AppHome::filePath(QStringLiteral("ErrorInfo.txt")));
}

QStringList tst_SmsLibrary::contents(qint64 classId)
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsContent FROM S_SMS WHERE ClassId = ? ORDER BY SmsID"), {classId});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Every row starts from the categories 促销 and 问候. "rename" always acts on 促销, and names lists the
// stored names afterwards.
void tst_SmsLibrary::categoryNames_data()
{
    QTest::addColumn<QString>("action"); // add or rename (the category 促销)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // a part of the refusal; empty: accepted
    QTest::addColumn<QStringList>("names");

    const QString taken = QStringLiteral("已经存在");
    QTest::newRow("add new") << "add" << QStringLiteral("节日") << QString()
                             << QStringList{QStringLiteral("促销"), QStringLiteral("节日"), QStringLiteral("问候")};
    QTest::newRow("add taken") << "add" << QStringLiteral("问候") << taken
                               << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    // Surrounding spaces are trimmed before the duplicate check, so "  问候 " counts as taken.
    QTest::newRow("add taken with spaces")
        << "add" << QStringLiteral("  问候 ") << taken << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    QTest::newRow("add blank") << "add" << QStringLiteral("   ") << QStringLiteral("请填写")
                               << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    // 51 characters are refused, with a reason that mentions 50.
    QTest::newRow("add too long") << "add" << QString(51, u'长') << QStringLiteral("50")
                                  << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    // Renaming a category to its current name succeeds instead of counting as a clash with itself.
    QTest::newRow("rename to its own name") << "rename" << QStringLiteral("促销") << QString()
                                            << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    QTest::newRow("rename to a taken name")
        << "rename" << QStringLiteral("问候") << taken << QStringList{QStringLiteral("促销"), QStringLiteral("问候")};
    // The new name is stored trimmed, as 新品.
    QTest::newRow("rename to a new name") << "rename" << QStringLiteral(" 新品 ") << QString()
                                          << QStringList{QStringLiteral("新品"), QStringLiteral("问候")};
}

void tst_SmsLibrary::categoryNames()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QFETCH(QStringList, names);
    const qint64 sale = SmsLibrary::addCategory(QStringLiteral("促销"));
    QVERIFY(sale > 0);
    QVERIFY(SmsLibrary::addCategory(QStringLiteral("问候")) > 0);

    QString why;
    // addCategory signals success with a positive id, and renameCategory with true. Both fill why
    // only when they refuse.
    const bool done = action == QLatin1String("add") ? SmsLibrary::addCategory(name, &why) > 0
                                                     : SmsLibrary::renameCategory(sale, name, &why);
    QCOMPARE(done, problem.isEmpty());
    // An accepted change must leave why empty, and a refusal must explain itself with the expected
    // phrase.
    QVERIFY2(problem.isEmpty() ? why.isEmpty() : why.contains(problem), qPrintable(why));
    QStringList stored;
    for (const SmsLibrary::Category &c : SmsLibrary::categories())
        stored << c.name;
    QCOMPARE(stored, names); // ordered by name, unchanged on a refusal
}

// Quotes and SQL fragments in names and texts must come back unchanged and must not alter any
// table.
void tst_SmsLibrary::quotesAreValues()
{
    const QString name = QStringLiteral("O'Neil's 店");
    const QString text = QStringLiteral("Don't miss it'); DELETE FROM S_SMS; --");
    const qint64 id = SmsLibrary::addCategory(name);
    QVERIFY(id > 0);
    QCOMPARE(SmsLibrary::categoryId(name), id);
    QCOMPARE(SmsLibrary::findOrAddCategory(name), id);
    // A second add of the same name returns 0, which shows the duplicate lookup also matched the
    // quoted name.
    QCOMPARE(SmsLibrary::addCategory(name), 0); // the check reads the quote as a value too
    const qint64 sms = SmsLibrary::addMessage(id, text);
    SmsLibrary::addMessage(id, QStringLiteral("第二条"));
    QCOMPARE(SmsLibrary::message(sms)->content, text);
    // The struct is filled as id, category, content, and only the content changes.
    SmsLibrary::updateMessage({sms, id, text + QStringLiteral("'")});
    QCOMPARE(contents(id), (QStringList{text + QStringLiteral("'"), QStringLiteral("第二条")}));
    // A whitespace-only text throws DbError instead of being stored, and the count stays at 2.
    QVERIFY_THROWS_EXCEPTION(DbError, SmsLibrary::addMessage(id, QStringLiteral("  \n")));
    QCOMPARE(SmsLibrary::messageCount(id), 2);
}

void tst_SmsLibrary::removingACategoryTakesItsMessages()
{
    const qint64 a = SmsLibrary::addCategory(QStringLiteral("甲"));
    const qint64 b = SmsLibrary::addCategory(QStringLiteral("乙"));
    SmsLibrary::addMessage(a, QStringLiteral("a1"));
    SmsLibrary::addMessage(a, QStringLiteral("a2"));
    const qint64 kept = SmsLibrary::addMessage(b, QStringLiteral("b1"));
    QCOMPARE(SmsLibrary::messageCount(), 3);
    // Returns the number of messages removed along with the category, here a's two.
    QCOMPARE(SmsLibrary::removeCategory(a), 2);
    QCOMPARE(SmsLibrary::categories().size(), 1);
    QCOMPARE(SmsLibrary::messageCount(), 1);
    QVERIFY(SmsLibrary::message(kept));
    // Ids that match nothing are ignored: only kept is removed, so the result is 1.
    QCOMPARE(SmsLibrary::removeMessages({kept, kept + 1000}), 1);
    QCOMPARE(SmsLibrary::messageCount(b), 0);
}

void tst_SmsLibrary::listModel()
{
    const qint64 a = SmsLibrary::addCategory(QStringLiteral("甲"));
    const qint64 b = SmsLibrary::addCategory(QStringLiteral("乙"));
    // i % 3 is zero for 0, 3, …, 447, so b gets 150 messages and a gets 300.
    for (int i = 0; i < 450; ++i)
        SmsLibrary::addMessage(i % 3 ? a : b, QStringLiteral("短信%1").arg(i));
    PagedQueryModel model;
    model.setPageSize(64);
    QAbstractItemModelTester tester(&model);
    // Category 0 means all categories. Each call only sets up the query, so reload is needed
    // before the rows are read.
    SmsLibrary::showMessages(model, 0);
    model.reload();
    QCOMPARE(model.rowCount(), 450);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("短信内容"));
    SmsLibrary::filterMessages(model, b);
    model.reload();
    QCOMPARE(model.rowCount(), 150);
    QCOMPARE(model.value(0, QStringLiteral("SmsContent")).toString(), QStringLiteral("短信0"));
    // Rows follow insertion order inside a category, so the last of b's 150 is 短信447.
    QCOMPARE(model.value(149, QStringLiteral("SmsContent")).toString(), QStringLiteral("短信447"));
    QCOMPARE(model.value(149, QStringLiteral("ClassName")).toString(), QStringLiteral("乙"));
    // 150 filtered rows span three pages of 64 (64 + 64 + 22). The whole 450 would need eight.
    QVERIFY(model.loadedPageCount() < 4); // read by pages, not whole
}

namespace {

// A sheet written by openpyxl: titles, then texts, an empty cell, blanks, a number, a number that lost digits;
// then the extra texts, one a row.
QString writeWorkbook(const QString &path, const QStringList &extraTexts = {})
{
    // Sheet rows after the title row are: text with quotes, empty cell, blanks, a phone number as
    // an integer, a 17-digit integer, and two padded lines. Extra texts go into column B below
    // these. A second sheet makes sure readSheet(0) picks the first sheet.
    const QString script = QStringLiteral("import sys\n"
                                          "import openpyxl\n"
                                          "wb = openpyxl.Workbook()\n"
                                          "ws = wb.active\n"
                                          "ws.title = '短信'\n"
                                          "ws.append(['编号', '短信内容'])\n"
                                          "ws.append([1, \"祝您生意兴隆！店里的'周年庆'开始了\"])\n"
                                          "ws.append([2, None])\n"
                                          "ws.append([3, '   '])\n"
                                          "ws.append([4, 13912345678])\n"
                                          "ws.append([5, 12345678901234567])\n"
                                          "ws.append([6, '  两行\\n文字  '])\n"
                                          "for t in sys.argv[2:]:\n"
                                          "    ws.append([None, t])\n"
                                          "wb.create_sheet('其它')\n"
                                          "wb.save(sys.argv[1])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script, path} + extraTexts);
    // Returns the script's stderr as the failure text, or an empty string on success.
    if (!python.waitForStarted() || !python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("python3 with python3-openpyxl failed: ") +
               QString::fromUtf8(python.readAllStandardError());
    return QString();
}

} // namespace

void tst_SmsLibrary::importFromWorkbook()
{
    const QString path = m_files.filePath(QStringLiteral("library.xlsx"));
    const QString failed = writeWorkbook(path);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QString error;
    const auto wb = Workbook::open(path, &error);
    QVERIFY2(wb, qPrintable(error));
    const auto sheet = wb->readSheet(0, &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(SmsLibrary::columnTitles(*sheet), (QStringList{QStringLiteral("编号"), QStringLiteral("短信内容")}));

    const qint64 existing = SmsLibrary::addCategory(QStringLiteral("促销"));
    SmsLibrary::addMessage(existing, QStringLiteral("已有的"));
    QString problem;
    // Column 1 is column B. The six data rows split into 3 imported (text, phone number, trimmed
    // two-line text), 2 empty (None, blanks) and 1 invalid (the 17-digit number). The invalid row
    // is sheet row 6 because the title row is row 1.
    const SmsLibrary::ImportResult r = SmsLibrary::importColumn(*sheet, 1, QStringLiteral("促销"), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(r.records, 6);
    QCOMPARE(r.imported, 3);
    QCOMPARE(r.empty, 2);
    QCOMPARE(r.invalid.size(), 1);
    QCOMPARE(r.invalid.first().row, 6);
    QCOMPARE(r.invalid.first().cellName, QStringLiteral("B6"));
    // Imported texts are added after the category's existing message. The integer phone number
    // reads back as its digits, and the two-line cell loses its outer spaces but keeps its line
    // break.
    QCOMPARE(contents(existing),
             (QStringList{QStringLiteral("已有的"), QStringLiteral("祝您生意兴隆！店里的'周年庆'开始了"),
                          QStringLiteral("13912345678"), QStringLiteral("两行\n文字")}));

    // Into a category that does not exist yet: it is made with the messages.
    const SmsLibrary::ImportResult again = SmsLibrary::importColumn(*sheet, 1, QStringLiteral("新类别"));
    QCOMPARE(again.imported, 3);
    QCOMPARE(SmsLibrary::messageCount(SmsLibrary::categoryId(QStringLiteral("新类别"))), 3);

    // Writes the invalid rows to ErrorInfo.txt in the home and returns that path. Each line names
    // the row and cell, and the text shows the number as it was read.
    const QString report = SmsLibrary::writeErrorInfo(r.invalid);
    QCOMPARE(report, AppHome::filePath(QStringLiteral("ErrorInfo.txt")));
    QFile f(report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.startsWith(QStringLiteral("第6行：B6单元格，")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("1.23456789012346E+16")));
}

void tst_SmsLibrary::importIsAllOrNothing()
{
    const QString path = m_files.filePath(QStringLiteral("failing.xlsx"));
    const QString failed = writeWorkbook(path, {QStringLiteral("最后一条")});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The extra text lands in row 8, after the six fixed rows.
    const auto sheet = Workbook::open(path)->readSheet(0);
    QVERIFY(sheet);
    // The engine refuses the last row: the rows before it and the new category go too.
    Sql::run(QStringLiteral("CREATE TRIGGER refuse_last BEFORE INSERT ON S_SMS WHEN NEW.SmsContent = '最后一条' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger refuses only the last insert, so the earlier rows and the category created for
    // 半途 have to be undone along with it.
    QVERIFY_THROWS_EXCEPTION(DbError, SmsLibrary::importColumn(*sheet, 1, QStringLiteral("半途")));
    Sql::run(QStringLiteral("DROP TRIGGER refuse_last"));
    QCOMPARE(SmsLibrary::messageCount(), 0);
    QVERIFY(SmsLibrary::categories().isEmpty());
    // With the trigger gone, the same sheet imports the three usual texts plus 最后一条.
    QCOMPARE(SmsLibrary::importColumn(*sheet, 1, QStringLiteral("半途")).imported, 4);
}

void tst_SmsLibrary::importRefusesBadChoices_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("category");
    // -1 and 2 both fall outside the sheet's two columns. The long name is 60 characters, over the
    // 50 allowed.
    QTest::newRow("no column") << -1 << QStringLiteral("促销");
    QTest::newRow("column past the sheet") << 2 << QStringLiteral("促销");
    QTest::newRow("blank category") << 1 << QStringLiteral("  ");
    QTest::newRow("category name too long") << 1 << QString(60, u'类');
}

void tst_SmsLibrary::importRefusesBadChoices()
{
    QFETCH(int, column);
    QFETCH(QString, category);
    Workbook::Sheet sheet;
    sheet.rows = {{QStringLiteral("编号"), QStringLiteral("短信内容")}, {QStringLiteral("1"), QStringLiteral("你好")}};
    QString problem;
    // A refused choice is reported through problem instead of being thrown, with nothing imported
    // and no category made.
    const SmsLibrary::ImportResult r = SmsLibrary::importColumn(sheet, column, category, &problem);
    QVERIFY(!problem.isEmpty());
    QCOMPARE(r.imported, 0);
    QCOMPARE(SmsLibrary::messageCount(), 0);
    QVERIFY(SmsLibrary::categories().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SmsLibrary)
#include "tst_SmsLibrary.moc"
