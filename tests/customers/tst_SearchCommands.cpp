/*
 * Exercises the list commands of TFSearchPerson against a fresh TestHome for each test: moving
 * customers between categories, the default sort, saving the column layout, the column chooser,
 * and refresh and category management. init seeds two categories and four customers in category 1,
 * all with mobile numbers. It also installs a WindowRegistry opener that records each window name
 * asked for and returns m_answer, so a test sets m_answer before triggering a command to steer
 * that child window's result. A modal dialog opened inside a blocking call is driven by a
 * zero-delay QTimer or by onDialog, and either one must be armed before that call.
 */
#include "OnDialog.h"
#include "customers/ui/CategoryTreeWidget.h"
#include "customers/ui/TFDefaultCol.h"
#include "customers/ui/TFSaveAsNode.h"
#include "customers/ui/TFSearchPerson.h"
#include "customers/ui/TFShowHideCol.h"

#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/IniFile.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

// Matches the whole action text, mnemonic ampersand included, and returns null when nothing
// matches; callers that dereference it at once rely on the text being present.
QAction *menuAction(const TFSearchPerson &w, const QString &text)
{
    for (QAction *a : w.menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Reads CustomName for each row the model holds, in row order, so a sort can be compared against
// an expected list.
QStringList shownNames(const TFSearchPerson &w)
{
    QStringList names;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        names << w.model()->value(r, "CustomName").toString();
    return names;
}

} // namespace

// The list commands of the search window: move, columns and layout, default sort, refresh, categories.
class tst_SearchCommands : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // An empty rights set is the case the tests start from; tests that need a restriction set
        // their own code.
        DataModule::instance().setRights({});
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, '门店')");
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(2, '网店')");
        // The names are inserted out of order so that any sort the grid applies is visible; each
        // mobile differs only in its last digit, taken from the index.
        const QStringList names{"乙", "甲", "丁", "丙"};
        for (int i = 0; i < names.size(); ++i)
            Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo) VALUES(1, ?, ?)",
                     {names.at(i), QString("1381111000%1").arg(i)});
        m_opened.clear();
        m_answer = QDialog::Rejected;
        WindowRegistry::setOpener([this](const QString &name, const QVariantMap &, QWidget *) {
            m_opened << name;
            return m_answer;
        });
    }
    void cleanup()
    {
        // Resetting the opener and rights here keeps one test's hooks and restrictions from
        // reaching the next.
        WindowRegistry::setOpener({});
        DataModule::instance().setRights({});
        m_home.reset();
    }

    void moveSelectedToAnotherCategory()
    {
        TFSearchPerson w;
        // With nothing selected the command only prompts and opens no picker, so no timer is armed
        // for this call.
        w.BB_moveClick();
        QVERIFY(m_home->prompt().shown("请选择要移动的客户。"));

        // Searching on category name 门店 lists the four customers seeded in category 1.
        w.field(CustomerSearch::Text::NodeName)->setText("门店");
        w.button("BB_search")->click();
        QCOMPARE(w.model()->rowCount(), 4);
        w.grid()->view()->selectRow(0);
        // Select|Rows adds row 2 to the current selection instead of replacing row 0, which gives
        // two ids.
        w.grid()->view()->selectionModel()->select(w.model()->index(2, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QList<qint64> chosen = w.selectedIds();
        QCOMPARE(chosen.size(), 2);
        bool picked = false;
        // BB_moveClick blocks in the picker's modal loop, and this timer fires inside that loop to
        // choose category 2 and confirm. picked proves the lambda ran, since a QVERIFY failing
        // inside it only returns from the lambda.
        QTimer::singleShot(0, this, [&] {
            auto *picker = qobject_cast<TFSaveAsNode *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            picker->tree()->select(2);
            picker->okButton()->click();
            picked = true;
        });
        w.BB_moveClick();
        QVERIFY(picked);
        // The completion message carries the number of moved rows, 2 here.
        QVERIFY(m_home->prompt().shown("操作完成。\n\r\n\r共移动了2条记录。"));
        for (qint64 id : chosen)
            QCOMPARE(Sql::scalar("SELECT nodeId FROM S_CustomInfo WHERE CustomId = ?", {id}).toLongLong(), 2);
        // The same search read again: the moved customers left it.
        QCOMPARE(w.model()->rowCount(), 2);
        // The count label follows the re-read: 4 rows minus the 2 that were moved leaves 2.
        QCOMPARE(w.countLabel()->text(), QString("2"));
    }

    void defaultSortIsWrittenAndApplied()
    {
        // With run set, the window searches as it opens.
        TFSearchPerson w({{"run", true}});
        bool refused = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<TFDefaultCol *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QString("设置默认排序列"));
            // findData looks up entries by their item data, a field name; name > 0 requires the
            // field to be found and not to be entry 0.
            const int name = d->columnBox(1)->findData("CustomName");
            QVERIFY(name > 0);
            d->columnBox(1)->setCurrentIndex(name);
            d->descendingButton(1)->setChecked(true);
            // Choosing the same field for both boxes must be refused while the dialog stays open.
            // refused records that, and the second box is then moved to mobileNo and saved again.
            d->columnBox(2)->setCurrentIndex(name);
            d->BB_saveClick();
            refused = d->isVisible() && m_home->prompt().shown("两个默认排序列不能相同！");
            d->columnBox(2)->setCurrentIndex(d->columnBox(2)->findData("mobileNo"));
            d->BB_saveClick();
        });
        w.BB_defaultSortClick();
        QVERIFY(refused);
        // The choice is written to defaultsort.ini in the home: SORT1 is CustomName with SORTTYPE
        // 1, set by the descending button, and SORT2 is mobileNo with 0 for ascending.
        const IniFile ini(m_home->file("defaultsort.ini"));
        QCOMPARE(ini.readString("SORT1", "FIELDNAME"), QString("CustomName"));
        QCOMPARE(ini.readInteger("SORT1", "SORTTYPE"), 1);
        QCOMPARE(ini.readString("SORT2", "FIELDNAME"), QString("mobileNo"));
        QCOMPARE(ini.readInteger("SORT2", "SORTTYPE"), 0);
        QVERIFY(!ini.readString("SORT1", "FIELDHZ").isEmpty());
        // DataModule holds the new sort in memory as well as in the file.
        QCOMPARE(DataModule::instance().defaultSort(1).fieldName, QString("CustomName"));

        // Applied at once, and by every customer grid opened afterwards.
        QStringList descending{"乙", "甲", "丙", "丁"};
        // The expected order comes from sorting the four names descending with QString comparison,
        // so the initial order of this list does not matter.
        std::sort(descending.begin(), descending.end(), std::greater<>());
        QCOMPARE(shownNames(w), descending);
        // A window opened later picks up the same sort without the dialog.
        TFSearchPerson later({{"run", true}});
        QCOMPARE(shownNames(later), descending);
    }

    void layoutIsSavedOnLeaving_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("saved");
        // With no right set the layout is saved. With L14 set there is no prompt, no
        // GLCustomInfo.ini and no hidden column in the next window.
        QTest::newRow("allowed") << "" << true;
        QTest::newRow("L14") << "L14" << false;
    }
    void layoutIsSavedOnLeaving()
    {
        QFETCH(QString, right);
        QFETCH(bool, saved);
        // An empty string stands for no restriction at all.
        if (!right.isEmpty())
            DataModule::instance().setRights({{right, true}});
        {
            // Hiding CustomCity changes the layout. reject() leaves the window, and the scope
            // destroys it before the checks.
            TFSearchPerson w;
            const int city = w.model()->columnOf("CustomCity");
            w.grid()->setColumnHidden(city, true);
            w.reject();
        }
        QCOMPARE(m_home->prompt().shown("客户列表布局已经改变，保存当前布局吗？"), saved);
        QCOMPARE(QFile::exists(m_home->file("GLCustomInfo.ini")), saved);
        // Rights are cleared before reopening, so only the saved layout decides whether CustomCity
        // is hidden; mobileNo is visible in both rows.
        DataModule::instance().setRights({});
        TFSearchPerson again;
        QCOMPARE(again.grid()->view()->isColumnHidden(again.model()->columnOf("CustomCity")), saved);
        QVERIFY(!again.grid()->view()->isColumnHidden(again.model()->columnOf("mobileNo")));
    }

    // The chooser lists the grid's titles in the order shown; unticking one hides that column of the grid.
    void columnChooserIsTheGrids()
    {
        TFSearchPerson w;
        w.show();
        const int mobile = w.model()->columnOf("mobileNo");
        const QString title = w.model()->headerData(mobile, Qt::Horizontal).toString();
        // mobileNo is moved to visual position 0, so its title must come first if the chooser
        // follows the order shown.
        w.grid()->view()->horizontalHeader()->moveSection(w.grid()->view()->horizontalHeader()->visualIndex(mobile), 0);
        bool toggled = false;
        onDialog<TFShowHideCol>([&](TFShowHideCol &d) {
            // The chooser lists one item for each model column, whether that column is hidden or
            // not.
            QCOMPARE(d.list()->count(), w.model()->columnCount());
            QCOMPARE(d.list()->item(0)->text(), title);
            QCOMPARE(d.list()->item(0)->checkState(), Qt::Checked);
            d.list()->item(0)->setCheckState(Qt::Unchecked);
            toggled = true;
            d.BB_okClick();
        });
        QAction *columns = menuAction(w, "显示/隐藏列(&H)");
        // With no L14 right the chooser entry is enabled.
        QVERIFY(columns && columns->isEnabled());
        columns->trigger();
        QVERIFY(toggled);
        QVERIFY(w.grid()->view()->isColumnHidden(mobile));
        // Hiding through the chooser marks the grid's layout as changed.
        QVERIFY(w.grid()->layoutChanged());

        // Nothing ticked would leave no header to bring columns back with: refused, the grid unchanged.
        onDialog<TFShowHideCol>([&](TFShowHideCol &d) {
            // BB_none is found by object name and unticks every item; OK must then leave the
            // dialog open.
            d.findChild<QPushButton *>("BB_none")->click();
            d.BB_okClick();
            QVERIFY(d.isVisible());
        });
        columns->trigger();
        QVERIFY(m_home->prompt().shown("请至少选择一列。"));
        // CustomName still visible shows that the empty choice was not applied.
        QVERIFY(!w.grid()->view()->isColumnHidden(w.model()->columnOf("CustomName")));
    }

    void chooserClosedToHiddenNumbers()
    {
        // L14 both closes the chooser and hides the mobile column.
        DataModule::instance().setRights({{"L14", true}});
        TFSearchPerson w;
        QVERIFY(!menuAction(w, "显示/隐藏列(&H)")->isEnabled());
        QVERIFY(w.grid()->view()->isColumnHidden(w.model()->columnOf("mobileNo")));
    }

    void refreshAndCategoryManager()
    {
        TFSearchPerson w({{"run", true}});
        QCOMPARE(w.countLabel()->text(), QString("4"));
        // The new row is in category 2. The count rising from 4 to 5 shows that the refreshed list
        // spans both categories.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName) VALUES(2, '戊')");
        menuAction(w, "刷新目录")->trigger();
        QCOMPARE(w.countLabel()->text(), QString("5"));

        // Closing the category manager without a change reads nothing; a change reads the rows again.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName) VALUES(2, '己')");
        // m_answer is still Rejected from init, so the manager closes without a change and the
        // label stays at 5 although a sixth row exists.
        menuAction(w, "管理目录")->trigger();
        QCOMPARE(m_opened, QStringList{"TFManType"});
        QCOMPARE(w.countLabel()->text(), QString("5"));
        // An Accepted result counts as a change, and the rows are read again: 6.
        m_answer = QDialog::Accepted;
        menuAction(w, "管理目录")->trigger();
        QCOMPARE(w.countLabel()->text(), QString("6"));
    }

private:
    // Rebuilt in init for each test, so each one starts from its own seeded database.
    std::unique_ptr<TestHome> m_home;
    // Names of the windows asked for through WindowRegistry, in order.
    QStringList m_opened;
    // The result the opener returns for every window it is asked to open.
    int m_answer = QDialog::Rejected;
};

QTEST_MAIN(tst_SearchCommands)
#include "tst_SearchCommands.moc"
