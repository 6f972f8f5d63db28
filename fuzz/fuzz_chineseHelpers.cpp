// Numbers, amounts, identity numbers and dates as users and devices type them: nothing crashes, and what
// comes back keeps its promises (digits only, parts that add up, dates that convert back).
#include "common/AmountInCapitals.h"
#include "common/Birthdays.h"
#include "common/CarrierTable.h"
#include "common/CityTable.h"
#include "common/IdentityNumber.h"
#include "common/LunarCalendar.h"
#include "common/Money.h"
#include "common/PhoneNumber.h"

#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

void phone(const QString &text)
{
    // The two-city table is built once; value() relies on this fixed XML parsing.
    static const CityTable cities = CityTable::fromXml("<?xml version=\"1.0\"?><全国地级市><Area><城市>北京</城市>"
                                                       "<区号>010</区号></Area><Area><城市>深圳</城市><区号>0755</区号>"
                                                       "</Area></全国地级市>")
                                        .value();
    static const CarrierTable carriers = CarrierTable::fromText(QStringLiteral("139=移动\n1703=移动\n106=小灵通\n"));
    const PhoneNumber::Parts p = PhoneNumber::split(text, cities);
    // Whatever the input, the extracted number holds only ASCII digits.
    for (QChar c : p.number)
        check(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    switch (p.kind) {
    case PhoneNumber::Kind::Mobile:
        check(p.number.size() == 11 && p.mobileNumber == p.number && p.areaCode.isEmpty());
        break;
    case PhoneNumber::Kind::LongDistance:
        // A long-distance number is either its area code followed by the search key or, with no
        // area code, the search key alone.
        check(p.areaCode + p.searchKey == p.number || (p.areaCode.isEmpty() && p.searchKey == p.number));
        break;
    case PhoneNumber::Kind::Other:
        check(p.searchKey == p.number && p.mobileNumber.isEmpty());
        break;
    }
    const QString carrier = carriers.carrier(p.number);
    // Every number maps to a carrier from the table or to the unknown value.
    check(carrier == QStringLiteral("移动") || carrier == QStringLiteral("小灵通") ||
          carrier == CarrierTable::unknown());
}

void amount(const QString &text)
{
    const auto fen = Money::parse(text);
    const auto capitals = AmountInCapitals::hzMoney(text);
    // Capitals exist exactly when Money::parse succeeds and the amount in fen lies within ±MaxFen.
    check(capitals.has_value() == (fen && *fen <= AmountInCapitals::MaxFen && *fen >= -AmountInCapitals::MaxFen));
    if (capitals)
        check(capitals->contains(QStringLiteral("圆")));
}

void identity(const QString &text)
{
    const IdentityNumber::Result r = IdentityNumber::parse(text);
    // A status of Ok and a valid birthday must always go together.
    check((r.status == IdentityNumber::Status::Ok) == r.birthday.isValid());
}

void dates(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return;
    const auto *u = reinterpret_cast<const uchar *>(bytes.constData());
    // The day starts 400 days before firstDate and moves forward by a 17-bit offset of 0 to
    // 131,071 days. Bytes 0, 0, 0 give firstDate − 400, which must yield an invalid lunar date.
    const qint64 jd = LunarCalendar::firstDate().toJulianDay() - 400 + (u[0] | u[1] << 8 | (u[2] & 1) << 16);
    const QDate solar = QDate::fromJulianDay(jd);
    const LunarDate lunar = LunarCalendar::fromSolar(solar);
    check(lunar.isValid() == (solar >= LunarCalendar::firstDate() && solar <= LunarCalendar::lastDate()));
    if (lunar.isValid())
        check(LunarCalendar::toSolar(lunar) == solar);
    // The month covers 0–13 and the day 0–31, values outside the calendar included.
    const int month = u[3] % 14;
    const int day = u[4] % 32;
    const QDate next = Birthdays::nextLunar(month, day, u[5] & 1, solar, u[6] % 3);
    // A next birthday, when found, never falls before the starting date.
    check(!next.isValid() || next >= solar);
    // The years run from 1899 to 2101.
    const QDate toSolar = LunarCalendar::toSolar(1899 + u[7] % 203, month, day, u[5] & 2);
    check(!toSolar.isValid() || LunarCalendar::fromSolar(toSolar).day == day);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(rest);
    // The first byte chooses the helper and the rest is its input. Cases 4 and 5 only require that
    // parsing does not crash.
    switch (data[0] % 6) {
    case 0:
        phone(text);
        break;
    case 1:
        amount(text);
        break;
    case 2:
        identity(text);
        break;
    case 3:
        dates(rest);
        break;
    case 4:
        CityTable::fromXml(rest);
        break;
    default:
        CarrierTable::fromText(text).carrier(text);
        break;
    }
    return 0;
}
