/*
 * Drives the customer category dialog and the customer type list and editor as a user would,
 * calling their button handlers directly and reading results back from the database. Each test
 * starts from a fresh TestHome holding the branch 总部, 华东, 苏州 and a second root 其它. Message boxes
 * are scripted through the home's prompt: plan queues the answers for the next boxes and shown
 * checks which texts appeared. onDialog supplies the actions for the next TFEditType that opens.
 */
#include "OnDialog.h"
#include "customers/ui/CategoryTreeWidget.h"
#include "customers/ui/TFEditType.h"
#include "customers/ui/TFManContact.h"
#include "customers/ui/TFManType.h"

#include "TestHome.h"
#include "common/Money.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerTypes.h"
#include "data/Sql.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

// The category manager (drag, default category, delete rules) and the customer type list and editor.
class tst_CategoryManagers : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Ids of the categories built in init: m_top holds m_mid, which holds m_leaf; m_other is a
    // separate root.
    qint64 m_top = 0, m_mid = 0, m_leaf = 0, m_other = 0;

    // Inserts a category under parent and returns its ClassId; a null parent makes it a root.
    static qint64 category(const QString &name, const QVariant &parent)
    {
        return Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, ?)", {name, parent}));
    }
    static QVariant parentOf(qint64 id)
    {
        return Sql::scalar("SELECT prentId FROM S_ClassType WHERE ClassId = ?", {id});
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // A null QVariant of integer type binds as SQL NULL for prentId, which parentOf later
        // returns as a null value.
        const QVariant none(QMetaType(QMetaType::LongLong));
        m_top = category("总部", none);
        m_mid = category("华东", m_top);
        m_leaf = category("苏州", m_mid);
        m_other = category("其它", none);
    }
    void cleanup() { m_home.reset(); }

    void dragReparents_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moves");
        // A move is refused when the target is the dragged node or lies below it; moves across
        // branches or up under another root succeed.
        QTest::newRow("onto another branch") << "other"
                                             << "leaf" << true;
        QTest::newRow("onto its child") << "top"
                                        << "mid" << false;
        QTest::newRow("onto its grandchild") << "top"
                                             << "leaf" << false;
        QTest::newRow("onto itself") << "mid"
                                     << "mid" << false;
        QTest::newRow("child up to a root") << "leaf"
                                            << "other" << true;
    }
    void dragReparents()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(bool, moves);
        const QHash<QString, qint64> ids{{"top", m_top}, {"mid", m_mid}, {"leaf", m_leaf}, {"other", m_other}};
        TFManContact manager;
        // Kept so a refused move can be shown to leave the parent unchanged.
        const QVariant before = parentOf(ids[dragged]);
        // What a drop of the dragged category onto the target does.
        QCOMPARE(manager.tree()->moveNode(ids[dragged], ids[target]), moves);
        QCOMPARE(parentOf(ids[dragged]), moves ? QVariant(ids[target]) : before);
        // A successful move selects the moved node; after a refused one nothing is selected,
        // reported as 0.
        QCOMPARE(manager.tree()->selectedId(), moves ? ids[dragged] : 0);
        QCOMPARE(manager.tree()->changed(), moves);
        // The tree never holds a cycle: every category still reaches a root.
        for (qint64 id : ids) {
            QVariant p = parentOf(id);
            // No chain here is longer than four levels, so ten steps up always reaches a root; a
            // cycle would still leave a non-null parent after ten steps and fail the check.
            for (int steps = 0; !p.isNull() && steps < 10; ++steps)
                p = parentOf(p.toLongLong());
            QVERIFY(p.isNull());
        }
        manager.show();
        manager.close();
        // Closing the dialog gives Accepted when the tree changed and Rejected when it did not.
        QCOMPARE(manager.result(), int(moves ? QDialog::Accepted : QDialog::Rejected));
    }

    void defaultCategoryPersists()
    {
        {
            TFManContact manager;
            manager.tree()->select(m_leaf);
            manager.BB_setDefaultClick();
            QCOMPARE(manager.defaultText(), QString("新增客户默认目录：苏州"));
        }
        QFile f(m_home->file("nodeid.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The default is stored as the bare ClassId in nodeid.ini in the home directory, and
        // CategoryTree::defaultNode reads it back without a dialog.
        QCOMPARE(f.readAll().trimmed(), QByteArray::number(m_leaf));
        QCOMPARE(CategoryTree::defaultNode(), m_leaf);
        // A new dialog loads the saved default and shows the same label.
        TFManContact reopened;
        QCOMPARE(reopened.defaultText(), QString("新增客户默认目录：苏州"));
    }

    void deleteRules()
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_leaf}, {"CustomName", "甲"}};
        // A customer in 苏州 keeps that category from being deleted until the customer is removed.
        const qint64 customer = CustomerRepository::save(r).customId;
        TFManContact manager;
        CategoryTreeWidget *tree = manager.tree();
        // No: nothing happens and nothing is said.
        tree->select(m_leaf);
        // Answering No ends the delete, so the confirmation is the only box shown.
        m_home->prompt().plan({Prompt::No});
        tree->deleteSelected();
        QVERIFY(m_home->prompt().shown("确定要删除目录:苏州？"));
        QCOMPARE(m_home->prompt().boxes().size(), 1);
        // With a customer: refused, customer and category stay.
        m_home->prompt().plan({Prompt::Yes});
        tree->deleteSelected();
        QVERIFY(m_home->prompt().shown("该目录下有人员数据，请先删除该目录下的人员数据。"));
        QVERIFY(CustomerRepository::exists(customer));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_ClassType WHERE ClassId = ?", {m_leaf}), qint64(1));
        // An empty sub-category blocks its parent until it is gone.
        CustomerRepository::remove({customer});
        tree->select(m_mid);
        m_home->prompt().plan({Prompt::Yes});
        tree->deleteSelected();
        QVERIFY(m_home->prompt().shown("该目录下有子目录，请先删除该目录下的所有子目录。"));
        tree->select(m_leaf);
        m_home->prompt().plan({Prompt::Yes});
        tree->deleteSelected();
        tree->select(m_mid);
        m_home->prompt().plan({Prompt::Yes});
        tree->deleteSelected();
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_ClassType WHERE ClassId IN (?, ?)", {m_leaf, m_mid}), qint64(0));
    }

    void typeEditor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("feeFen");
        // A fee of 12.345 is stored as feeFen 1235, two decimals with the half rounded up, and an
        // empty fee as 0; -1 marks rows expected to fail, where feeFen is not checked.
        QTest::newRow("saved") << "金卡"
                               << "12.345"
                               << "" << qint64(1235);
        QTest::newRow("empty fee is 0") << "银卡"
                                        << ""
                                        << "" << qint64(0);
        // A name of only spaces counts as empty, and text such as 12元 is not a number.
        QTest::newRow("no name") << "  "
                                 << "1"
                                 << "请填写客户类型！" << qint64(-1);
        QTest::newRow("fee not a number") << "铜卡"
                                          << "12元"
                                          << "请填写数值。" << qint64(-1);
    }
    void typeEditor()
    {
        QFETCH(QString, name);
        QFETCH(QString, fee);
        QFETCH(QString, message);
        QFETCH(qint64, feeFen);
        const qsizetype before = CustomerTypes::all().size();
        TFEditType editor;
        editor.nameEdit()->setText(name);
        editor.feeEdit()->setText(fee);
        // The remark holds a quote, a percent sign and an underscore so the check below shows they
        // are stored as typed.
        editor.remarkEdit()->setText("备注 '%_");
        editor.BB_saveClick();
        if (!message.isEmpty()) {
            QVERIFY(m_home->prompt().shown(message));
            // A refused save adds no type and leaves the dialog Rejected.
            QCOMPARE(CustomerTypes::all().size(), before);
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const QList<CustomerTypes::Type> all = CustomerTypes::all();
        QCOMPARE(all.size(), before + 1);
        // The new type is expected as the last entry of CustomerTypes::all.
        QCOMPARE(all.last().name, name);
        QCOMPARE(all.last().feeFen, feeFen);
        QCOMPARE(all.last().remark, QString("备注 '%_"));
    }

    void typeListCommands()
    {
        TFManType list;
        const int rows = list.grid()->rowCount();
        // Sets what the TFEditType opened by the append button does: fill in a name and fee, then
        // save.
        onDialog<TFEditType>([](TFEditType &d) {
            d.nameEdit()->setText("钻石卡");
            d.feeEdit()->setText("99");
            d.BB_saveClick();
        });
        list.BB_appendClick();
        QCOMPARE(list.grid()->rowCount(), rows + 1);
        const int row = rows; // appended last
        QCOMPARE(list.grid()->item(row, 0)->text(), QString("钻石卡"));
        // Edit and delete act on the current cell, so the row is selected again before each.
        list.grid()->setCurrentCell(row, 0);
        // The editor opens preloaded with the selected type, which is renamed here to 黑钻卡.
        onDialog<TFEditType>([](TFEditType &d) {
            QCOMPARE(d.nameEdit()->text(), QString("钻石卡"));
            d.nameEdit()->setText("黑钻卡");
            d.BB_saveClick();
        });
        list.BB_editClick();
        QCOMPARE(list.grid()->item(row, 0)->text(), QString("黑钻卡"));
        list.grid()->setCurrentCell(row, 0);
        // No to the delete confirmation keeps the row; Yes removes it from the grid and from
        // CustomerTypes.
        m_home->prompt().plan({Prompt::No});
        list.BB_deleteClick();
        QCOMPARE(list.grid()->rowCount(), rows + 1);
        m_home->prompt().plan({Prompt::Yes});
        list.BB_deleteClick();
        QVERIFY(m_home->prompt().shown("确定要删除所选记录吗？"));
        QCOMPARE(list.grid()->rowCount(), rows);
        QVERIFY(!CustomerTypes::names().contains("黑钻卡"));
    }
};

// QTEST_MAIN creates a full application object, which these tests need because they build widgets.
QTEST_MAIN(tst_CategoryManagers)
#include "tst_CategoryManagers.moc"
