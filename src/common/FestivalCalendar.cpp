#include "common/FestivalCalendar.h"

#include "common/AppHome.h"
#include "common/GbkText.h"
#include "common/LunarCalendar.h"
#include "common/ShippedResources.h"

#include <QFile>
#include <algorithm>

namespace {

// The entries of a list file: the home's copy when there is one, else the shipped list. Blank lines and
// lines starting with '#' are left out; an unreadable file gives no entries rather than stopping the window.
QStringList readList(const QString &name)
{
    ShippedResources::ensureRegistered();
    QFile f(AppHome::shippedFile(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QString &raw : GbkText::decodeAuto(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            entries << line;
    }
    return entries;
}

} // namespace

FestivalCalendar::FestivalCalendar()
    : FestivalCalendar(defaultSolarList(), defaultLunarList(), defaultWeekdayList())
{
}

FestivalCalendar::FestivalCalendar(const QStringList &solar, const QStringList &lunar, const QStringList &weekday)
    : m_solar(parse(solar))
    , m_lunar(parse(lunar))
    , m_weekday(parse(weekday))
{
}

QMultiHash<int, QString> FestivalCalendar::parse(const QStringList &entries)
{
    QMultiHash<int, QString> map;
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq != 4)
            continue;
        bool ok = false;
        const int key = entry.left(4).toInt(&ok);
        const QString name = entry.mid(5).trimmed();
        if (ok && !name.isEmpty())
            map.insert(key, name);
    }
    return map;
}

QStringList FestivalCalendar::festivals(const QDate &date) const
{
    QStringList names;
    const LunarDate lunar = LunarCalendar::fromSolar(date);
    if (!lunar.isValid())
        return names;
    auto add = [&names](const QMultiHash<int, QString> &map, int key) {
        QStringList found = map.values(key);
        std::reverse(found.begin(), found.end()); // values() lists the latest insert first
        names += found;
    };
    add(m_solar, date.month() * 100 + date.day());
    if (!lunar.leap)
        add(m_lunar, lunar.month * 100 + lunar.day);
    // The eve is the day before the new year, whatever the length (or leap) of the month it closes.
    const LunarDate tomorrow = LunarCalendar::fromSolar(date.addDays(1));
    if (tomorrow.month == 1 && tomorrow.day == 1 && !tomorrow.leap)
        add(m_lunar, 100);
    const int weekday = date.dayOfWeek() % 7; // Sunday is 0
    const int nth = (date.day() - 1) / 7 + 1;
    add(m_weekday, date.month() * 100 + nth * 10 + weekday);
    if (nth != 5 && date.day() + 7 > date.daysInMonth())
        add(m_weekday, date.month() * 100 + 50 + weekday);
    return names;
}

QStringList FestivalCalendar::defaultSolarList()
{
    return readList(QStringLiteral("festivals-solar.txt"));
}

QStringList FestivalCalendar::defaultLunarList()
{
    return readList(QStringLiteral("festivals-lunar.txt"));
}

QStringList FestivalCalendar::defaultWeekdayList()
{
    return readList(QStringLiteral("festivals-weekday.txt"));
}
