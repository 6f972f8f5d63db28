/*
 * Checks DuplicateFinder, which groups customers that share a compared value and returns the ids
 * of every group member. init seeds one category and seven customers whose values are chosen to
 * test edge cases. Empty values must not form a group, a name and telephone that only match when
 * joined must not match, and groups keep all their members. apply filters a PagedQueryModel
 * prepared by CustomerListQuery, and the grid must list the same ids in the same order as ids().
 * The groups are fixed when apply runs, and they change only when apply is called again.
 */
#include "customers/CustomerListQuery.h"
#include "customers/DuplicateFinder.h"

#include "TestHome.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QtTest>

using Kind = DuplicateFinder::Kind;
// Registering Kind lets it serve as a QTest data column.
Q_DECLARE_METATYPE(Kind)

class tst_DuplicateFinder : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // ClassId 1 is the category that every seeded customer uses as nodeId.
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, '客户')");
        // name, telephone, mobile, e-mail
        const QList<QStringList> rows{
            {"张三", "123", "13800000001", "z@x.cn"}, // 1
            {"张三1", "23", "13800000001", "y@x.cn"}, // 2: concatenation lookalike of 1
            {"张三", "456", "13800000002", ""},       // 3: same name, other telephone
            {"李四", "789", "13800000003", "l@x.cn"}, // 4
            {"李四", "789", "", "l@x.cn"},            // 5: pair of 4
            {"王五", "", "", ""},                     // 6
            {"赵六", "", "", ""},                     // 7: empty telephone and mobile like 6
        };
        // The expected lists assume these rows get CustomId 1 to 7 in this order.
        for (const QStringList &r : rows)
            Sql::run(
                "INSERT INTO S_CustomInfo(nodeId, CustomName, ContactTel, mobileNo, ContactEmail) VALUES(1,?,?,?,?)",
                {r.at(0), r.at(1), r.at(2), r.at(3)});
    }
    void cleanup() { m_home.reset(); }

    void listsWholeGroups_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<qint64>>("expected");
        // Only rows 1 and 2 share a mobile. Row 4's number is alone, and the empty mobiles of rows
        // 5 to 7 form no group.
        QTest::newRow("mobile") << Kind::Mobile << QList<qint64>{1, 2};
        // Name and telephone are compared as two separate values. Row 2 joined gives 张三123, like
        // row 1, but it must not match. Rows 4 and 5 match on both values.
        QTest::newRow("name and telephone as a pair") << Kind::NameAndTel << QList<qint64>{4, 5};
        // 张三 covers rows 1 and 3, and 李四 covers rows 4 and 5. 张三1 stands alone.
        QTest::newRow("name") << Kind::Name << QList<qint64>{1, 3, 4, 5};
        QTest::newRow("telephone") << Kind::Tel << QList<qint64>{4, 5};
        QTest::newRow("email") << Kind::Email << QList<qint64>{4, 5};
    }
    void listsWholeGroups()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<qint64>, expected);
        // got keeps the finder's own order; the sorted copy is used only to compare the set of
        // ids.
        QList<qint64> got = DuplicateFinder::ids(kind);
        QList<qint64> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, expected);

        // The grid lists the same rows, ordered by the compared value.
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        DuplicateFinder::apply(m, kind);
        m.reload();
        QList<qint64> shown;
        for (int r = 0; r < m.rowCount(); ++r)
            shown << m.keyAt(r).toLongLong();
        // The grid must match ids() exactly, order included.
        QCOMPARE(shown, got);
    }

    void groupsAreSortedByValue()
    {
        // The new row gets id 8 and shares row 4's mobile, so the ...03 group becomes {4, 8}.
        // Groups are ordered by value, so the ...01 group comes first, giving {1, 2, 4, 8}.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo) VALUES(1, '后来', '13800000003')");
        const QList<qint64> ids = DuplicateFinder::ids(Kind::Mobile);
        QCOMPARE(ids, (QList<qint64>{1, 2, 4, 8}));
        // There is one caption for each of the five kinds.
        QCOMPARE(DuplicateFinder::captions().size(), 5);
    }

    // The groups are taken when a list is opened: another grouping opened meanwhile does not change it, and
    // opening it again after a deletion drops a group left with one member.
    void listsKeepTheirGroupsUntilReopened()
    {
        // Reads each row's key, in grid order.
        const auto keys = [](const PagedQueryModel &m) {
            QList<qint64> out;
            for (int r = 0; r < m.rowCount(); ++r)
                out << m.keyAt(r).toLongLong();
            return out;
        };
        PagedQueryModel mobiles, names;
        CustomerListQuery::setup(mobiles);
        CustomerListQuery::setup(names);
        DuplicateFinder::apply(mobiles, Kind::Mobile);
        DuplicateFinder::apply(names, Kind::Name);
        mobiles.reload();
        names.reload();
        // Two models filtered at the same time each keep their own groups.
        QCOMPARE(keys(mobiles), DuplicateFinder::ids(Kind::Mobile));
        QCOMPARE(keys(names), DuplicateFinder::ids(Kind::Name));

        // After this deletion, row 1 has no partner on mobile ...01.
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = 2");
        DuplicateFinder::apply(mobiles, Kind::Mobile);
        // Applying again takes the groups afresh. Row 1 is left alone, row 4 has no partner
        // because row 5's mobile is empty, and so no rows remain.
        mobiles.reload();
        QCOMPARE(mobiles.rowCount(), 0);
    }

private:
    std::unique_ptr<TestHome> m_home;
};

// No widgets are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(tst_DuplicateFinder)
#include "tst_DuplicateFinder.moc"
