/*
 * Tests the customer list window (TFManPerson), the category manager (TFManContact) and grid
 * export, each against a fresh TestHome database. init builds a category chain of root, child and
 * grandchild plus a second root in S_ClassType, and add() saves customers through
 * CustomerRepository. Tests then drive the windows directly, queue answers with
 * m_home->prompt().plan, and check the prompt texts, the model rows and the stored data.
 * WindowRegistry is cleared in init, and every test that installs an opener resets it with
 * setOpener({}) right after its click, so no opener carries over into later windows.
 */
#include "customers/ui/CategoryTreeWidget.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFManContact.h"
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFShowHideCol.h"

#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/GridExport.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class tst_ManPerson : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Ids of the categories init creates: m_top is a root, m_mid its child, m_leaf the child of
    // m_mid, and m_other a second root.
    qint64 m_top = 0, m_mid = 0, m_leaf = 0, m_other = 0;

    // Saves a new customer in category node and returns the id the repository reports; more is
    // merged last, and QVariantMap::insert overwrites equal keys, so it can also replace nodeId or
    // CustomName.
    qint64 add(qint64 node, const QString &name, const QVariantMap &more = {})
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", node}, {"CustomName", name}};
        r.changes.insert(more);
        return CustomerRepository::save(r).customId;
    }

private slots:
    void init()
    {
        // A new home per test, made before any Sql call, so each test's inserts start from its own
        // database.
        m_home.reset(new TestHome);
        WindowRegistry::clear();
        // Inserts one category with parent in prentId and returns the new row's id.
        auto cat = [](const QString &name, const QVariant &parent) {
            return Sql::lastInsertId(
                Sql::exec("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, ?)", {name, parent}));
        };
        // A null LongLong variant binds SQL NULL for prentId, which makes m_top, and m_other
        // below, root categories.
        m_top = cat("总部", QVariant(QMetaType(QMetaType::LongLong)));
        m_mid = cat("华东", m_top);
        m_leaf = cat("苏州", m_mid);
        m_other = cat("其它", QVariant(QMetaType(QMetaType::LongLong)));
    }
    void cleanup() { m_home.reset(); }

    void topLevelListsEveryDepth()
    {
        add(m_top, "甲");
        add(m_mid, "乙");
        add(m_leaf, "丙");
        add(m_other, "丁");
        // A raw insert into category 9999, which no category has, so the unfiltered count below is
        // 4 repository customers plus this one, 5.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName) VALUES(9999, '无目录')");
        TFManPerson w;
        QCOMPARE(w.model()->rowCount(), 5); // a customer whose category is missing still shows
        // Filtering on m_top must take its own customer and those of m_mid and m_leaf, 3 rows, and
        // the count label must agree; 丁 in m_other and the orphan drop out.
        w.selectCategory(m_top);
        QCOMPARE(w.model()->rowCount(), 3);
        QCOMPARE(w.countLabel()->text(), QString("3"));
        w.selectCategory(m_leaf);
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.model()->value(0, "NodeName").toString(), QString("苏州"));
    }

    void deleteRefusesCustomerWithSales()
    {
        const qint64 a = add(m_leaf, "甲");
        const qint64 b = add(m_leaf, "乙");
        const qint64 c = add(m_leaf, "丙");
        // Gives only b a sale, so b is the one customer the delete must refuse.
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, CustomID) VALUES('202501010001', ?)", {b});
        TFManPerson w;
        w.selectCategory(m_leaf);
        w.grid()->selectAllRows();
        QCOMPARE(w.selectedIds().size(), 3);
        // The single queued Yes answers the delete confirmation checked below.
        m_home->prompt().plan({Prompt::Yes});
        w.BB_deleteClick();
        QVERIFY(m_home->prompt().shown("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"));
        QVERIFY(m_home->prompt().shown("客户：乙 有销售记录，不能删除！"));
        // a and c are gone although b was refused, so the delete goes on past a refused customer
        // instead of stopping the whole batch.
        QVERIFY(!CustomerRepository::exists(a));
        QVERIFY(CustomerRepository::exists(b));
        QVERIFY(!CustomerRepository::exists(c));
        QCOMPARE(w.model()->rowCount(), 1);
    }

    // Each row sets the day limit typed into daysBox: at 0 nobody counts as not contacted, at 5
    // only 旧, whose AlarmDate lies 30 days back, is counted and coloured green.
    void rowColoursAndCounters_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("notContacted");
        QTest::addColumn<bool>("green");
        QTest::newRow("off") << "0"
                             << "天没联系的客户(0)" << false;
        QTest::newRow("five days") << "5"
                                   << "天没联系的客户(1)" << true;
    }
    void rowColoursAndCounters()
    {
        QFETCH(QString, days);
        QFETCH(QString, notContacted);
        QFETCH(bool, green);
        // Two customers share one mobile number and must both be red; the two empty numbers below
        // must not count as shared, so the shared label reads 2.
        add(m_leaf, "红1", {{"mobileNo", "13900000001"}});
        add(m_leaf, "红2", {{"mobileNo", "13900000001"}});
        add(m_leaf, "空1", {{"mobileNo", ""}});
        add(m_leaf, "空2", {{"mobileNo", ""}});
        add(m_leaf, "旧", {{"mobileNo", "13900000009"}, {"AlarmDate", QDate::currentDate().addDays(-30)}});
        TFManPerson w;
        // The spy exists before the edit, so the countsShown emitted when the counts finish cannot
        // be missed.
        QSignalSpy counted(&w, &TFManPerson::countsShown);
        w.daysBox()->setText(days);
        // setText does not emit editingFinished; the test emits it as leaving the box would.
        emit w.daysBox()->editingFinished();
        // The counts arrive later, not inside the emit; after up to 10 s the signal must have come
        // and countsPending must be false.
        QVERIFY(counted.wait(10000));
        QVERIFY(!w.countsPending());
        QCOMPARE(w.sharedLabel()->text(), QString("红色标识为手机号码重复的客户(2)"));
        QCOMPARE(w.notContactedLabel()->text(), notContacted);
        PagedQueryModel *m = w.model();
        int red = 0, greens = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant fg = m->data(m->index(r, 0), Qt::ForegroundRole);
            // Rows with no foreground colour are ordinary customers and are skipped.
            if (!fg.isValid())
                continue;
            const QColor c = fg.value<QBrush>().color();
            if (c == QColor(Qt::red)) {
                ++red;
                QVERIFY(m->value(r, "CustomName").toString().startsWith("红"));
            } else {
                ++greens;
                QCOMPARE(m->value(r, "CustomName").toString(), QString("旧"));
            }
        }
        QCOMPARE(red, 2);
        QCOMPARE(greens, green ? 1 : 0);
        const int before = m->rowCount();
        // With limit 5 the list narrows to the one not-contacted customer; with 0 the row count
        // must stay as before.
        w.showNotContacted();
        QCOMPARE(m->rowCount(), green ? 1 : before);
    }

    void treeRefusesDropOntoDescendant()
    {
        TFManContact manager;
        CategoryTreeWidget *tree = manager.tree();
        // Moving m_top under its own grandchild m_leaf would make a cycle and must be refused.
        QVERIFY(!tree->moveNode(m_top, m_leaf));
        // Moving the root m_other under m_leaf is allowed, so m_other then shows up last among
        // m_top's descendants.
        QVERIFY(tree->moveNode(m_other, m_leaf));
        QCOMPARE(CategoryTree().withDescendants(m_top), (QList<qint64>{m_top, m_mid, m_leaf, m_other}));
        tree->select(m_mid);
        // Makes the selected m_mid the default category for new customers, both stored and shown
        // in defaultText.
        manager.BB_setDefaultClick();
        QCOMPARE(CategoryTree::defaultNode(), m_mid);
        QCOMPARE(manager.defaultText(), QString("新增客户默认目录：华东"));
        // Deleting a category with a sub-category is refused.
        tree->select(m_mid);
        // m_mid still has m_leaf as child, so the delete must be refused with a prompt.
        tree->deleteSelected();
        QVERIFY(m_home->prompt().shown("该目录下有子目录，请先删除该目录下的所有子目录。"));
        manager.show();
        manager.close();
        // Closing the shown manager must end it as Accepted.
        QCOMPARE(manager.result(), int(QDialog::Accepted));
    }

    void batchEditGetsSelectedIds()
    {
        const qint64 a = add(m_leaf, "甲");
        add(m_leaf, "乙");
        const qint64 c = add(m_leaf, "丙");
        // Registers TFBatchEdit with a dummy factory; the opener set next takes the place of
        // opening and records the window name and arguments in got.
        WindowRegistry::add("TFBatchEdit", [](QWidget *, const QVariantMap &) { return new QWidget; });
        QVariantMap got;
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            got = args;
            got.insert("window", name);
            return int(QDialog::Accepted);
        });
        TFManPerson w;
        QVERIFY(w.button("BB_batchEdit")->isEnabled());
        w.selectCategory(m_leaf);
        // Clears any selection left from the category switch, then selects the whole rows of a and
        // c, found by their keys through rowOfKey.
        w.grid()->view()->selectionModel()->clearSelection();
        for (qint64 id : {a, c})
            w.grid()->view()->selectionModel()->select(w.model()->index(w.model()->rowOfKey(id), 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.button("BB_batchEdit")->click();
        // Reset at once so later clicks go through normal opening.
        WindowRegistry::setOpener({});
        QCOMPARE(got.value("window").toString(), QString("TFBatchEdit"));
        QList<qint64> ids;
        for (const QVariant &v : got.value("customIds").toList())
            ids << v.toLongLong();
        // Sorted so the check does not depend on the order the ids are handed over.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<qint64>{a, c}));

        // The birthday window gets the shown category with its descendants.
        QVERIFY(!w.button("BB_batchBirth")->isEnabled());
        // w's birthday button was disabled before this registration; w2 is built after it and used
        // for the button.
        WindowRegistry::add("TFBatchBirth", [](QWidget *, const QVariantMap &) { return new QWidget; });
        TFManPerson w2;
        w2.selectCategory(m_leaf);
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            got = args;
            got.insert("window", name);
            return int(QDialog::Rejected);
        });
        w2.button("BB_batchBirth")->click();
        WindowRegistry::setOpener({});
        QCOMPARE(got.value("window").toString(), QString("TFBatchBirth"));
        // Only m_leaf, which has no descendants.
        QCOMPARE(got.value("nodeIds").toList(), QVariantList{m_leaf});
        // No day limit was set yet, so 0 days, and withoutReminder must be true.
        QCOMPARE(got.value("notContactedDays").toInt(), 0);
        QVERIFY(got.value("withoutReminder").toBool());
        // A list showing only the customers not contacted for a while hands that limit on as well.
        w2.daysBox()->setText("30");
        // editingFinished applies the limit 30 and showNotContacted switches to that view, which
        // the next click must hand over as notContactedDays.
        emit w2.daysBox()->editingFinished();
        w2.showNotContacted();
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            got = args;
            got.insert("window", name);
            return int(QDialog::Rejected);
        });
        w2.button("BB_batchBirth")->click();
        WindowRegistry::setOpener({});
        QCOMPARE(got.value("notContactedDays").toInt(), 30);
    }

    void moveAndFillCarrier()
    {
        // The mobile type starts as 未知 and must read 移动 after the fill.
        const qint64 a = add(m_leaf, "甲", {{"mobileNo", "13912345678"}, {"MobileType", "未知"}});
        TFManPerson w;
        w.selectCategory(m_leaf);
        // The Yes answers the fill's confirmation before the completion message.
        m_home->prompt().plan({Prompt::Yes});
        w.BB_fillTypeClick();
        QVERIFY(m_home->prompt().shown("填充完成。"));
        QCOMPARE(CustomerRepository::load(a).value("MobileType").toString(), QString("移动"));
        // With one current row and no other selection, selectedIds must return just that customer.
        w.grid()->setCurrentRow(0);
        QCOMPARE(w.selectedIds(), QList<qint64>{a});
    }

    // Per suffix, a fragment the file must contain: CSV quotes the cell, doubles its inner quotes
    // and keeps the newline; TXT writes the text unescaped, the newline as a space and a tab
    // between cells; HTM turns <, > and & into entities.
    void exportEscapes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("csv") << "csv" << QByteArray("\"a,\"\"b\"\"\n2\"");
        QTest::newRow("txt") << "txt" << QByteArray("a,\"b\" 2\t<i>&</i>");
        QTest::newRow("htm") << "htm" << QByteArray("<td>&lt;i&gt;&amp;&lt;/i&gt;</td>");
    }
    void exportEscapes()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, expected);
        // One row, two columns: the first cell holds a comma, quotes and a newline, the second
        // markup and an ampersand.
        QStandardItemModel m(1, 2);
        m.setHorizontalHeaderLabels({"名称", "说明"});
        m.setItem(0, 0, new QStandardItem("a,\"b\"\n2"));
        m.setItem(0, 1, new QStandardItem("<i>&</i>"));
        const QString path = m_home->file("out." + suffix);
        QString error;
        // On failure the error text is printed with the check.
        QVERIFY2(GridExport::write(path, m, {0, 1}, {}, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY2(content.contains(expected), content.constData());
        // The header must be written too, as UTF-8 bytes.
        QVERIFY(content.contains(QString("名称").toUtf8()));
    }

    void exportXlsxAndLayout()
    {
        add(m_leaf, "甲");
        TFManPerson w;
        const QString path = m_home->file("list.xlsx");
        QVERIFY(w.grid()->exportTo(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An xlsx file is a zip archive, whose first two bytes are PK.
        QCOMPARE(f.read(2), QByteArray("PK"));
        // A .doc suffix must be refused.
        QVERIFY(!GridExport::write(m_home->file("x.doc"), *w.model(), {0}, {}));

        w.grid()->setColumnHidden(1, true);
        // Hiding a column marks the layout changed, so closing the shown window asks whether to
        // save it, and the queued Yes saves it.
        QVERIFY(w.grid()->layoutChanged());
        m_home->prompt().plan({Prompt::Yes});
        w.show();
        w.close();
        QVERIFY(m_home->prompt().shown("客户列表布局已经改变，保存当前布局吗？"));
        // A new window must load the saved layout: column 1 hidden and missing from the shown
        // columns.
        TFManPerson again;
        QVERIFY(again.grid()->view()->isColumnHidden(1));
        QVERIFY(!again.grid()->shownColumns().contains(1));
    }

    // A first start: no categories, no customers. The windows alone must take a customer.
    void emptyDatabaseTakesFirstCustomer()
    {
        // Drops init's categories by replacing the home; the old one is released before the new
        // one is built, so the two never exist together.
        m_home.reset();
        m_home.reset(new TestHome);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_ClassType"), qint64(0));
        TFManPerson w;
        // Even with no categories the tree shows one top item, and its selected id is 0.
        QCOMPARE(w.tree()->topLevelItemCount(), 1);
        QCOMPARE(w.tree()->selectedId(), qint64(0));
        bool editorSeen = false;
        // Queued to run once BB_appendClick's modal editor is up: it fills the name, saves and
        // closes, and rejects the dialog if the save left it open, so the append call returns.
        QTimer::singleShot(0, this, [&] {
            auto *editor = qobject_cast<TFEditPerson *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editorSeen = true;
            editor->setText("CustomName", "首位客户");
            editor->BB_saveCloseClick();
            if (editor->isVisible())
                static_cast<QDialog *>(editor)->reject();
        });
        w.BB_appendClick();
        QVERIFY(editorSeen);
        // Neither prompt asking for a category may appear; on failure all prompt texts are
        // printed.
        QVERIFY2(!m_home->prompt().shown("请从左边树中选择目录。"), qPrintable(m_home->prompt().texts().join('|')));
        QVERIFY2(!m_home->prompt().shown("请选择目录！"), qPrintable(m_home->prompt().texts().join('|')));
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.model()->value(0, "CustomName").toString(), QString("首位客户"));
        // The customer lands in the category named by CategoryTree::firstCategoryName.
        QCOMPARE(w.model()->value(0, "NodeName").toString(), CategoryTree::firstCategoryName());

        // With nothing selected the tree still adds a top-level category.
        w.tree()->setCurrentItem(nullptr);
        // With no current item, addSibling and addChild each add a top-level category, giving 3
        // top items with the first.
        w.tree()->addSibling();
        w.tree()->setCurrentItem(nullptr);
        w.tree()->addChild();
        QCOMPARE(w.tree()->topLevelItemCount(), 3);
        // children(0) must hold the same three top-level categories.
        QCOMPARE(w.tree()->tree().children(0).size(), 3);
    }

    // "显示/隐藏列(&H)" on the list opens the chooser on its grid, also with no customer shown; a user who may
    // not see phone numbers gets neither the command nor the chooser.
    void columnChooser_data()
    {
        QTest::addColumn<bool>("forbidden");
        QTest::newRow("allowed") << false;
        // The row named after right L14 sets it to true, which must hide both the command and the
        // chooser.
        QTest::newRow("L14") << true;
    }
    void columnChooser()
    {
        QFETCH(bool, forbidden);
        // Rights are held by the DataModule singleton, so the test resets them at its end.
        DataModule::instance().setRights({{"L14", forbidden}});
        TFManPerson w;
        QAction *columns = nullptr;
        for (QAction *a : w.findChildren<QAction *>())
            if (a->text() == "显示/隐藏列(&H)")
                columns = a;
        QVERIFY(columns);
        QCOMPARE(columns->isEnabled(), !forbidden);
        // The chooser lists columns by header text, so the handler unchecks the entry matching
        // CustomCity's header.
        const int city = w.model()->columnOf("CustomCity");
        bool opened = false;
        // The handler is armed before trigger so it runs when the chooser opens, and is not armed
        // when forbidden since no dialog may open then.
        if (!forbidden)
            onDialog<TFShowHideCol>([&](TFShowHideCol &d) {
                opened = true;
                for (int r = 0; r < d.list()->count(); ++r)
                    if (d.list()->item(r)->text() == w.model()->headerData(city, Qt::Horizontal).toString())
                        d.list()->item(r)->setCheckState(Qt::Unchecked);
                d.BB_okClick();
            });
        columns->trigger();
        QCOMPARE(opened, !forbidden);
        QCOMPARE(w.grid()->view()->isColumnHidden(city), !forbidden);
        // Checked where it runs: refused at once for L14; cancelled otherwise.
        if (!forbidden)
            onDialog<TFShowHideCol>([](TFShowHideCol &) {});
        // Called directly: with L14 it must refuse without a dialog; otherwise the armed handler
        // closes the chooser without OK, so it must also return false.
        QVERIFY(!TFShowHideCol::chooseFor(w.grid(), &w));
        DataModule::instance().setRights({});
    }

    void acceleratorsUniqueAndTreeReadable()
    {
        TFManPerson w;
        w.resize(1100, 700);
        w.show();
        // Waits for the window to be exposed so the widths checked below are real.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto acceleratorOf = [](const QString &text) {
            // The letter after the first &, upper-cased, or a null QChar when there is no & or it
            // is the last character.
            const qsizetype at = text.indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
        };
        QSet<QChar> keys;
        // Button accelerators must be unique across the whole window, and at least 10 buttons must
        // have one.
        for (QPushButton *b : w.findChildren<QPushButton *>()) {
            const QChar key = acceleratorOf(b->text());
            if (key.isNull())
                continue;
            QVERIFY2(!keys.contains(key), qPrintable(b->text()));
            keys.insert(key);
        }
        QVERIFY(keys.size() >= 10);
        // Menu entries only need distinct accelerators within their own menu.
        for (QMenu *menu : w.findChildren<QMenu *>()) {
            QSet<QChar> menuKeys;
            for (QAction *a : menu->actions()) {
                const QChar key = acceleratorOf(a->text());
                if (key.isNull())
                    continue;
                QVERIFY2(!menuKeys.contains(key), qPrintable(a->text()));
                menuKeys.insert(key);
            }
        }
        // The category pane shows names, not a sliver.
        QVERIFY2(w.tree()->width() >= 140, qPrintable(QString::number(w.tree()->width())));
        auto *split = w.findChild<QSplitter *>();
        QVERIFY(split);
        // The first splitter pane must not collapse to nothing.
        QVERIFY(!split->isCollapsible(0));
        const QFontMetrics fm(w.tree()->font());
        // The tree's viewport must fit more than three times the width of the two-character name
        // 华东.
        QVERIFY(w.tree()->viewport()->width() > fm.horizontalAdvance(QStringLiteral("华东")) * 3);
    }
};

QTEST_MAIN(tst_ManPerson)
#include "tst_ManPerson.moc"
