/*
 * Checks CustomerRowRules, which colours the rows of a PagedQueryModel set up by
 * CustomerListQuery, against answers computed over the whole S_CustomInfo table. Each test starts
 * from a fresh TestHome filled with 100 customers. A row must be red when its mobile is shared
 * with any customer, even one on another page. It must be green when the customer has gone
 * uncontacted longer than the given number of days. Other cases check a refresh after a number
 * changes, the rules ending before the model, and sharedAmong on a long list.
 */
#include "customers/CustomerRowRules.h"

#include "TestHome.h"
#include "customers/CustomerListQuery.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QtTest>

// The grid's red and green rows decided per page read, checked against the whole-table answer.
class tst_CustomerRowRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // A fixed today keeps the AlarmDate offsets and the day limits stable.
    const QDate m_today{2025, 6, 15};

    // 100 customers (CustomId = i): i and 100 - i + 1 share a number when i % 7 == 0, so partners sit on
    // pages far apart; every fifth has no number; AlarmDate i days before today.
    void fill()
    {
        // Every customer goes into category 1.
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, 'A')");
        Transaction tx;
        for (int i = 1; i <= 100; ++i) {
            QString mobile = QString("139%1").arg(i, 8, 10, QLatin1Char('0'));
            // Example: i = 94 has partner 7, so it takes 13900000007. i = 7 has partner 94 and
            // keeps its own 13900000007, so the two match.
            const int partner = 101 - i;
            if (partner % 7 == 0)
                mobile = QString("139%1").arg(partner, 8, 10, QLatin1Char('0'));
            // Cleared after the partner swap, so a fifth customer breaks its pair: 66 takes 35's
            // number, but 35's is cleared.
            if (i % 5 == 0)
                mobile.clear();
            Sql::run(
                "INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, mobileNo, AlarmDate) VALUES(?, 1, ?, ?, ?)",
                {i, QString("c%1").arg(i, 3, 10, QLatin1Char('0')), mobile, m_today.addDays(-i)});
        }
        tx.commit();
    }

    // Whole-table answer: the ids of customers whose non-empty mobile appears more than once.
    static QSet<qint64> sharedIds()
    {
        QSet<qint64> ids;
        QSqlQuery q = Sql::exec("SELECT CustomId FROM S_CustomInfo WHERE mobileNo IN (SELECT mobileNo FROM "
                                "S_CustomInfo WHERE mobileNo <> '' GROUP BY mobileNo HAVING COUNT(*) > 1)");
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        fill();
    }
    void cleanup() { m_home.reset(); }

    void coloursMatchWholeTable_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("descending");
        QTest::newRow("green off") << 0 << false;
        QTest::newRow("thirty days") << 30 << false;
        QTest::newRow("thirty days, read from the end") << 30 << true;
    }
    void coloursMatchWholeTable()
    {
        QFETCH(int, days);
        QFETCH(bool, descending);
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        // Sixteen rows per page puts many pairs on different pages, so colouring has to look
        // beyond the page being read.
        m.setPageSize(16);
        m.setSortKeys({{"CustomName", descending}});
        // The returned rules object must stay alive while the model is used;
        // changedNumberSeenAfterRefresh shows what happens when it ends first.
        auto rules = CustomerRowRules::attach(m, days, m_today);
        m.reload();
        const QSet<qint64> shared = sharedIds();
        // Confirms that the fill really produced shared pairs.
        QVERIFY(shared.size() >= 10);
        int reds = 0, greens = 0;
        for (int r = 0; r < m.rowCount(); ++r) {
            const qint64 id = m.keyAt(r).toLongLong();
            const QVariant fg = m.data(m.index(r, 0), Qt::ForegroundRole);
            const QColor c = fg.isValid() ? fg.value<QBrush>().color() : QColor();
            if (shared.contains(id)) {
                QCOMPARE(c, QColor(Qt::red));
                ++reds;
            } else if (days >= 1 && id > days) {
                QCOMPARE(c, QColor(0, 128, 0));
                ++greens;
            } else {
                QVERIFY2(!c.isValid(), qPrintable(QString::number(id)));
            }
        }
        QCOMPARE(reds, int(shared.size()));
        const CustomerRowRules::Counts counts = CustomerRowRules::counts(days, m_today);
        QCOMPARE(counts.sharedMobile, qint64(shared.size()));
        // Shared rows are drawn red even when not contacted, but the counter counts them.
        QCOMPARE(counts.notContacted, days >= 1 ? qint64(100 - days) : qint64(0));
        QVERIFY(greens <= counts.notContacted);
    }

    void changedNumberSeenAfterRefresh()
    {
        PagedQueryModel m;
        CustomerListQuery::setup(m);
        auto rules = CustomerRowRules::attach(m, 0, m_today);
        m.reload();
        // Customer 1 starts plain: green is off and its number is its own.
        const int row = m.rowOfKey(1);
        QVERIFY(!m.data(m.index(row, 0), Qt::ForegroundRole).isValid());
        Sql::run("UPDATE S_CustomInfo SET mobileNo = (SELECT mobileNo FROM S_CustomInfo WHERE CustomId = 2) "
                 "WHERE CustomId = 1");
        // Refreshing re-reads the rows, and the rules recompute the colours from the changed
        // number.
        m.refreshRows();
        QCOMPARE(m.data(m.index(row, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        // The rules ending before the model leaves the rows plain instead of crashing.
        rules.reset();
        // After the rules are gone, a refresh must draw the rows with no colour.
        m.refreshRows();
        QVERIFY(!m.data(m.index(row, 0), Qt::ForegroundRole).isValid());
    }

    void sharedAmongIgnoresEmptyAndChunks()
    {
        QStringList many;
        // 1000 numbers plus an empty string; the result must still equal the whole-table answer.
        for (int i = 1; i <= 1000; ++i)
            many << QString("139%1").arg(i, 8, 10, QLatin1Char('0'));
        many << QString();
        // Adds another empty mobile, which must never be reported as shared even though many
        // customers have one.
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo) VALUES(1, 'x', '')");
        const QSet<QString> got = CustomerRowRules::sharedAmong(many);
        QSet<QString> want;
        QSqlQuery q = Sql::exec("SELECT mobileNo FROM S_CustomInfo WHERE mobileNo <> '' GROUP BY mobileNo "
                                "HAVING COUNT(*) > 1");
        while (q.next())
            want << q.value(0).toString();
        // Only numbers held by more than one customer come back, including those outside the
        // list's range of values.
        QCOMPARE(got, want);
        QVERIFY(!got.contains(QString()));
    }
};

QTEST_GUILESS_MAIN(tst_CustomerRowRules)
#include "tst_CustomerRowRules.moc"
