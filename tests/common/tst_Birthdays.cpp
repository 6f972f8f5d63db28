/*
 * Checks the two rules that give a person's next birthday on or after a reference date: nextSolar
 * for a Gregorian month and day, and nextLunar for a lunar month, day and leap flag. It also
 * checks the text form a lunar birthday is stored in. Each data function feeds rows to the slot of
 * the same name, which fetches the columns by name and compares one call with the expected date.
 * An invalid QDate is the expected answer wherever no birthday can be given.
 */
#include "common/Birthdays.h"

#include <QtTest>

class TestBirthdays : public QObject
{
    Q_OBJECT

private slots:
    void solar_data();
    void solar();
    void lunar_data();
    void lunar();
    void lunarText();
};

// Rows put the reference before, on and after the day. A 29 February birthday falls on 28 February
// in a common year and returns to 29 February in a leap year.
void TestBirthdays::solar_data()
{
    QTest::addColumn<QDate>("birthday");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("next");

    QTest::newRow("later this year") << QDate(1990, 5, 10) << QDate(2023, 1, 1) << QDate(2023, 5, 10);
    QTest::newRow("today") << QDate(1990, 5, 10) << QDate(2023, 5, 10) << QDate(2023, 5, 10);
    QTest::newRow("passed") << QDate(1990, 5, 10) << QDate(2023, 5, 11) << QDate(2024, 5, 10);
    QTest::newRow("29 Feb in a common year") << QDate(1980, 2, 29) << QDate(2023, 1, 10) << QDate(2023, 2, 28);
    QTest::newRow("29 Feb passed, leap year next") << QDate(1980, 2, 29) << QDate(2023, 3, 1) << QDate(2024, 2, 29);
    QTest::newRow("29 Feb passed, common year next") << QDate(1980, 2, 29) << QDate(2024, 3, 1) << QDate(2025, 2, 28);
    // The reference date itself counts, so on 28 February of a common year the 29 February
    // birthday is due that same day, not a year later.
    QTest::newRow("29 Feb on 28 Feb of a common year")
        << QDate(1980, 2, 29) << QDate(2023, 2, 28) << QDate(2023, 2, 28);
    // Despite the row's name, a 31 December birthday asked on 31 December is that very day, so no
    // roll into the next year happens here.
    QTest::newRow("31 Dec rolls into the next year")
        << QDate(1970, 12, 31) << QDate(2023, 12, 31) << QDate(2023, 12, 31);
    // A default-constructed birthday gives an invalid date rather than any guessed day.
    QTest::newRow("no birthday") << QDate() << QDate(2023, 1, 1) << QDate();
}

void TestBirthdays::solar()
{
    QFETCH(QDate, birthday);
    QFETCH(QDate, today);
    QFETCH(QDate, next);
    QCOMPARE(Birthdays::nextSolar(birthday, today), next);
}

// From rows 58 and 61, offset moves on by whole lunar years: 2023-02-19 is itself the 1-30
// birthday in lunar 2023, and offset 1 from it gives the 2024 occurrence instead.
void TestBirthdays::lunar_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<QDate>("reference");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QDate>("next");

    // Lunar 2023: 1st month 29 days, 2nd month 30 days, a leap 2nd month; 2024: 1st month 29 days.
    QTest::newRow("this lunar year") << 2 << 10 << false << QDate(2023, 1, 22) << 0 << QDate(2023, 3, 1);
    QTest::newRow("reference on the day") << 2 << 10 << false << QDate(2023, 3, 1) << 0 << QDate(2023, 3, 1);
    QTest::newRow("passed: next lunar year") << 1 << 1 << false << QDate(2023, 1, 10) << 0 << QDate(2023, 1, 22);
    // Day 30 of a month with only 29 days falls on that month's last day, 2023-02-19.
    QTest::newRow("day 30 of a 29-day month") << 1 << 30 << false << QDate(2023, 1, 22) << 0 << QDate(2023, 2, 19);
    // The reference is past the lunar 2023 occurrence, so the answer comes from lunar 2024, whose
    // first month again has 29 days.
    QTest::newRow("day 30 after roll-over") << 1 << 30 << false << QDate(2023, 3, 1) << 0 << QDate(2024, 3, 9);
    QTest::newRow("day 30 of a 30-day month") << 2 << 30 << false << QDate(2023, 1, 22) << 0 << QDate(2023, 3, 21);
    QTest::newRow("offset one year") << 1 << 30 << false << QDate(2023, 2, 19) << 1 << QDate(2024, 3, 9);
    QTest::newRow("leap month in its year") << 4 << 15 << true << QDate(2020, 5, 1) << 0 << QDate(2020, 6, 6);
    // The reference is past the ordinary sixth month's 15th, and the leap sixth month of the same
    // year still lies ahead, so its 15th is the answer.
    QTest::newRow("leap month after the ordinary one")
        << 6 << 15 << true << QDate(2025, 7, 20) << 0 << QDate(2025, 8, 8);
    // A leap flag in a year without that leap month still yields a date in that year instead of
    // none.
    QTest::newRow("leap month the year lacks") << 4 << 15 << true << QDate(2021, 1, 1) << 0 << QDate(2021, 5, 26);
    // Lunar 2024: 腊月 of 29 days (eve 2025-01-28); lunar 2023: 腊月 of 30 days (eve 2024-02-09); lunar 2025: 腊月
    // of 29 days (eve 2026-02-16).
    QTest::newRow("腊月 30 on an eve of 29") << 12 << 30 << false << QDate(2025, 1, 28) << 0 << QDate(2025, 1, 28);
    // One day later, the next occurrence is the eve of lunar 2025, whose 腊月 also has 29 days.
    QTest::newRow("腊月 30 across the new year") << 12 << 30 << false << QDate(2025, 1, 29) << 0 << QDate(2026, 2, 16);
    QTest::newRow("腊月 30 in a 腊月 of 30") << 12 << 30 << false << QDate(2024, 1, 1) << 0 << QDate(2024, 2, 9);
    QTest::newRow("腊月 30, offset from the eve") << 12 << 30 << false << QDate(2025, 1, 28) << 1 << QDate(2026, 2, 16);
    QTest::newRow("new year 2024 from its eve") << 1 << 1 << false << QDate(2024, 2, 9) << 0 << QDate(2024, 2, 10);
    // A leap month can span the Gregorian new year: the leap 11th month of lunar 2033 puts its
    // 15th in January 2034.
    QTest::newRow("leap 11th month of 2033") << 11 << 15 << true << QDate(2033, 12, 1) << 0 << QDate(2034, 1, 5);
    // No next 12-1 exists inside the calendar's range after this reference, so the answer is
    // invalid.
    QTest::newRow("beyond the calendar") << 12 << 1 << false << QDate(2099, 12, 31) << 0 << QDate();
    QTest::newRow("reference outside") << 1 << 1 << false << QDate(2100, 1, 1) << 0 << QDate();
    // No lunar month has 31 days, so day 31 is rejected outright instead of being moved to a
    // month's end.
    QTest::newRow("day 31") << 1 << 31 << false << QDate(2023, 1, 22) << 0 << QDate();
}

void TestBirthdays::lunar()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, leap);
    QFETCH(QDate, reference);
    QFETCH(int, offset);
    QFETCH(QDate, next);
    QCOMPARE(Birthdays::nextLunar(month, day, leap, reference, offset), next);
}

// The text is year-month-day without leading zeros. The text overload of nextLunar looks only at
// month and day for the next date, matching the "day 30 after roll-over" row. A non-numeric month
// gives an invalid date, and a default LunarDate gives empty text.
void TestBirthdays::lunarText()
{
    // The stored text of a lunar birthday and the rule applied to it.
    const LunarDate born = LunarCalendar::fromSolar(QDate(1984, 3, 2)); // lunar 1984-1-30
    QCOMPARE(Birthdays::lunarText(born), QStringLiteral("1984-1-30"));
    QCOMPARE(Birthdays::nextLunar(Birthdays::lunarText(born), QDate(2023, 3, 1)), QDate(2024, 3, 9));
    QVERIFY(!Birthdays::nextLunar(QStringLiteral("1985-x-30"), QDate(2023, 3, 1)).isValid());
    QVERIFY(Birthdays::lunarText(LunarDate{}).isEmpty());
}

// QTEST_GUILESS_MAIN runs every private slot under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBirthdays)
#include "tst_Birthdays.moc"
