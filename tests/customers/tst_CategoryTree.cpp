/*
 * Exercises CategoryTree against a database set up by TestHome: adding child and sibling
 * categories, listing the top level as the children of id 0, collecting a node with its
 * descendants, refusing moves that would make a cycle, removing only childless and customer-free
 * nodes, renaming, the first category created on an empty table, and the stored default node. Each
 * test creates its TestHome before any Sql call or tree. Rows written through Sql are seen only by
 * a tree constructed afterwards or after reload().
 */
#include "customers/CategoryTree.h"

#include "TestHome.h"
#include "data/Sql.h"

#include <QtTest>

class tst_CategoryTree : public QObject
{
    Q_OBJECT
private slots:
    void treeOperations()
    {
        TestHome home;
        // The root is inserted before the tree is built, so the constructor loads it and the table
        // is not empty.
        Sql::run("INSERT INTO S_ClassType(nodeName, prentId) VALUES('根', NULL)");
        CategoryTree tree;
        // The root is the only row, so it is the first node.
        const qint64 root = tree.nodes().first().id;
        const qint64 child = tree.addChild(root);
        // A child is named after its parent's name, while a top-level sibling gets the plain new
        // name checked below.
        QCOMPARE(tree.name(child), QString("根的子目录"));
        const qint64 grand = tree.addChild(child);
        const qint64 sibling = tree.addSibling(root);
        QCOMPARE(tree.name(sibling), QString("新目录"));
        // The sibling of a top-level node is itself top level; the order here is root, then the
        // later sibling.
        QCOMPARE(tree.children(0), (QList<qint64>{root, sibling}));
        // A row naming itself as parent is top level, not its own child.
        Sql::run("INSERT INTO S_ClassType(nodeName) VALUES('自己')");
        // ClassId is assigned by the database, so the largest id is the row just inserted.
        const qint64 self = Sql::scalar("SELECT MAX(ClassId) FROM S_ClassType").toLongLong();
        Sql::run("UPDATE S_ClassType SET prentId = ClassId WHERE ClassId = ?", {self});
        // The self-parented row was written behind the tree's back, so the tree must reload to see
        // it.
        tree.reload();
        QVERIFY(tree.children(0).contains(self));
        QCOMPARE(tree.withDescendants(self), QList<qint64>{self});

        QCOMPARE(tree.withDescendants(root), (QList<qint64>{root, child, grand}));
        // No drag onto itself or its own descendant.
        QVERIFY(!tree.moveUnder(root, grand));
        QVERIFY(!tree.moveUnder(root, root));
        // 9999 names no category, so the move is refused as well.
        QVERIFY(!tree.moveUnder(root, 9999));
        // Moving the sibling under grand takes it off the top level and puts it below root's line
        // of descendants.
        QVERIFY(tree.moveUnder(sibling, grand));
        QCOMPARE(tree.withDescendants(root), (QList<qint64>{root, child, grand, sibling}));

        // Deleting: children first, and never a category that holds customers.
        QCOMPARE(tree.remove(child), CategoryTree::RemoveResult::HasChildren);
        // A single customer row whose nodeId is the category is enough to block its removal.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName) VALUES(?, 'x')", {sibling});
        QCOMPARE(tree.remove(sibling), CategoryTree::RemoveResult::HasCustomers);
        Sql::run("DELETE FROM S_CustomInfo");
        QCOMPARE(tree.remove(sibling), CategoryTree::RemoveResult::Removed);
        // grand goes before child, because child still has grand below it until then.
        QCOMPARE(tree.remove(grand), CategoryTree::RemoveResult::Removed);
        QCOMPARE(tree.remove(child), CategoryTree::RemoveResult::Removed);
        QCOMPARE(tree.withDescendants(root), QList<qint64>{root});

        // The apostrophe checks that the name is stored as given and not broken by SQL quoting.
        tree.rename(root, "总部's");
        QCOMPARE(tree.name(root), QString("总部's"));
    }

    void loopInStoredParentsEnds()
    {
        TestHome home;
        // Rows 1 and 2 name each other as parent; withDescendants must still end and list each id
        // once.
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName, prentId) VALUES(1, 'a', 2)");
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName, prentId) VALUES(2, 'b', 1)");
        CategoryTree tree;
        QCOMPARE(tree.withDescendants(1), (QList<qint64>{1, 2}));
    }

    void emptyTableGetsOneFirstCategory()
    {
        TestHome home;
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_ClassType"), qint64(0));
        // Building a tree on an empty table creates exactly one category, named
        // firstCategoryName().
        CategoryTree tree;
        QCOMPARE(tree.nodes().size(), 1);
        const qint64 first = tree.nodes().first().id;
        QCOMPARE(tree.name(first), CategoryTree::firstCategoryName());
        QCOMPARE(tree.children(0), QList<qint64>{first});
        // Asking again neither adds another nor moves to a later one.
        QCOMPARE(CategoryTree::ensureFirst(), first);
        QCOMPARE(CategoryTree().nodes().size(), 1);
        // A database that has categories keeps them as they are.
        const qint64 other = tree.addSibling(first);
        // Once another category exists, the first one can be removed and a new tree does not
        // create it again.
        QVERIFY(tree.remove(first) == CategoryTree::RemoveResult::Removed);
        QCOMPARE(CategoryTree().children(0), QList<qint64>{other});
    }

    void addsWithNothingSelectedAreTopLevel_data()
    {
        // Runs the test once with addSibling and once with addChild.
        QTest::addColumn<bool>("child");
        QTest::newRow("sibling") << false;
        QTest::newRow("child") << true;
    }
    void addsWithNothingSelectedAreTopLevel()
    {
        QFETCH(bool, child);
        TestHome home;
        CategoryTree tree;
        const qint64 first = tree.nodes().first().id;
        // Id 0 means nothing is selected, so both calls add top-level nodes with the plain new
        // name.
        const qint64 a = child ? tree.addChild(0) : tree.addSibling(0);
        const qint64 b = child ? tree.addChild(0) : tree.addSibling(0);
        QCOMPARE(tree.children(0), (QList<qint64>{first, a, b}));
        QCOMPARE(tree.name(a), QString("新目录"));
    }

    void defaultNode()
    {
        TestHome home;
        // 0 is returned while no default is stored; 42 is accepted although no category row has
        // that id.
        QCOMPARE(CategoryTree::defaultNode(), 0);
        QVERIFY(CategoryTree::setDefaultNode(42));
        QCOMPARE(CategoryTree::defaultNode(), 42);
    }
};

QTEST_GUILESS_MAIN(tst_CategoryTree)
#include "tst_CategoryTree.moc"
