/*
 * Tests goods dialogs whose questions are answered through the home's scripted prompt.
 * TFHowSendList edits a list file one entry per line. GoodsLists::save reports a failed write.
 * TFManGoodsType lists and deletes categories, and TFEditGoodsType checks a category's name. Each
 * test function gets a fresh TestHome from init and cleanup. Categories are inserted with plain
 * SQL rather than through GoodsTypes.
 */
#include "OnDialog.h"
#include "goods/ui/TFEditGoodsType.h"
#include "goods/ui/TFHowSendList.h"
#include "goods/ui/TFManGoodsType.h"

#include "TestHome.h"
#include "common/ListFile.h"
#include "data/Sql.h"
#include "goods/GoodsLists.h"
#include "goods/GoodsTypes.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

// The list maintenance dialog and the goods category list and editor.
class tst_GoodsListWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    ScriptedPrompt &prompt() { return m_home->prompt(); }
    // Inserts a category row directly and returns its new id.
    static qint64 category(const QString &number, const QString &name)
    {
        return Sql::lastInsertId(Sql::exec("INSERT INTO S_GoodsType(TypeNo, TypeName) VALUES(?, ?)", {number, name}));
    }

private slots:
    void init() { m_home.reset(new TestHome); }
    void cleanup() { m_home.reset(); }

    // "保存" in the dialog: no change, a line over 20 characters, a good list; what the file holds after.
    void listDialog_data()
    {
        QTest::addColumn<QString>("memo"); // "=" leaves the memo as loaded
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("accepted");
        const QString long21 = QString(21, QChar(u'箱'));
        const QString exactly20 = QString(20, QChar(u'箱'));
        // Saving with nothing changed shows 没有改动, keeps the file as it was and leaves the dialog
        // unaccepted.
        QTest::newRow("unchanged") << "="
                                   << "没有改动" << QStringList{"个", "瓶"} << false;
        // A line of 21 characters is named in the message and nothing is saved, although the other
        // lines are fine.
        QTest::newRow("a line of 21") << "个\n" + long21 + "\n盒" << long21 + "超过了20个字符，请检查。"
                                      << QStringList{"个", "瓶"} << false;
        // Exactly 20 characters passes; the empty line is dropped and the surrounding spaces are
        // trimmed before saving.
        QTest::newRow("20 is fine; blanks and spaces dropped")
            << "个\n\n  " + exactly20 + "  \n盒"
            << "保存完成！" << QStringList{"个", exactly20, "盒"} << true;
        // An emptied memo saves an empty list and is accepted.
        QTest::newRow("emptied") << ""
                                 << "保存完成！" << QStringList{} << true;
    }
    void listDialog()
    {
        QFETCH(QString, memo);
        QFETCH(QString, text);
        QFETCH(QStringList, file);
        QFETCH(bool, accepted);
        const QString path = m_home->file("GoodsUnit.ini");
        // Every row starts from the same two-entry file.
        QVERIFY(ListFile::write(path, {"个", "瓶"}));
        TFHowSendList dialog({{"file", path}, {"title", "编辑单位名称"}});
        QCOMPARE(dialog.windowTitle(), QString("编辑单位名称"));
        // The memo shows the file's entries one per line.
        QCOMPARE(dialog.memo()->toPlainText(), QString("个\n瓶"));
        if (memo != "=")
            dialog.memo()->setPlainText(memo);
        dialog.BB_saveClick();
        QCOMPARE(prompt().texts(), QStringList{text});
        QCOMPARE(ListFile::read(path), file);
        QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    }

    void listDialogUntitledAndUnwritable()
    {
        // With no title option the dialog uses its default title.
        TFHowSendList untitled({{"file", m_home->file("GoodsWhere.ini")}});
        QCOMPARE(untitled.windowTitle(), QString("维护列表"));
        QCOMPARE(untitled.memo()->toPlainText(), QString()); // no file yet: an empty list
        // A file that cannot be written: the dialog says so and stays.
        const QString path = m_home->file("missing-folder/GoodsWhere.ini");
        // Saving into a folder that does not exist fails with a message and creates no file.
        const GoodsLists::Result r = GoodsLists::save(path, QString(), "A架");
        QCOMPARE(r.outcome, GoodsLists::Result::Failed);
        QCOMPARE(r.text, QString("无法保存数据。\n\r\n\r保存出错。"));
        QVERIFY(!QFile::exists(path));
    }

    // The list is ordered by number; deleting asks, and a category holding goods stays.
    void categoryList()
    {
        // Inserted as 02 and then 01, so row 0 showing 饮料 shows that the grid sorts by number, not
        // by insertion.
        const qint64 b = category("02", "零食");
        const qint64 a = category("01", "饮料");
        Sql::run("INSERT INTO S_GoodsLib(GoodsTypeId, GoodsName, GoodsUnit, GoodsPrice) VALUES(?, '可乐', '瓶', 3)",
                 {a});
        TFManGoodsType list;
        QCOMPARE(list.windowTitle(), QString("商品类别管理"));
        QCOMPARE(list.grid()->rowCount(), 2);
        QCOMPARE(list.grid()->item(0, 1)->text(), QString("饮料"));
        list.locate(a);
        // Answering No leaves the category. The second try answers Yes and is refused because a
        // goods row uses it.
        prompt().plan({Prompt::No});
        list.BB_deleteClick();
        QCOMPARE(prompt().texts(), QStringList{"确定要删除所选记录吗？"});
        prompt().plan({Prompt::Yes});
        list.BB_deleteClick();
        QCOMPARE(prompt().lastText(), QString("该商品类别下已经录入商品，不能删除！"));
        QVERIFY(GoodsTypes::byId(a));
        // The empty category is deleted and the grid drops to one row.
        list.locate(b);
        prompt().plan({Prompt::Yes});
        list.BB_deleteClick();
        QVERIFY(!GoodsTypes::byId(b));
        QCOMPARE(list.grid()->rowCount(), 1);
        // Even closing with reject reports Accepted.
        list.reject();
        QCOMPARE(list.result(), int(QDialog::Accepted)); // the catalogue rebuilds its tree
    }

    // The name is required and unique, on saving in either mode and on leaving it when adding; a category
    // keeps its own name.
    void categoryEditor_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("onLeaving");
        QTest::addColumn<QString>("onSaving");
        // When adding an empty name, leaving the field says nothing; only saving complains.
        QTest::newRow("add: empty") << true << ""
                                    << ""
                                    << "请填写类别名称。";
        QTest::newRow("add: taken") << true << "零食"
                                    << "该类别名称已存在。"
                                    << "该类别名称已存在。";
        // Names are compared after trimming spaces.
        QTest::newRow("add: taken, spaces around") << true << " 零食 "
                                                   << "该类别名称已存在。"
                                                   << "该类别名称已存在。";
        QTest::newRow("add: new") << true << "日用品"
                                  << ""
                                  << "";
        // When editing, leaving the field does not check the name, but saving does.
        QTest::newRow("edit: another's name") << false << "零食"
                                              << ""
                                              << "该类别名称已存在。";
        // Keeping its own name does not clash with itself.
        QTest::newRow("edit: its own name") << false << "饮料"
                                            << ""
                                            << "";
        QTest::newRow("edit: emptied") << false << ""
                                       << ""
                                       << "请填写类别名称。";
    }
    void categoryEditor()
    {
        QFETCH(bool, adding);
        QFETCH(QString, name);
        QFETCH(QString, onLeaving);
        QFETCH(QString, onSaving);
        const qint64 drinks = category("01", "饮料");
        category("02", "零食");
        // Id 0 opens the editor for adding; otherwise it loads 饮料.
        TFEditGoodsType editor(adding ? 0 : drinks);
        QCOMPARE(editor.windowTitle(), QString("编辑商品类别"));
        QCOMPARE(editor.nameEdit()->text(), adding ? QString() : QString("饮料"));
        editor.nameEdit()->setText(name);
        editor.remarkEdit()->setText("备注");
        // Prompts from TypeNameExit are checked, then cleared so that those from saving are
        // compared on their own.
        editor.TypeNameExit();
        QCOMPARE(prompt().texts(), onLeaving.isEmpty() ? QStringList() : QStringList{onLeaving});
        prompt().clear();
        editor.BB_saveClick();
        QCOMPARE(prompt().texts(), onSaving.isEmpty() ? QStringList() : QStringList{onSaving});
        QCOMPARE(editor.result(), int(onSaving.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        // A third category exists only after a successful add; a refused save or any edit keeps
        // two.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsType"), qint64(adding && onSaving.isEmpty() ? 3 : 2));
        // A non-empty trimmed name exists exactly once, either as the saved row or as the category
        // already holding it, because a refused save writes nothing.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GoodsType WHERE TypeName = ?", {name.trimmed()}),
                 qint64(name.trimmed().isEmpty() ? 0 : 1));
        if (onSaving.isEmpty())
            QCOMPARE(GoodsTypes::byId(editor.typeId())->remark, QString("备注"));
    }
};

QTEST_MAIN(tst_GoodsListWindows)
#include "tst_GoodsListWindows.moc"
