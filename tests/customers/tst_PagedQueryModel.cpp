/*
 * Tests PagedQueryModel over 1,000 customers joined to their categories, with 16-row pages and at
 * most three pages cached. Every row position, key lookup and row count is checked against one
 * plain SQL query of the same order. Sort keys come from known column names or from the
 * default-sort ini file, and unknown names are ignored. Row styling, footer sums and parameter
 * filters are also checked against direct SQL.
 */
#include "data/PagedQueryModel.h"

#include "TestHome.h"
#include "common/IniFile.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class tst_PagedQueryModel : public QObject
{
    Q_OBJECT

    static QList<PagedQueryModel::Column> columns()
    {
        // Each column is a field name used by sort keys and footers, its SQL expression on the
        // joined source, and its header.
        return {{"NodeName", "t.nodeName", "所属目录"},
                {"CustomName", "c.CustomName", "姓名"},
                {"RemainMoney", "c.RemainMoney", "剩余金额"}};
    }

    // 1,000 customers: names descend as ids ascend, every tenth has no name, some have a missing category.
    void fill()
    {
        // Category 2 is a child of 1. Customers whose nodeId is 77 have no matching category, so
        // the LEFT JOIN gives them a null nodeName.
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, 'A')");
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName, prentId) VALUES(2, 'B', 1)");
        // The thousand inserts run in one transaction and are committed together.
        Transaction tx;
        for (int i = 1; i <= 1000; ++i)
            Sql::run("INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, RemainMoney) VALUES(?, ?, ?, ?)",
                     {i, i % 3 == 0 ? 77 : i % 2 + 1,
                      i % 10 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString("n%1").arg(2000 - i, 4)),
                      i * 0.5});
        tx.commit();
    }

private slots:
    void init()
    {
        // The data is filled before the model is created, so the first reload sees all rows.
        m_home.reset(new TestHome);
        fill();
        m_model.reset(new PagedQueryModel);
        // The small pages and three-page cache make every full scan load and drop many pages.
        m_model->setPageSize(16);
        m_model->setMaxCachedPages(3);
        // c.CustomId is the key column. It identifies rows for keyAt and rowOfKey and breaks ties
        // in every ordering.
        m_model->setSource("S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId", "c.CustomId", columns());
    }
    void cleanup()
    {
        m_model.reset();
        m_home.reset();
    }

    void modelTester()
    {
        QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_model->reload();
        m_model->sort(1, Qt::DescendingOrder);
        m_model->setFilter("c.nodeId IN (?, ?)", {1, 2});
        m_model->reload();
        // The filter keeps categories 1 and 2, dropping the 333 multiples of 3 (category 77): 1000
        // - 333 = 667.
        QCOMPARE(m_model->rowCount(), 667);
    }

    void pagesMatchOneFullQuery_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("order");
        // Each expected ORDER BY ends with c.CustomId ascending, since the model breaks ties by
        // key even when the sort field is descending.
        QTest::newRow("key") << "" << false << "c.CustomId";
        QTest::newRow("name asc") << "CustomName" << false << "c.CustomName, c.CustomId";
        QTest::newRow("name desc") << "CustomName" << true << "c.CustomName DESC, c.CustomId";
        QTest::newRow("missing category first") << "NodeName" << false << "t.nodeName, c.CustomId";
        // A field that is not one of columns() is dropped rather than put into SQL, leaving the
        // key order.
        QTest::newRow("unknown field ignored") << "CustomName; DROP TABLE x" << false << "c.CustomId";
    }
    void pagesMatchOneFullQuery()
    {
        QFETCH(QString, field);
        QFETCH(bool, descending);
        QFETCH(QString, order);
        if (!field.isEmpty())
            m_model->setSortKeys({{field, descending}});
        m_model->reload();
        QCOMPARE(m_model->rowCount(), 1000); // customers of a missing category are listed too
        QList<qint64> expected;
        QSqlQuery q = Sql::exec("SELECT c.CustomId FROM S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId "
                                "ORDER BY " +
                                order);
        while (q.next())
            expected << q.value(0).toLongLong();
        // Jump to the end first, then read every row: both directions of paging must agree.
        QCOMPARE(m_model->keyAt(999).toLongLong(), expected.last());
        for (int r = 0; r < 1000; ++r)
            QCOMPARE(m_model->keyAt(r).toLongLong(), expected.at(r));
        // Reading all 63 pages must still leave at most the three allowed by setMaxCachedPages.
        QVERIFY(m_model->loadedPageCount() <= 3);
        // Rows 15 and 16 are the last of page 0 and the first of page 1.
        for (int r : {0, 15, 16, 500, 501, 999})
            QCOMPARE(m_model->rowOfKey(expected.at(r)), r);
        QCOMPARE(m_model->allKeys().size(), 1000);
    }

    void rowOfKeyWithTwoSortKeysAndNulls()
    {
        m_model->setSortKeys({{"NodeName", true}, {"CustomName", false}});
        m_model->reload();
        // Every 37th row is checked, because the two sort keys and the null names and categories
        // make the row of a key hardest to find.
        for (int r = 0; r < m_model->rowCount(); r += 37)
            QCOMPARE(m_model->rowOfKey(m_model->keyAt(r)), r);
        // A key that does not exist gives -1.
        QCOMPARE(m_model->rowOfKey(123456), -1);
    }

    void defaultSortFromSettings()
    {
        IniFile ini(m_home->file("defaultsort.ini"));
        ini.writeString("SORT1", "FIELDNAME", "CustomName");
        // SORTTYPE 1 means descending, as the check below shows.
        ini.writeInteger("SORT1", "SORTTYPE", 1);
        ini.writeString("SORT2", "FIELDNAME", "NoSuchColumn");
        // The model reads its default sort keys through DataModule, so the settings must be
        // reloaded after they are written.
        DataModule::instance().reloadDefaultSort();
        const auto keys = m_model->defaultSortKeys();
        // SORT2 names an unknown column and is dropped, leaving one key.
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first().field, QString("CustomName"));
        QVERIFY(keys.first().descending);
    }

    void stylesFootersAndFilterValues()
    {
        m_model->setRowStyler([](const QVariantList &row, const QVariant &key) {
            PagedQueryModel::RowStyle s;
            if (key.toLongLong() % 2 == 0)
                s.foreground = Qt::red;
            Q_UNUSED(row);
            return s;
        });
        m_model->setFooter("RemainMoney", PagedQueryModel::Aggregate::Sum);
        // Names are "n" plus 2000 - i, so "n19" matches ids 1 to 100 minus the ten with no name:
        // 90 rows.
        m_model->setFilter("c.CustomName LIKE ?" + QString(Sql::likeEscape()), {Sql::likeContains("n19")});
        m_model->reload();
        QCOMPARE(m_model->rowCount(),
                 int(Sql::count("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomName LIKE '%n19%'")));
        // In key order, row 0 has key 1 and row 1 has key 2. This picks whichever of the two rows
        // is even, here 1.
        const int even = m_model->keyAt(0).toLongLong() % 2 == 0 ? 0 : 1;
        QCOMPARE(m_model->data(m_model->index(even, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(!m_model->data(m_model->index(1 - even, 0), Qt::ForegroundRole).isValid());
        // The footer of column 2 must be the sum over the filtered rows, not over the whole table.
        QCOMPARE(m_model->footerValue(2).toDouble(),
                 Sql::scalar("SELECT SUM(RemainMoney) FROM S_CustomInfo WHERE CustomName LIKE '%n19%'").toDouble());
        // Only columns given a footer have a value.
        QVERIFY(!m_model->footerValue(1).isValid());
    }

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PagedQueryModel> m_model;
};

QTEST_GUILESS_MAIN(tst_PagedQueryModel)
#include "tst_PagedQueryModel.moc"
