/*
 * Tests DateRanges, which maps a period name and a given day to the first and last day of that
 * period. Weeks run Monday to Sunday, and months and years are whole calendar ones. The sales list
 * of names is the general list with three more added.
 */
#include "common/DateRanges.h"

#include <QtTest>

class tst_DateRanges : public QObject
{
    Q_OBJECT
private slots:
    // Most rows count from Wednesday 2025-03-05, and the rest sit on week, month and year edges.
    void ranges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate wednesday(2025, 3, 5);
        QTest::newRow("this week from Monday") << wednesday << "本周" << QDate(2025, 3, 3) << QDate(2025, 3, 9);
        QTest::newRow("last week") << wednesday << "上周" << QDate(2025, 2, 24) << QDate(2025, 3, 2);
        QTest::newRow("Sunday is the week's end")
            << QDate(2025, 3, 9) << "本周" << QDate(2025, 3, 3) << QDate(2025, 3, 9);
        QTest::newRow("Monday starts its week")
            << QDate(2025, 3, 10) << "本周" << QDate(2025, 3, 10) << QDate(2025, 3, 16);
        QTest::newRow("this month") << wednesday << "本月" << QDate(2025, 3, 1) << QDate(2025, 3, 31);
        QTest::newRow("last month, February") << wednesday << "上月" << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("month before last") << wednesday << "前月" << QDate(2025, 1, 1) << QDate(2025, 1, 31);
        // Last month is measured by calendar month, not 31 days back, so from 31 March it is the
        // whole of February, including the 29th in 2024.
        QTest::newRow("from the 31st into a short month")
            << QDate(2024, 3, 31) << "上月" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("across the year") << QDate(2025, 2, 10) << "前月" << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        // From 2 January 2025, last week lies entirely in December 2024.
        QTest::newRow("last week across the year")
            << QDate(2025, 1, 2) << "上周" << QDate(2024, 12, 23) << QDate(2024, 12, 29);
        QTest::newRow("today") << wednesday << "今天" << wednesday << wednesday;
        QTest::newRow("this year") << wednesday << "本年" << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("last year, a leap year")
            << QDate(2025, 1, 1) << "上年" << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    }

    // salesNames must begin with exactly the general names, in the same order, and add only today,
    // this year and last year.
    void salesListsAddTodayAndYears()
    {
        QCOMPARE(DateRanges::salesNames().mid(0, DateRanges::names().size()), DateRanges::names());
        QCOMPARE(DateRanges::salesNames().mid(DateRanges::names().size()), (QStringList{"今天", "本年", "上年"}));
    }
    void ranges()
    {
        QFETCH(QDate, today);
        QFETCH(QString, name);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // range returns an optional pair of first and last day, and both ends are inclusive.
        const auto range = DateRanges::range(name, today);
        QVERIFY(range);
        QCOMPARE(range->first, from);
        QCOMPARE(range->second, to);
    }

    void unknownNamesHaveNoRange()
    {
        // A name outside the lists, or an invalid day, gives no range at all, even for today.
        QVERIFY(!DateRanges::range("今年", QDate(2025, 3, 5)));
        QVERIFY(!DateRanges::range("本周", QDate()));
        QVERIFY(!DateRanges::range("今天", QDate()));
    }
};

QTEST_GUILESS_MAIN(tst_DateRanges)
#include "tst_DateRanges.moc"
