/*
 * Exercises the supplier windows against a fresh TestHome in each test: TFManProvider as a plain
 * list and as the chooser behind chooseProvider, and the TFEditProvider editor. Modal dialogs are
 * driven by onDialog callbacks. These are set up before the call that opens the dialog, and nested
 * where the chooser opens the editor. Editor windows are registered once for the whole case, while
 * each test gets its own database and scripted prompt.
 */
#include "OnDialog.h"
#include "goods/ui/GoodsChooser.h"
#include "goods/ui/GoodsWindows.h"
#include "goods/ui/TFEditProvider.h"
#include "goods/ui/TFManProvider.h"

#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "data/Sql.h"
#include "goods/GoodsProviders.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The supplier list, its chooser mode and the supplier editor.
class tst_ProviderWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    // Belongs to the current TestHome, so it is usable only between init and cleanup.
    ScriptedPrompt &prompt() { return m_home->prompt(); }
    // Saves a supplier with just a number and a name, and returns its new id.
    static qint64 provider(const QString &number, const QString &name)
    {
        GoodsProviders::Provider p;
        p.fields = {{"GProviderNo", number}, {"GProviderName", name}};
        return GoodsProviders::save(p);
    }

private slots:
    // Registered once for all tests and cleared after the last one.
    void initTestCase() { registerGoodsEditorWindows(); }
    void cleanupTestCase() { WindowRegistry::clear(); }
    void init() { m_home.reset(new TestHome); }
    void cleanup() { m_home.reset(); }

    // A new user picks a supplier for a first bill: the chooser is empty, the supplier is added there and
    // chosen; the bill gets its id.
    void chooserAddsAndReturnsTheFirstSupplier_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("double click") << false;
        QTest::newRow("Enter") << true;
    }
    void chooserAddsAndReturnsTheFirstSupplier()
    {
        QFETCH(bool, byEnter);
        QWidget bill;
        // This callback runs inside chooseProvider below. It sets up the editor's callback before
        // clicking append, because append is what opens the editor.
        onDialog<TFManProvider>([byEnter](TFManProvider &chooser) {
            QVERIFY(chooser.isChooser());
            QCOMPARE(chooser.grid()->rowCount(), 0);
            onDialog<TFEditProvider>([](TFEditProvider &editor) {
                editor.edit("GProviderNo")->setText("G01");
                editor.edit("GProviderName")->setText("华南饮料批发");
                editor.edit("GTel")->setText("020-1234567");
                editor.BB_saveClick();
            });
            chooser.findChild<QPushButton *>("BB_append")->click();
            // After the editor saves, the grid reloads with the new supplier and selects its row.
            QCOMPARE(chooser.grid()->rowCount(), 1);
            QCOMPARE(chooser.grid()->currentRow(), 0);
            if (byEnter) {
                QTest::keyClick(chooser.grid(), Qt::Key_Return);
            } else {
                const QRect cell = chooser.grid()->visualItemRect(chooser.grid()->item(0, 1));
                // The view takes a double click on the cell its press was on.
                QTest::mouseClick(chooser.grid()->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(chooser.grid()->viewport(), Qt::LeftButton, {}, cell.center());
            }
        });
        // Returns the chosen id, or an empty optional when the chooser is closed without a choice.
        const std::optional<qint64> chosen = chooseProvider(&bill);
        QVERIFY(chosen);
        const auto saved = GoodsProviders::byId(*chosen);
        QVERIFY(saved);
        QCOMPARE(saved->value("GProviderName"), QString("华南饮料批发"));
        QCOMPARE(saved->value("GTel"), QString("020-1234567"));
    }

    void chooserClosedChoosesNothing()
    {
        provider("G01", "甲");
        QWidget bill;
        onDialog<TFManProvider>([](TFManProvider &chooser) { chooser.reject(); });
        QVERIFY(!chooseProvider(&bill));
    }

    // Ordered by number; a supplier with a purchase bill stays, one without goes after the question.
    void listAndDelete()
    {
        // G02 is saved first, yet G01 is listed at the top.
        const qint64 later = provider("G02", "乙");
        const qint64 first = provider("G01", "甲");
        Sql::run("INSERT INTO S_BuyMaster(BuyNo, BuyDate, BuyMoney, GProviderID) VALUES('202603050001', "
                 "'2026-03-05', 10, ?)",
                 {first});
        TFManProvider list;
        QCOMPARE(list.windowTitle(), QString("供应商信息维护"));
        // Outside chooser mode the choose button is not created.
        QVERIFY(!list.findChild<QPushButton *>("BB_choose"));
        QCOMPARE(list.grid()->rowCount(), 2);
        QCOMPARE(list.grid()->item(0, 1)->text(), QString("甲"));
        // locate selects the supplier's row, which is the row delete acts on.
        list.locate(first);
        prompt().plan({Prompt::Yes});
        list.BB_deleteClick();
        // Exactly two prompts appear: the confirmation, then the refusal caused by the bill naming
        // this supplier.
        QCOMPARE(prompt().texts(), QStringList({"确定要删除所选记录吗？", "该供应商已经有供货记录，不能删除！"}));
        QVERIFY(GoodsProviders::byId(first));
        list.locate(later);
        prompt().plan({Prompt::No});
        list.BB_deleteClick();
        QVERIFY(GoodsProviders::byId(later));
        prompt().plan({Prompt::Yes});
        list.BB_deleteClick();
        QVERIFY(!GoodsProviders::byId(later));
        QCOMPARE(list.grid()->rowCount(), 1);
    }

    void saveFailureSaysSoAndStays()
    {
        TFEditProvider editor;
        editor.edit("GProviderName")->setText("丙");
        // Renaming the table makes the save fail. It is renamed back right after the click so the
        // retry below can succeed.
        Sql::run("ALTER TABLE S_GoodsProvider RENAME TO S_GoodsProviderAway");
        editor.BB_saveClick();
        Sql::run("ALTER TABLE S_GoodsProviderAway RENAME TO S_GoodsProvider");
        QVERIFY(prompt().lastText().startsWith("无法保存供应商信息。\n\r\n\r保存出错。"));
        // A failed save leaves the dialog unaccepted and with no id.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(editor.providerId(), qint64(0));
        // The same editor, still holding the typed name, saves on the retry.
        editor.BB_saveClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(GoodsProviders::byId(editor.providerId())->value("GProviderName"), QString("丙"));
    }

    // Every field reaches its column; the remark keeps at most 4000 characters; the records button opens the
    // supplier's bills with their title.
    void editorFieldsAndRecords()
    {
        TFEditProvider adding;
        QVERIFY(!adding.recordsButton()->isEnabled()); // nothing to show before it exists
        // Each column except the remark gets its own name plus a suffix, so a field saved to the
        // wrong column shows up in the comparison below.
        for (const QString &column : GoodsProviders::columns()) {
            if (column != "GRemark")
                adding.edit(column)->setText(column + "值");
        }
        // 4100 characters are typed into the remark, the editor cuts them to maxRemarkLength, and
        // the saved remark has 4000.
        adding.remarkEdit()->setPlainText(QString(4100, QChar(u'备')));
        QCOMPARE(adding.remarkEdit()->toPlainText().size(), TFEditProvider::maxRemarkLength);
        adding.BB_saveClick();
        QCOMPARE(adding.result(), int(QDialog::Accepted));
        const auto saved = GoodsProviders::byId(adding.providerId());
        QVERIFY(saved);
        for (const QString &column : GoodsProviders::columns())
            QCOMPARE(saved->value(column), column == "GRemark" ? QString(4000, QChar(u'备')) : column + "值");

        QVariantMap opened;
        // A factory returning nullptr is enough to register the name. The opener records the
        // window name along with its arguments.
        WindowRegistry::add("TFManGoodsBuy", [](QWidget *, const QVariantMap &) { return nullptr; });
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened = args;
            opened.insert("window", name);
            return int(QDialog::Rejected);
        });
        // Resets the opener when the test returns, even after a failed check, so later tests never
        // call this lambda after its captured map is gone.
        const auto restore = qScopeGuard([] { WindowRegistry::setOpener({}); });
        // Built with an id, the editor loads that supplier and enables the records button.
        TFEditProvider editing(adding.providerId());
        QCOMPARE(editing.edit("GProviderName")->text(), QString("GProviderName值"));
        QVERIFY(editing.recordsButton()->isEnabled());
        editing.recordsButton()->click();
        QCOMPARE(opened.value("window").toString(), QString("TFManGoodsBuy"));
        QCOMPARE(opened.value("providerId").toLongLong(), adding.providerId());
        QCOMPARE(opened.value("title").toString(), QString("供应商：GProviderName值 的供应记录"));
    }
};

QTEST_MAIN(tst_ProviderWindows)
#include "tst_ProviderWindows.moc"
