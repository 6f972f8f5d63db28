/*
 * Tests LunarCalendar, SolarTerms and FestivalCalendar against fixed dates. everyYear replays each
 * CheckedYears row month by month through toSolar, fromSolar, daysInMonth, leapMonth and
 * daysInYear, so the first and last day of each listed month is converted both ways. The other
 * data-driven pairs probe the range edges, invalid input, names, stem-branch cycles, solar terms
 * and festival lists. The festival tests create a TestHome before reading any list, because
 * homeListReplacesShipped shows that a list file in that home replaces the shipped one.
 */
#include "TestHome.h"
#include "common/FestivalCalendar.h"
#include "common/LunarCalendar.h"
#include "common/SolarTerms.h"

#include <QtTest>

// Lunar years 1901 ... 2098 as checked against an independent calendar day by day: the year, the solar
// date of its new year (MMDD), its leap month (hex, 0 for none) and the length of each month in calendar
// order, the leap month after its ordinary month ('0' = 30 days, '9' = 29 days).
static const char *const CheckedYears[] = {
    "190102190909909090009",  "190202080090990909000",  "1903012959090990990090", "190402160009099099009",
    "190502040009009909090",  "1906012549009090909090", "190702130909090090909",  "190802020099009090090",
    "1909012229099090900090", "191002100909909090009",  "1911013060909909900900", "191202180090990990090",
    "191302060009099099090",  "1914012650090909099090", "191502140090090909099",  "191602030009090090909",
    "1917012320990900900909", "191802110099090900900",  "1919020179099099009000", "192002200909909909000",
    "192102080090990990900",  "1922012850900990990900", "192302160900909099090",  "192402050900900909099",
    "1925012440909009009090", "192602130990909009009",  "192702020099090909000",  "1928012329099099090000",
    "192902100909909909000",  "1930013069009909909009", "193102170009090990909",  "193202060000909099090",
    "1933012659009009090990", "193402140909009090090",  "193502040990909009009",  "1936012430990990090009",
    "193702110099099090009",  "1938013170099099090090", "193902190009909909090",  "194002080009090990909",
    "1941012760090090990909", "194202150090090909090",  "194302050909090090909",  "1944012540909090900900",
    "194502130990990900090",  "194602020099099090090",  "1947012220099099090900", "194802100090909909090",
    "1949012970900909909090", "195002170900900990909",  "195102060090090909090",  "1952012759090909009090",
    "195302140909900900909",  "195402030090990900900",  "1955012439090990909000", "195602120909099090900",
    "1957013180909099090909", "195802180000909909090",  "195902080900909090909",  "1960012860909009090909",
    "196102150090909009090",  "196202050909909009009",  "1963012540909909090009", "196402130090990909000",
    "196502020909099099009",  "1966012130009099099009", "196702090009009909090",  "1968013079090090909090",
    "196902170909090090909",  "197002060099090090090",  "1971012759099090900090", "197202150909909090090",
    "197302030090990990090",  "1974012340090990990090", "197502110009099099090",  "1976013180090909099090",
    "197702180090090909099",  "197802070090090090909",  "1979012860990900900909", "198002160099090900900",
    "198102050909909900900",  "1982012540909909909000", "198302130090990990900",  "19840202A0900990990900",
    "198502200900909099090",  "198602090900900909099",  "1987012960909009009099", "198802170090909009009",
    "198902060099090909000",  "1990012759099099090000", "199102150909909909000",  "199202040900990990900",
    "1993012339009090990909", "199402100000909099090",  "1995013189009090099090", "199602190909009090099",
    "199702070090909009009",  "1998012850990990090090", "199902160099099090009",  "200002050009909909009",
    "2001012440090909909090", "200202120009090990909",  "200302010009009099090",  "2004012229090090909090",
    "200502090909090090909",  "2006012970909090900900", "200702180990990900090",  "200802070099099090090",
    "2009012650099099090900", "201002140090909909090",  "201102030090090990909",  "2012012340900909090909",
    "201302100090900909090",  "2014013199090909009090", "201502190909909000909",  "201602080090990900900",
    "2017012869090990909000", "201802160909099090900",  "201902050090909909900",  "2020012549000909909090",
    "202102120900909090909",  "202202010090900909090",  "2023012229099009009090", "202402100909909009009",
    "2025012960909909090009", "202602170090990990009",  "202702060009099099009",  "2028012650009099099009",
    "202902130009090909900",  "203002030909009090909",  "2031012339009090090909", "203202110099090090090",
    "20330131B9099090900090", "203402190909909090090",  "203502080090990990090",  "2036012860090990990900",
    "203702150009099099090",  "203802040009090909909",  "2039012450090090909099", "204002120090090900909",
    "204102010909090090090",  "2042012229099090900900", "204302100909909900900",  "2044013070909909909000",
    "204502170090990990900",  "204602060090909099090",  "2047012650900909099090", "204802140900900909909",
    "204902020090900900909",  "2050012339090909009009", "205102110099099009000",  "2052020189099099090000",
    "205302190909909909000",  "205402080900990990900",  "2055012869009090990909", "205602150000909099090",
    "205702040900909009909",  "2058012440909090090099", "205902120090909090009",  "206002020099099090009",
    "2061012130099099090009", "206202090009909909009",  "2063012970090909909090", "206402170009090990909",
    "206502050009009099090",  "2066012659090090909090", "206702140909090090909",  "206802030090990090090",
    "2069012349090990900090", "207002110909099090090",  "2071013180909099090900", "207202190090909909090",
    "207302070090090990909",  "2074012760900909090909", "207502150090900909090",  "207602050909090900909",
    "2077012440909909000909", "207802120090990900900",  "207902020909099090900",  "2080012230909099099000",
    "208102090900909909900",  "2082012979000990909900", "208302170900909090909",  "208402060090900909090",
    "2085012659099009009090", "208602140909909009009",  "208702030090990909000",  "2088012449090990990009",
    "208902100009099909009",  "2090013080009099099009", "209102180009090909909",  "209202070009009090909",
    "2093012769009090090909", "209402150909090090090",  "209502050909909090009",  "2096012540909909900090",
    "209702120090999090090",  "209802010009099909090",
};

class TestLunarCalendar : public QObject
{
    Q_OBJECT

private slots:
    void everyYear_data();
    void everyYear();
    void conversions_data();
    void conversions();
    void notADate_data();
    void notADate();
    void typedDates_data();
    void typedDates();
    void names();
    void stemBranch_data();
    void stemBranch();
    void solarTerms_data();
    void solarTerms();
    void festivals_data();
    void festivals();
    void shippedLists();
    void homeListReplacesShipped();
};

void TestLunarCalendar::everyYear_data()
{
    QTest::addColumn<QString>("row");
    // Each row is named by its first four characters, the year, so a failure names the lunar year
    // it broke in.
    for (const char *row : CheckedYears)
        QTest::newRow(QByteArray(row, 4).constData()) << QString::fromLatin1(row);
}

void TestLunarCalendar::everyYear()
{
    QFETCH(QString, row);
    // Row "1903012959090990990090" splits into year 1903, a new year on 29 January, leap month 5
    // and the 13 lengths "9090990990090". The leap character is read as hex so that 10 and 11 fit
    // in one place, as in the 1984 (A) and 2033 (B) rows.
    const int year = row.left(4).toInt();
    const QDate newYear(year, row.mid(4, 2).toInt(), row.mid(6, 2).toInt());
    const int leap = row.mid(8, 1).toInt(nullptr, 16);
    const QString lengths = row.mid(9);

    QCOMPARE(LunarCalendar::toSolar(year, 1, 1), newYear);
    // The new-year day is tested from both sides. It maps back to month 1 day 1 of the same year,
    // while the day before already belongs to year - 1.
    QCOMPARE(LunarCalendar::fromSolar(newYear), (LunarDate{year, 1, 1, false}));
    QCOMPARE(LunarCalendar::fromSolar(newYear.addDays(-1)).year, year - 1);
    QCOMPARE(LunarCalendar::leapMonth(year), leap);
    // Tying the number of lengths to the leap month catches a row whose leap digit and lengths
    // disagree, before the walk below reads past the string.
    QCOMPARE(lengths.size(), leap ? 13 : 12);

    QDate first = newYear;
    int i = 0;
    // Months are walked in calendar order, with the leap month right after its ordinary month,
    // matching the order of the lengths. i advances only for months that exist, so for 1903 the
    // fifth and sixth characters belong to month 5 and leap month 5.
    for (int month = 1; month <= 12; ++month) {
        for (bool isLeap : {false, true}) {
            if (isLeap && month != leap)
                continue;
            // '0' means 30 days, and every other character, '9' in the table, counts as 29.
            const int days = lengths.at(i++) == QLatin1Char('0') ? 30 : 29;
            QCOMPARE(LunarCalendar::daysInMonth(year, month, isLeap), days);
            // The first day of each month is checked through toSolar and its last day through
            // fromSolar. first then moves to the next month's first day, so after the loop it sits
            // on the following year's new year.
            QCOMPARE(LunarCalendar::toSolar(year, month, 1, isLeap), first);
            const LunarDate last{year, month, days, isLeap};
            QCOMPARE(LunarCalendar::fromSolar(first.addDays(days - 1)), last);
            first = first.addDays(days);
        }
    }
    // For 1901 the lengths hold six 30s and six 29s, 354 days in all. 19 February 1901 plus 354
    // days is 8 February 1902, the new year in the 1902 row.
    QCOMPARE(LunarCalendar::daysInYear(year), newYear.daysTo(first));
}

void TestLunarCalendar::conversions_data()
{
    QTest::addColumn<QDate>("solar");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");

    // The solar range starts inside lunar year 1900, which has no CheckedYears row, so day 11 of
    // its month 11 must still convert both ways.
    QTest::newRow("first day of the range") << QDate(1901, 1, 1) << 1900 << 11 << 11 << false;
    QTest::newRow("new year 1901") << QDate(1901, 2, 19) << 1901 << 1 << 1 << false;
    QTest::newRow("new year 2023") << QDate(2023, 1, 22) << 2023 << 1 << 1 << false;
    QTest::newRow("new year 2024") << QDate(2024, 2, 10) << 2024 << 1 << 1 << false;
    // 2024 ends with a 29-day twelfth month, so 28 January 2025 is day 29 of month 12, the last
    // day of the year.
    QTest::newRow("new year's eve of 29 days") << QDate(2025, 1, 28) << 2024 << 12 << 29 << false;
    QTest::newRow("leap 4th month 2020") << QDate(2020, 5, 23) << 2020 << 4 << 1 << true;
    QTest::newRow("leap 6th month 1987") << QDate(1987, 7, 26) << 1987 << 6 << 1 << true;
    QTest::newRow("leap 11th month 2033") << QDate(2033, 12, 22) << 2033 << 11 << 1 << true;
    // The 2033 row gives leap month 11 the character '9', so its last day is the 29th, on 19
    // January 2034.
    QTest::newRow("last of leap 11th 2033") << QDate(2034, 1, 19) << 2033 << 11 << 29 << true;
    // The 2023 row has month 1 of 29 days, month 2 of 30 and leap month 2 after it. These three
    // rows check the days on either side of both boundaries.
    QTest::newRow("month end of 30 days") << QDate(2023, 3, 21) << 2023 << 2 << 30 << false;
    QTest::newRow("leap month after it") << QDate(2023, 3, 22) << 2023 << 2 << 1 << true;
    QTest::newRow("month end of 29 days") << QDate(2023, 2, 19) << 2023 << 1 << 29 << false;
    QTest::newRow("2057 eighth month of 30") << QDate(2057, 9, 28) << 2057 << 8 << 30 << false;
    // The range also ends inside a lunar year, 2099, with no CheckedYears row.
    QTest::newRow("last day of the range") << QDate(2099, 12, 31) << 2099 << 11 << 20 << false;
}

void TestLunarCalendar::conversions()
{
    QFETCH(QDate, solar);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QCOMPARE(LunarCalendar::fromSolar(solar), (LunarDate{year, month, day, leap}));
    QCOMPARE(LunarCalendar::toSolar(year, month, day, leap), solar);
    // Each round-tripped date must also pass isValid, so isValid and toSolar agree on what they
    // accept.
    QVERIFY(LunarCalendar::isValid(year, month, day, leap));
}

void TestLunarCalendar::notADate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");

    // Every row must be refused both by toSolar, which returns an invalid QDate, and by isValid.
    QTest::newRow("day 30 of a 29-day month") << 2023 << 1 << 30 << false;
    QTest::newRow("leap month the year lacks") << 2023 << 3 << 1 << true;
    QTest::newRow("leap flag in a year without") << 2024 << 2 << 1 << true;
    QTest::newRow("month 13") << 2023 << 13 << 1 << false;
    QTest::newRow("day 0") << 2023 << 1 << 0 << false;
    // The conversions table maps 1901-01-01 to 1900-11-11, so 1900-11-10 is one day before the
    // range. Likewise 2099-11-21 is one day past 2099-12-31.
    QTest::newRow("before 1901-01-01") << 1900 << 11 << 10 << false;
    QTest::newRow("after 2099-12-31") << 2099 << 11 << 21 << false;
    QTest::newRow("year outside the table") << 2150 << 1 << 1 << false;
}

void TestLunarCalendar::notADate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QVERIFY(!LunarCalendar::toSolar(year, month, day, leap).isValid());
    QVERIFY(!LunarCalendar::isValid(year, month, day, leap));
    // Solar dates outside the range have no lunar date either.
    QVERIFY(!LunarCalendar::fromSolar(QDate(1900, 12, 31)).isValid());
    QVERIFY(!LunarCalendar::fromSolar(QDate(2100, 1, 1)).isValid());
    // An invalid QDate also yields a LunarDate whose isValid is false. These three checks run
    // again for every notADate row.
    QVERIFY(!LunarCalendar::fromSolar(QDate()).isValid());
}

void TestLunarCalendar::typedDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QDate>("solar");
    QTest::addColumn<QString>("warning");

    // typedToSolar takes an optional QString pointer. On success it returns the date and leaves
    // the string as it was. On failure it returns an invalid QDate and writes a message naming the
    // date as year-month-day, with 闰 before the month number of a leap month.
    QTest::newRow("new year") << 2023 << 1 << 1 << false << QDate(2023, 1, 22) << QString();
    QTest::newRow("30th of a 30-day month") << 2023 << 2 << 30 << false << QDate(2023, 3, 21) << QString();
    QTest::newRow("the leap month") << 2023 << 2 << 1 << true << QDate(2023, 3, 22) << QString();
    QTest::newRow("30th of a 29-day month")
        << 2023 << 1 << 30 << false << QDate() << QStringLiteral("该日期不是个合法的农历日期：2023-1-30");
    QTest::newRow("leap month the year lacks")
        << 2024 << 2 << 1 << true << QDate() << QStringLiteral("该日期不是个合法的农历日期：2024-闰2-1");
    QTest::newRow("past the range") << 2099 << 11 << 21 << false << QDate()
                                    << QStringLiteral("该日期不是个合法的农历日期：2099-11-21");
}

void TestLunarCalendar::typedDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QFETCH(QDate, solar);
    QFETCH(QString, warning);
    // The sentinel shows that a valid date leaves the string untouched rather than clearing it.
    QString said = QStringLiteral("untouched");
    QCOMPARE(LunarCalendar::typedToSolar(year, month, day, leap, &said), solar);
    QCOMPARE(said, warning.isEmpty() ? QStringLiteral("untouched") : warning);
    // The call without the pointer must return the same date, so the message is output only.
    QCOMPARE(LunarCalendar::typedToSolar(year, month, day, leap), solar);
}

void TestLunarCalendar::names()
{
    const QStringList months = {QStringLiteral("正月"), QStringLiteral("二月"), QStringLiteral("三月"),
                                QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                                QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                                QStringLiteral("十月"), QStringLiteral("冬月"), QStringLiteral("腊月")};
    // Months 11 and 12 have names of their own, not numbered ones, and a leap month is the
    // ordinary name prefixed with 闰.
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(LunarCalendar::monthName(m), months.at(m - 1));
    QCOMPARE(LunarCalendar::monthName(4, true), QStringLiteral("闰四月"));

    const QStringList days =
        QStringLiteral("初一 初二 初三 初四 初五 初六 初七 初八 初九 初十 十一 十二 十三 十四 十五 "
                       "十六 十七 十八 十九 二十 廿一 廿二 廿三 廿四 廿五 廿六 廿七 廿八 廿九 三十")
            .split(QLatin1Char(' '));
    for (int d = 1; d <= 30; ++d)
        QCOMPARE(LunarCalendar::dayName(d), days.at(d - 1));
    // Day 31 gives an empty name, so dayName covers only days 1 to 30.
    QVERIFY(LunarCalendar::dayName(31).isEmpty());

    // inWords joins the year's stem-branch name, the month name, the day name and the zodiac
    // animal in brackets. The second case shows a leap eleventh month.
    QCOMPARE(LunarCalendar::inWords(LunarCalendar::fromSolar(QDate(2023, 1, 22))),
             QStringLiteral("癸卯年正月初一(属兔)"));
    QCOMPARE(LunarCalendar::inWords(LunarCalendar::fromSolar(QDate(2033, 12, 22))),
             QStringLiteral("癸丑年闰冬月初一(属牛)"));
    QCOMPARE(LunarCalendar::zodiac(2024), QStringLiteral("龙"));
    // A default LunarDate is not valid, and inWords returns an empty string for it.
    QVERIFY(LunarCalendar::inWords(LunarDate{}).isEmpty());

    // 19 and 20 January sit on either side of a sign boundary. 22 December returns to the January
    // sign, so the signs wrap across the year end.
    QCOMPARE(LunarCalendar::constellation(QDate(2023, 1, 19)), QStringLiteral("摩羯座"));
    QCOMPARE(LunarCalendar::constellation(QDate(2023, 1, 20)), QStringLiteral("水瓶座"));
    QCOMPARE(LunarCalendar::constellation(QDate(2023, 3, 21)), QStringLiteral("白羊座"));
    QCOMPARE(LunarCalendar::constellation(QDate(2023, 12, 22)), QStringLiteral("摩羯座"));
}

void TestLunarCalendar::stemBranch_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");

    // The lunar new year of 2000 falls on 5 February, so 1 January 2000 still belongs to lunar
    // year 1999. The year pair therefore follows the lunar year, not the solar one.
    QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << QStringLiteral("己卯") << QStringLiteral("丙子")
                                << QStringLiteral("戊午");
    // Between this day and the next, the year pair changes at the lunar new year but the month
    // pair stays the same.
    QTest::newRow("eve of 2023") << QDate(2023, 1, 21) << QStringLiteral("壬寅") << QStringLiteral("癸丑")
                                 << QStringLiteral("己卯");
    // The day pair steps by one from the eve row. 60 days later, on 23 March, the cycle brings
    // this same pair back.
    QTest::newRow("new year 2023") << QDate(2023, 1, 22) << QStringLiteral("癸卯") << QStringLiteral("癸丑")
                                   << QStringLiteral("庚辰");
    // The month changes on the day of 惊蛰, not at the lunar month.
    QTest::newRow("leap 2nd month 2023") << QDate(2023, 3, 23) << QStringLiteral("癸卯") << QStringLiteral("乙卯")
                                         << QStringLiteral("庚辰");
    // 1901-01-01 lies in lunar year 1900, so its year pair is 1900's.
    QTest::newRow("first day of the range")
        << QDate(1901, 1, 1) << QStringLiteral("庚子") << QStringLiteral("戊子") << QStringLiteral("己卯");
}

void TestLunarCalendar::stemBranch()
{
    QFETCH(QDate, date);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    // Only the year pair is computed from the lunar date. The month and day pairs take the solar
    // date directly.
    const LunarDate l = LunarCalendar::fromSolar(date);
    QCOMPARE(LunarCalendar::stemBranchName(LunarCalendar::yearStemBranch(l.year)), year);
    QCOMPARE(LunarCalendar::stemBranchName(LunarCalendar::monthStemBranch(date)), month);
    QCOMPARE(LunarCalendar::stemBranchName(LunarCalendar::dayStemBranch(date)), day);
}

void TestLunarCalendar::solarTerms_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("term");

    // termOn gives the index of the term falling on a date, or -1, and termDate maps a year and an
    // index back to the date. Each row also checks that the days on both sides give -1, so a term
    // lands on exactly one day.
    QTest::newRow("立春 2023") << QDate(2023, 2, 4) << QStringLiteral("立春");
    QTest::newRow("冬至 2023") << QDate(2023, 12, 22) << QStringLiteral("冬至");
    // These two rows sit at the two ends of the supported range.
    QTest::newRow("小寒 1901") << QDate(1901, 1, 6) << QStringLiteral("小寒");
    QTest::newRow("冬至 2099") << QDate(2099, 12, 21) << QStringLiteral("冬至");
    // Terms within minutes of midnight.
    QTest::newRow("小满 2008") << QDate(2008, 5, 21) << QStringLiteral("小满");
    QTest::newRow("惊蛰 2014") << QDate(2014, 3, 6) << QStringLiteral("惊蛰");
    QTest::newRow("小暑 2016") << QDate(2016, 7, 7) << QStringLiteral("小暑");
    QTest::newRow("寒露 1912") << QDate(1912, 10, 9) << QStringLiteral("寒露");
    QTest::newRow("立夏 2097") << QDate(2097, 5, 5) << QStringLiteral("立夏");
}

void TestLunarCalendar::solarTerms()
{
    QFETCH(QDate, date);
    QFETCH(QString, term);
    const int index = SolarTerms::termOn(date);
    QCOMPARE(SolarTerms::name(index), term);
    QCOMPARE(SolarTerms::termDate(date.year(), index), date);
    // A term placed a day early or late, as can happen near midnight, fails one of these checks as
    // well as termDate.
    QCOMPARE(SolarTerms::termOn(date.addDays(-1)), -1);
    QCOMPARE(SolarTerms::termOn(date.addDays(1)), -1);
}

void TestLunarCalendar::festivals_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("names");

    // In every row with both kinds, solar entries come before lunar ones. The eve is keyed 0100 in
    // the lunar list, the day before day 1 of month 1, so it follows the length of the twelfth
    // month: 30 days here, 29 in 2025.
    QTest::newRow("eve after a 腊月 of 30")
        << QDate(2023, 1, 21) << QStringList{QStringLiteral("列宁逝世纪念日"), QStringLiteral("除夕")};
    QTest::newRow("eve after a 腊月 of 29") << QDate(2025, 1, 28) << QStringList{QStringLiteral("除夕")};
    QTest::newRow("eve of 2024 after a 腊月 of 30") << QDate(2024, 2, 9) << QStringList{QStringLiteral("除夕")};
    // 2024-02-08 is day 29 of a 30-day twelfth month and gets no eve, so the eve is not tied to
    // day 29.
    QTest::newRow("腊月廿九 before a 腊月 of 30") << QDate(2024, 2, 8) << QStringList{};
    QTest::newRow("spring festival 2024")
        << QDate(2024, 2, 10) << QStringList{QStringLiteral("国际气象节"), QStringLiteral("春节")};
    QTest::newRow("spring festival") << QDate(2023, 1, 22) << QStringList{QStringLiteral("春节")};
    QTest::newRow("龙抬头") << QDate(2023, 2, 21)
                            << QStringList{QStringLiteral("反对殖民制度斗争日"), QStringLiteral("龙抬头节")};
    // 2023-03-23 is day 2 of leap month 2. The 0202 lunar entry does not fire again in the leap
    // month, so only the solar entry is left.
    QTest::newRow("same day of the leap month") << QDate(2023, 3, 23) << QStringList{QStringLiteral("世界气象日")};
    QTest::newRow("端午") << QDate(2023, 6, 22) << QStringList{QStringLiteral("端午节")};
    // Weekday keys read MMWD: month, week of the month, and weekday with 0 for Sunday. So 0520 is
    // the second Sunday of May and 1144 the fourth Thursday of November.
    QTest::newRow("second Sunday of May") << QDate(2023, 5, 14) << QStringList{QStringLiteral("国际母亲节")};
    QTest::newRow("fourth Thursday of November") << QDate(2023, 11, 23) << QStringList{QStringLiteral("感恩节")};
    // Week 5 means the last such weekday. 29 January 2023 is the fifth Sunday and 25 January 2026
    // the fourth, and 0150 matches both.
    QTest::newRow("last Sunday of January, 5th") << QDate(2023, 1, 29) << QStringList{QStringLiteral("世界麻风日")};
    QTest::newRow("last Sunday of January, 4th") << QDate(2026, 1, 25) << QStringList{QStringLiteral("世界麻风日")};
    // Several names for one day share one list entry, separated by a space, and come back as one
    // string.
    QTest::newRow("national day") << QDate(2023, 10, 1) << QStringList{QStringLiteral("国庆节 国际音乐日")};
    QTest::newRow("solar and lunar together")
        << QDate(2020, 10, 1) << QStringList{QStringLiteral("国庆节 国际音乐日"), QStringLiteral("中秋节")};
    QTest::newRow("ordinary day") << QDate(2023, 3, 2) << QStringList{};
    // 2100-01-01 is past the lunar range and yields no entries at all, not even the solar 0101
    // one.
    QTest::newRow("outside the range") << QDate(2100, 1, 1) << QStringList{};
}

void TestLunarCalendar::festivals()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, names);
    TestHome home(TestHome::Database::None);
    const FestivalCalendar calendar;
    QCOMPARE(calendar.festivals(date), names);
}

void TestLunarCalendar::shippedLists()
{
    TestHome home(TestHome::Database::None);
    const QStringList solar = FestivalCalendar::defaultSolarList();
    // All 99 solar keys are checked as MMDD days of 2024, a leap year, so 0229 would pass. They
    // must also be unique, so two names for one day belong in one entry.
    QCOMPARE(solar.size(), 99);
    QCOMPARE(solar.first(), QStringLiteral("0101=新年元旦"));
    QCOMPARE(solar.last(), QStringLiteral("1229=国际生物多样性日"));
    QStringList keys;
    for (const QString &entry : solar) {
        QCOMPARE(entry.indexOf(QLatin1Char('=')), 4);
        const QDate day(2024, entry.left(2).toInt(), entry.mid(2, 2).toInt());
        QVERIFY2(day.isValid(), qPrintable(entry));
        keys << entry.left(4);
    }
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

    // The lunar and weekday lists are compared whole, so any change to the shipped lists must be
    // made here too.
    QCOMPARE(
        FestivalCalendar::defaultLunarList(),
        (QStringList{QStringLiteral("0100=除夕"), QStringLiteral("0101=春节"), QStringLiteral("0115=元宵节 中国情人节"),
                     QStringLiteral("0202=龙抬头节"), QStringLiteral("0323=妈祖生辰 (天上圣母诞辰)"),
                     QStringLiteral("0505=端午节"), QStringLiteral("0707=七夕中国情人节"),
                     QStringLiteral("0715=中元节"), QStringLiteral("0815=中秋节"), QStringLiteral("0909=重阳节"),
                     QStringLiteral("1208=腊八节"), QStringLiteral("1223=灶君(祭灶)节"), QStringLiteral("1224=小年")}));
    QCOMPARE(FestivalCalendar::defaultWeekdayList(),
             (QStringList{QStringLiteral("0110=黑人日"), QStringLiteral("0150=世界麻风日"),
                          QStringLiteral("0520=国际母亲节"), QStringLiteral("0530=全国助残日"),
                          QStringLiteral("0630=父亲节"), QStringLiteral("0911=劳动节"),
                          QStringLiteral("0932=国际和平日"), QStringLiteral("0940=国际聋人节 世界儿童日"),
                          QStringLiteral("0950=世界海事日"), QStringLiteral("1011=国际住房日"),
                          QStringLiteral("1013=国际减轻自然灾害日(减灾日)"), QStringLiteral("1144=感恩节")}));
}

void TestLunarCalendar::homeListReplacesShipped()
{
    TestHome home(TestHome::Database::None);
    QFile f(home.file(QStringLiteral("festivals-lunar.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written in GBK, as older tools write list files; comments and blank lines are left out.
    f.write(QByteArray("# \xd7\xd4\xb6\xa8\n\n0100=\xc4\xea\xd2\xb9\n0815=\xd4\xc2\xb1\xfd\n"));
    f.close();
    // The home file replaces the shipped lunar list entirely: only the two entries it holds come
    // back.
    QCOMPARE(FestivalCalendar::defaultLunarList(),
             (QStringList{QStringLiteral("0100=年夜"), QStringLiteral("0815=月饼")}));
    const FestivalCalendar calendar;
    // A calendar built after the file was written uses it, so the eve of 2024 now carries only the
    // home list's name.
    QCOMPARE(calendar.festivals(QDate(2024, 2, 9)), QStringList{QStringLiteral("年夜")});
    // The other lists stay the shipped ones.
    QCOMPARE(calendar.festivals(QDate(2023, 10, 1)), QStringList{QStringLiteral("国庆节 国际音乐日")});
}

QTEST_GUILESS_MAIN(TestLunarCalendar)
#include "tst_LunarCalendar.moc"
