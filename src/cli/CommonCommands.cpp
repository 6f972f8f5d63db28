/*
 * Date, money and phone number commands that work without the database: lunar and solar date
 * conversion, the solar terms of a year, an amount in Chinese capitals, phone number analysis and
 * the next date of a birthday reminder. Each handler copies or reads Context.args, strips its
 * flags, checks the positional arguments and prints either a result to out or a usage line or
 * reason to err. It returns 0 on success and 1 on any rejection. None of them calls openDatabase.
 * registerCommonCommands puts them in the command map when run calls registerAll.
 */
#include "cli/CliCommands.h"

#include "common/AmountInCapitals.h"
#include "common/Birthdays.h"
#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "common/Money.h"
#include "common/PhoneNumber.h"
#include "common/SolarTerms.h"

namespace CliCommands {
namespace {

// Accepts only the yyyy-MM-dd form; anything else gives an invalid QDate, which every caller
// checks with isValid.
QDate isoDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Prints one line per day: the solar date, the zero-padded lunar year-month-day, leap=1 or 0, and
// the year's stem-branch and zodiac. The term is added only on a day that is itself a solar term
// (termOn is negative otherwise). Full mode also adds the month and day stem-branches, the lunar
// date in words and the constellation.
void printLunar(QTextStream &out, const QDate &date, const LunarDate &l, bool full)
{
    out << date.toString(QStringLiteral("yyyy-MM-dd")) << " lunar "
        << QStringLiteral("%1-%2-%3")
               .arg(l.year, 4, 10, QLatin1Char('0'))
               .arg(l.month, 2, 10, QLatin1Char('0'))
               .arg(l.day, 2, 10, QLatin1Char('0'))
        << " leap=" << (l.leap ? 1 : 0) << ' ' << LunarCalendar::stemBranchName(LunarCalendar::yearStemBranch(l.year))
        << ' ' << LunarCalendar::zodiac(l.year);
    const int term = SolarTerms::termOn(date);
    if (term >= 0)
        out << " term=" << SolarTerms::name(term);
    if (full)
        out << " month=" << LunarCalendar::stemBranchName(LunarCalendar::monthStemBranch(date))
            << " day=" << LunarCalendar::stemBranchName(LunarCalendar::dayStemBranch(date)) << ' '
            << LunarCalendar::inWords(l) << ' ' << LunarCalendar::constellation(date);
    out << '\n';
}

int lunarCommand(Context &c)
{
    QStringList args = c.args;
    // removeAll takes out every --full wherever it stands, so the flag may come before, between or
    // after the dates.
    const bool full = args.removeAll(QStringLiteral("--full")) > 0;
    // An empty first argument becomes an invalid date so that it reaches the usage message. The
    // end date defaults to the start, so "lunar 2024-02-10" prints one line and "lunar 2024-02-10
    // 2024-02-12" prints three.
    const QDate from = args.value(0).isEmpty() ? QDate() : isoDate(args.value(0));
    const QDate to = args.size() > 1 ? isoDate(args.value(1)) : from;
    if (!from.isValid() || !to.isValid() || to < from) {
        c.err << "用法：tangyue-cli lunar YYYY-MM-DD [YYYY-MM-DD] [--full]" << Qt::endl;
        return 1;
    }
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const LunarDate l = LunarCalendar::fromSolar(d);
        // Days outside the supported lunar range stop the run. Out is flushed first, so the lines
        // already produced come before the error when both streams go to one terminal.
        if (!l.isValid()) {
            c.out.flush();
            c.err << d.toString(QStringLiteral("yyyy-MM-dd")) << ": outside 1901-01-01 ... 2099-12-31" << Qt::endl;
            return 1;
        }
        printLunar(c.out, d, l, full);
    }
    c.out.flush();
    return 0;
}

int solarCommand(Context &c)
{
    QStringList args = c.args;
    const bool leap = args.removeAll(QStringLiteral("--leap")) > 0;
    const QStringList parts = args.value(0).split(QLatin1Char('-'));
    bool ok[3] = {false, false, false};
    const int y = parts.value(0).toInt(&ok[0]);
    const int m = parts.value(1).toInt(&ok[1]);
    const int d = parts.value(2).toInt(&ok[2]);
    // One positional argument must remain once --leap is removed, and it must split into three
    // integers. Range checks are left to toSolar, which returns an invalid date for a lunar date
    // it cannot place.
    if (args.size() != 1 || parts.size() != 3 || !ok[0] || !ok[1] || !ok[2]) {
        c.err << "用法：tangyue-cli solar YYYY-MM-DD [--leap]" << Qt::endl;
        return 1;
    }
    const QDate solar = LunarCalendar::toSolar(y, m, d, leap);
    if (!solar.isValid()) {
        c.err << "不是1901-01-01至2099-12-31之间的农历日期：" << args.value(0) << (leap ? " leap" : "") << Qt::endl;
        return 1;
    }
    c.out << solar.toString(QStringLiteral("yyyy-MM-dd")) << Qt::endl;
    return 0;
}

int termsCommand(Context &c)
{
    bool ok = false;
    const int year = c.args.value(0).toInt(&ok);
    if (!ok || c.args.size() != 1) {
        c.err << "用法：tangyue-cli terms YEAR" << Qt::endl;
        return 1;
    }
    // The validity of the first term's date serves as the year range check, so a year such as 1900
    // is refused before anything is printed.
    if (!SolarTerms::termDate(year, 0).isValid()) {
        c.err << "年份不在1901至2099之间：" << year << Qt::endl;
        return 1;
    }
    // The terms are printed in index order, one per line.
    for (int i = 0; i < SolarTerms::Count; ++i)
        c.out << SolarTerms::termDate(year, i).toString(QStringLiteral("yyyy-MM-dd")) << ' ' << SolarTerms::name(i)
              << '\n';
    c.out.flush();
    return 0;
}

int capitalsCommand(Context &c)
{
    if (c.args.size() != 1) {
        c.err << "用法：tangyue-cli capitals AMOUNT" << Qt::endl;
        return 1;
    }
    // Money::parse gives the amount in fen or nothing. fromFen gives nothing when the amount is
    // too large to write, which is reported with the 13-digit message.
    const auto fen = Money::parse(c.args.first());
    if (!fen) {
        c.err << "不是金额：" << c.args.first() << Qt::endl;
        return 1;
    }
    const auto text = AmountInCapitals::fromFen(*fen);
    if (!text) {
        c.err << "整数部分超过13位：" << c.args.first() << Qt::endl;
        return 1;
    }
    c.out << *text << Qt::endl;
    return 0;
}

int phoneCommand(Context &c)
{
    if (c.args.isEmpty()) {
        c.err << "用法：tangyue-cli phone NUMBER" << Qt::endl;
        return 1;
    }
    // The arguments are joined with spaces, so "010 1234 5678" given as three words is analysed as
    // one number. An empty normalised number means no digits were found.
    const PhoneNumber::Parts p = PhoneNumber::split(c.args.join(QLatin1Char(' ')));
    if (p.number.isEmpty()) {
        c.err << "号码中没有数字：" << c.args.join(QLatin1Char(' ')) << Qt::endl;
        return 1;
    }
    c.out << PhoneNumber::kindName(p.kind) << ' ' << p.number;
    // The output depends on the kind: a mobile number gets its carrier; a long-distance number
    // gets its area code, local number, city and province, or area=unknown; any other number gets
    // a carrier only when the table knows one.
    switch (p.kind) {
    case PhoneNumber::Kind::Mobile:
        c.out << ' ' << CarrierTable::shipped().carrier(p.number);
        break;
    case PhoneNumber::Kind::LongDistance:
        if (const auto city = CityTable::shipped().byAreaCode(p.areaCode))
            c.out << " area=" << p.areaCode << " local=" << p.localNumber << ' ' << city->name << ' ' << city->province;
        else
            c.out << " area=unknown";
        break;
    case PhoneNumber::Kind::Other: {
        const QString carrier = CarrierTable::shipped().carrier(p.number);
        if (carrier != CarrierTable::unknown())
            c.out << ' ' << carrier;
        break;
    }
    }
    c.out << Qt::endl;
    return 0;
}

const char kBirthdayUsage[] = "用法：tangyue-cli birthday MM-DD [--lunar] [--from YYYY-MM-DD]";

// Where the next reminder of a yearly birthday falls, on or after --from (today by default): the very rule the
// birthday reminders are written by, so a user can check one without touching a customer.
int birthdayCommand(Context &c)
{
    QStringList args = c.args;
    const bool lunar = args.removeAll(QStringLiteral("--lunar")) > 0;
    QDate from = Clock::current().today();
    // The --from pair is taken out by its index before MM-DD is parsed, so the date may stand
    // before or after the flag. If --from is the last word, the empty value fails the date check.
    const qsizetype at = args.indexOf(QStringLiteral("--from"));
    if (at >= 0) {
        from = isoDate(args.value(at + 1));
        if (!from.isValid()) {
            c.err << "起始日期不正确，应为YYYY-MM-DD：" << args.value(at + 1) << Qt::endl;
            return 1;
        }
        args.remove(at, 2);
    }
    const QStringList parts = args.value(0).split(QLatin1Char('-'));
    bool okMonth = false;
    bool okDay = false;
    const int month = parts.value(0).toInt(&okMonth);
    const int day = parts.value(1).toInt(&okDay);
    // Each part is limited to two characters, so "1-5" and "01-05" pass but "001-05" and "1-5-7"
    // are refused.
    if (args.size() != 1 || parts.size() != 2 || parts.at(0).size() > 2 || parts.at(1).size() > 2 || !okMonth ||
        !okDay) {
        c.err << kBirthdayUsage << Qt::endl;
        return 1;
    }
    QDate next;
    if (lunar) {
        // The lunar bounds are checked here, with 30 as the longest lunar month; whether that day
        // exists in a given year is left to nextLunar.
        if (month < 1 || month > 12 || day < 1 || day > 30) {
            c.err << "不是农历的月和日（月1-12，日1-30）：" << args.value(0) << Qt::endl;
            return 1;
        }
        // The stored text of a lunar birthday; its year only records the birth year and is not read.
        const LunarDate born = LunarCalendar::fromSolar(from);
        // The text is built as year-month-day from the lunar year of the start date. For example,
        // --from 2024-03-01 with birthday 8-15 gives "2024-8-15". An invalid result means the
        // start lies outside the calendar.
        next = Birthdays::nextLunar(QStringLiteral("%1-%2-%3").arg(born.year).arg(month).arg(day), from);
        if (!next.isValid()) {
            c.err << "超出农历日历的范围（1901-01-01至2099-12-31）：" << from.toString(QStringLiteral("yyyy-MM-dd"))
                  << Qt::endl;
            return 1;
        }
    } else {
        // A leap year holds every month-day, 29 February included.
        const QDate birthday(2000, month, day);
        if (!birthday.isValid()) {
            c.err << "不是公历的月和日：" << args.value(0) << Qt::endl;
            return 1;
        }
        // nextSolar receives the 2000-based date and the start date and decides the reminder date
        // for the current or following year.
        next = Birthdays::nextSolar(birthday, from);
    }
    c.out << next.toString(QStringLiteral("yyyy-MM-dd")) << Qt::endl;
    return 0;
}

} // namespace

// The usage strings are padded to line up in a column. usage() lists them in the map's key order,
// not in this order.
void registerCommonCommands()
{
    add(QStringLiteral("lunar"),
        QStringLiteral("lunar YYYY-MM-DD [TO] [--full] lunar date, stem-branch and zodiac of each day"), lunarCommand);
    add(QStringLiteral("solar"), QStringLiteral("solar YYYY-MM-DD [--leap] solar date of a lunar date"), solarCommand);
    add(QStringLiteral("capitals"), QStringLiteral("capitals AMOUNT         the amount in Chinese capitals"),
        capitalsCommand);
    add(QStringLiteral("phone"),
        QStringLiteral("phone NUMBER            kind, normalised number, carrier or area code and city"), phoneCommand);
    add(QStringLiteral("terms"), QStringLiteral("terms YEAR              the 24 solar terms of a year"), termsCommand);
    add(QStringLiteral("birthday"),
        QStringLiteral("birthday MM-DD [--lunar] [--from YYYY-MM-DD] next date a birthday reminder falls on"),
        birthdayCommand);
}

} // namespace CliCommands
