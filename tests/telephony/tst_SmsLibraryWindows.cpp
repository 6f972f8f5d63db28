/*
 * Drives the message-library windows as a user would, starting from empty tables. Message boxes go
 * to the home's scripted prompt, which records their texts and answers from a plan or from a
 * default. Each onDialog handler is set up before the click that opens its dialog and acts on that
 * dialog while it is open. Checks then look at the library window, the SmsLibrary functions and
 * any files written. initTestCase registers the telephony windows so WindowRegistry can build them
 * by name.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Workbook.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/SmsLibrary.h"
#include "telephony/ui/SmsCategoryList.h"
#include "telephony/ui/TFEditSMSType.h"
#include "telephony/ui/TFEditSmsLib.h"
#include "telephony/ui/TFManSmsLib.h"
#include "telephony/ui/TFSmsImport.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// The message library's windows, from an empty database, driven as a user would with the scripted prompt.
class tst_SmsLibraryWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void fromEmptyDatabaseToAChosenText();
    void categoryEditorRefusesTakenNames();
    void deletingACategory_data();
    void deletingACategory();
    void categoryListWindow();
    void importThroughTheWindow();
    void importRefusesFilesThatAreNoWorkbooks();
    void exportWritesTheShownMessages();
    void opensFromTheMainWindow();

private:
    // Clicks the row first so it is selected, then double-clicks the centre of its first cell.
    static void doubleClickRow(TFManSmsLib &w, int row);

    TestHome *m_home = nullptr;
    QTemporaryDir m_files;
};

void tst_SmsLibraryWindows::initTestCase()
{
    m_home = new TestHome;
    QVERIFY(m_files.isValid());
    registerTelephonyWindows();
}

void tst_SmsLibraryWindows::cleanupTestCase()
{
    WindowRegistry::clear();
    delete std::exchange(m_home, nullptr);
}

void tst_SmsLibraryWindows::init()
{
    m_home->prompt().clear();
    // Confirmations that a test does not plan are answered Yes.
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    Sql::run(QStringLiteral("DELETE FROM S_SMS"));
    Sql::run(QStringLiteral("DELETE FROM S_SmsClass"));
}

void tst_SmsLibraryWindows::doubleClickRow(TFManSmsLib &w, int row)
{
    QTableView *view = w.grid()->view();
    const QPoint at = view->visualRect(w.model()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Opened through the registry with choose set, as a composer would, so a double-click accepts the
// dialog and hands back the text.
void tst_SmsLibraryWindows::fromEmptyDatabaseToAChosenText()
{
    // As a composer opens it.
    std::unique_ptr<QDialog> lib(qobject_cast<QDialog *>(
        WindowRegistry::create(QStringLiteral("TFManSmsLib"), {{QStringLiteral("choose"), true}})));
    QVERIFY(lib);
    auto &w = *qobject_cast<TFManSmsLib *>(lib.get());
    QCOMPARE(w.windowTitle(), QStringLiteral("短信库管理"));
    QCOMPARE(w.tree()->topLevelItemCount(), 1);
    QCOMPARE(w.tree()->topLevelItem(0)->text(0), QStringLiteral("所有短信类别"));
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：0"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    onDialog<TFEditSMSType>([](TFEditSMSType &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("编辑短信类别"));
        d.nameEdit()->setText(QStringLiteral("节日祝福"));
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
    });
    // The new category becomes the current tree item, so the next dialog starts in it.
    w.button("BB_addClass")->click();
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 1);
    QCOMPARE(w.tree()->currentItem()->text(0), QStringLiteral("节日祝福"));
    const qint64 classId = w.currentClassId();
    QVERIFY(classId > 0);

    onDialog<TFEditSmsLib>([](TFEditSmsLib &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("编辑短信库"));
        QCOMPARE(d.categoryBox()->currentText(), QStringLiteral("节日祝福"));
        // An empty text counts against 160. The 12-character text below (新年快乐 4, ， 1, O'Neil 6, ！
        // 1) switches the label to Chinese and 70.
        QCOMPARE(d.lengthLabel()->text(), QStringLiteral("(英文：0/160)"));
        d.contentEdit()->setPlainText(QStringLiteral("新年快乐，O'Neil！"));
        QCOMPARE(d.lengthLabel()->text(), QStringLiteral("(中文：12/70)"));
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
    });
    w.button("BB_new")->click();
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：1"));
    // Saving a valid message raises no message box.
    QVERIFY(m_home->prompt().boxes().isEmpty());

    // An empty text is refused and the editor stays.
    onDialog<TFEditSmsLib>([this](TFEditSmsLib &d) {
        d.contentEdit()->setPlainText(QStringLiteral("  "));
        d.findChild<QPushButton *>(QStringLiteral("BB_save"))->click();
        QVERIFY(d.isVisible());
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("请填写短信内容。"));
    });
    w.button("BB_new")->click();
    QCOMPARE(SmsLibrary::messageCount(), 1);

    // The root shows every message; a double-click hands the text over.
    w.selectClass(0);
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：1"));
    doubleClickRow(w, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.property("chosenText").toString(), QStringLiteral("新年快乐，O'Neil！"));
}

void tst_SmsLibraryWindows::categoryEditorRefusesTakenNames()
{
    const qint64 sale = SmsLibrary::addCategory(QStringLiteral("促销"));
    SmsLibrary::addCategory(QStringLiteral("问候"));
    TFManSmsLib w;
    w.selectClass(sale);
    onDialog<TFEditSMSType>([this](TFEditSMSType &d) {
        QCOMPARE(d.nameEdit()->text(), QStringLiteral("促销"));
        d.nameEdit()->setText(QStringLiteral("问候"));
        // A refused name keeps the editor open with the reason in the prompt. The second save with
        // a free name closes it.
        d.BB_saveClick();
        QVERIFY(d.isVisible());
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("短信类别“问候”已经存在，请换一个名称。"));
        d.nameEdit()->setText(QStringLiteral("新品"));
        d.BB_saveClick();
    });
    w.button("BB_editClass")->click();
    // Renaming keeps the category's id and selection and changes only its name.
    QCOMPARE(w.currentClassId(), sale);
    QCOMPARE(w.tree()->currentItem()->text(0), QStringLiteral("新品"));
    QCOMPARE(SmsLibrary::categoryName(sale), QStringLiteral("新品"));

    // The root is no category to rename.
    w.selectClass(0);
    w.button("BB_editClass")->click();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("请选择要修改的短信类别。"));
}

void tst_SmsLibraryWindows::deletingACategory_data()
{
    // Answers are used in order: first to delete the category, then to delete its messages. Any No
    // leaves everything as it was.
    QTest::addColumn<QList<Prompt::Answer>>("answers");
    QTest::addColumn<bool>("gone");
    QTest::newRow("yes, yes") << QList<Prompt::Answer>{Prompt::Yes, Prompt::Yes} << true;
    QTest::newRow("no") << QList<Prompt::Answer>{Prompt::No} << false;
    QTest::newRow("yes, then no to its messages") << QList<Prompt::Answer>{Prompt::Yes, Prompt::No} << false;
}

void tst_SmsLibraryWindows::deletingACategory()
{
    QFETCH(QList<Prompt::Answer>, answers);
    QFETCH(bool, gone);
    const qint64 a = SmsLibrary::addCategory(QStringLiteral("旧活动"));
    const qint64 b = SmsLibrary::addCategory(QStringLiteral("问候"));
    SmsLibrary::addMessage(a, QStringLiteral("一"));
    SmsLibrary::addMessage(a, QStringLiteral("二"));
    SmsLibrary::addMessage(b, QStringLiteral("三"));
    TFManSmsLib w;
    w.selectClass(a);
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：2"));
    m_home->prompt().plan(answers);
    w.button("BB_deleteClass")->click();
    // The second question gives the message count, here a's two.
    QCOMPARE(m_home->prompt().texts().first(), QStringLiteral("确定要删除类别：旧活动　吗？"));
    if (answers.size() > 1)
        QCOMPARE(m_home->prompt().texts().at(1), QStringLiteral("类别“旧活动”中的2条短信将一并删除，继续吗？"));
    QCOMPARE(SmsLibrary::messageCount(), gone ? 1 : 3);
    QCOMPARE(SmsLibrary::categories().size(), gone ? 1 : 2);
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), gone ? 1 : 2);
    // Afterwards the label shows the one remaining message, from b.
    QCOMPARE(w.countLabel()->text(), gone ? QStringLiteral("记录数：1") : QStringLiteral("记录数：2"));
}

void tst_SmsLibraryWindows::categoryListWindow()
{
    SmsLibrary::addCategory(QStringLiteral("问候"));
    TFManSmsLib w;
    // The list window is opened from the library, and the category editor is opened from inside
    // it, so the handlers nest.
    onDialog<SmsCategoryList>([](SmsCategoryList &list) {
        QCOMPARE(list.windowTitle(), QStringLiteral("管理短信类别"));
        QCOMPARE(list.list()->count(), 1);
        onDialog<TFEditSMSType>([](TFEditSMSType &d) {
            d.nameEdit()->setText(QStringLiteral("促销"));
            d.BB_saveClick();
        });
        list.BB_addClick();
        QCOMPARE(list.list()->count(), 2);
        QCOMPARE(list.list()->item(0)->text(), QStringLiteral("促销")); // ordered by name
        QCOMPARE(list.list()->currentItem()->text(), QStringLiteral("促销"));
        list.findChild<QPushButton *>(QStringLiteral("BB_close"))->click();
    });
    w.button("BB_manClass")->click();
    // The tree is rebuilt after the list window closes, so it shows the category added there.
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 2); // the library shows what the list changed
}

namespace {

// Writes a workbook whose first sheet is left empty and whose second sheet holds the data: text,
// empty cell, 17-digit number, text with a quote, phone number. Returns the script's stderr on
// failure, or an empty string on success.
QString writeWorkbook(const QString &path)
{
    const QString script = QStringLiteral("import sys\n"
                                          "import openpyxl\n"
                                          "wb = openpyxl.Workbook()\n"
                                          "wb.active.title = '说明'\n"
                                          "ws = wb.create_sheet('短信')\n"
                                          "ws.append(['序号', '短信内容'])\n"
                                          "ws.append([1, '欢迎光临'])\n"
                                          "ws.append([2, None])\n"
                                          "ws.append([3, 12345678901234567])\n"
                                          "ws.append([4, \"It's 周年庆\"])\n"
                                          "ws.append([5, 13912345678])\n"
                                          "wb.save(sys.argv[1])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForStarted() || !python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("python3 with python3-openpyxl failed: ") +
               QString::fromUtf8(python.readAllStandardError());
    return QString();
}

} // namespace

void tst_SmsLibraryWindows::importThroughTheWindow()
{
    const QString path = m_files.filePath(QStringLiteral("短信库.xlsx"));
    const QString failed = writeWorkbook(path);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const qint64 hello = SmsLibrary::addCategory(QStringLiteral("问候"));
    TFManSmsLib w;
    w.selectClass(hello);
    onDialog<TFSmsImport>([&](TFSmsImport &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("导入短信库"));
        QCOMPARE(d.categoryBox()->currentText(), QStringLiteral("问候"));
        d.findChild<QPushButton *>(QStringLiteral("BB_import"))->click();
        // Importing before any file is chosen is refused with a message.
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("请选择要导入的Excel文件！"));

        QVERIFY(d.openFile(path));
        QCOMPARE(d.sheetBox()->count(), 2);
        QCOMPARE(d.sheetBox()->itemText(1), QStringLiteral("短信"));
        // The first sheet has no 短信内容 title, so no column is picked. Showing the second sheet maps
        // the column by its title.
        QCOMPARE(d.columnBox()->currentText(), QStringLiteral("空")); // the first sheet has no such title
        QVERIFY(d.showSheet(1));
        QCOMPARE(d.recordsLabel()->text(), QStringLiteral("共5条记录"));
        QCOMPARE(d.preview()->rowCount(), 5);
        QCOMPARE(d.preview()->item(4, 1)->text(), QStringLiteral("13912345678"));
        QCOMPARE(d.columnBox()->currentText(), QStringLiteral("短信内容")); // mapped by its title
        // A typed name that matches no category creates it during the import, so 问候 gets nothing.
        d.categoryBox()->setCurrentText(QStringLiteral("导入的"));
        d.findChild<QPushButton *>(QStringLiteral("BB_import"))->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    w.button("BB_import")->click();
    const ScriptedPrompt::Box report = m_home->prompt().boxes().last();
    QCOMPARE(report.caption, QStringLiteral("保存完成"));
    const QString errorInfo = AppHome::filePath(QStringLiteral("ErrorInfo.txt"));
    // The five records split into 3 valid, 1 empty and 1 error. The error is the 17-digit number
    // in sheet row 4 (B4), counting the title as row 1.
    QCOMPARE(report.text,
             QStringLiteral("Excel文件共有记录5条。\r\n\r\n导入的有效记录3条\r\n\r\n删除的空记录1条\r\n\r\n"
                            "有错误的记录1条，没有导入，详见：") +
                 errorInfo);
    QFile f(errorInfo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).startsWith(QStringLiteral("第4行：B4单元格，")));
    // This file's init does not remove the report, so it is deleted here.
    f.remove();

    const qint64 imported = SmsLibrary::categoryId(QStringLiteral("导入的"));
    QVERIFY(imported > 0);
    QCOMPARE(SmsLibrary::messageCount(imported), 3);
    QCOMPARE(SmsLibrary::messageCount(hello), 0);
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 2); // the new category is in the tree
}

void tst_SmsLibraryWindows::importRefusesFilesThatAreNoWorkbooks()
{
    const QString path = m_files.filePath(QStringLiteral("notes.xlsx"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a workbook\n");
    }
    TFSmsImport d;
    // The .xlsx name alone is not enough: text contents are refused, and no sheets are listed.
    QVERIFY(!d.openFile(path));
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("该文件不是Excel文件！"));
    QCOMPARE(d.sheetBox()->count(), 0);
    d.findChild<QPushButton *>(QStringLiteral("BB_import"))->click();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("请选择要导入的Excel文件！"));
    QCOMPARE(SmsLibrary::messageCount(), 0);
}

void tst_SmsLibraryWindows::exportWritesTheShownMessages()
{
    const qint64 a = SmsLibrary::addCategory(QStringLiteral("甲"));
    const qint64 b = SmsLibrary::addCategory(QStringLiteral("乙"));
    SmsLibrary::addMessage(a, QStringLiteral("第一条，含\"引号\""));
    SmsLibrary::addMessage(a, QStringLiteral("13912345678"));
    SmsLibrary::addMessage(b, QStringLiteral("别的类别"));
    TFManSmsLib w;
    w.selectClass(a);
    const QString path = m_files.filePath(QStringLiteral("导出.xlsx"));
    // Writes only the selected category's two messages, under one 短信内容 title, so the sheet has 3
    // rows.
    QVERIFY(w.exportMessages(path));
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("导出完成"));
    // Read back by the import's own reader: the text the user sees, the number as typed.
    const auto wb = Workbook::open(path);
    QVERIFY(wb);
    const auto sheet = wb->readSheet(0);
    QVERIFY(sheet);
    QCOMPARE(sheet->rows.value(0).value(0), QStringLiteral("短信内容"));
    QCOMPARE(sheet->rowCount(), 3);
    QCOMPARE(sheet->cell(1, 0), QStringLiteral("第一条，含\"引号\""));
    // The phone number reads back as the digits as typed.
    QCOMPARE(sheet->cell(2, 0), QStringLiteral("13912345678"));
    QVERIFY(QFile::remove(path));
}

void tst_SmsLibraryWindows::opensFromTheMainWindow()
{
    registerCoreModules();
    QStringList opened;
    // Records each window name and builds the window only to check its type, so nothing is shown.
    // The window is destroyed when the lambda returns.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *parent) {
        opened << name;
        std::unique_ptr<QWidget> window(WindowRegistry::create(name, args, parent));
        return qobject_cast<TFManSmsLib *>(window.get()) ? 1 : 0;
    });
    {
        // Scoped so the main window is gone before the opener is cleared.
        TFMainFrm main;
        main.setUserName(QStringLiteral("张三"));
        main.runCommand(QStringLiteral("sms.library"));
    }
    // Clears the opener so the lambda, which captures a local list, is not called once this
    // function returns.
    WindowRegistry::setOpener({});
    QCOMPARE(opened, QStringList{QStringLiteral("TFManSmsLib")});
}

QTEST_MAIN(tst_SmsLibraryWindows)
#include "tst_SmsLibraryWindows.moc"
