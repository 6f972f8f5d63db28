#include "common/FestivalCalendar.h"

#include "common/LunarCalendar.h"

#include <algorithm>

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
    if (!lunar.leap) {
        add(m_lunar, lunar.month * 100 + lunar.day);
        if (lunar.month == 12 && lunar.day == LunarCalendar::daysInMonth(lunar.year, 12))
            add(m_lunar, 100);
    }
    const int weekday = date.dayOfWeek() % 7; // Sunday is 0
    const int nth = (date.day() - 1) / 7 + 1;
    add(m_weekday, date.month() * 100 + nth * 10 + weekday);
    if (nth != 5 && date.day() + 7 > date.daysInMonth())
        add(m_weekday, date.month() * 100 + 50 + weekday);
    return names;
}

QStringList FestivalCalendar::defaultLunarList()
{
    return {QStringLiteral("0100=除夕"),
            QStringLiteral("0101=春节"),
            QStringLiteral("0115=元宵节 中国情人节"),
            QStringLiteral("0202=龙抬头节"),
            QStringLiteral("0323=妈祖生辰 (天上圣母诞辰)"),
            QStringLiteral("0505=端午节"),
            QStringLiteral("0707=七夕中国情人节"),
            QStringLiteral("0715=中元节"),
            QStringLiteral("0815=中秋节"),
            QStringLiteral("0909=重阳节"),
            QStringLiteral("1208=腊八节"),
            QStringLiteral("1223=灶君(祭灶)节"),
            QStringLiteral("1224=小年")};
}

QStringList FestivalCalendar::defaultWeekdayList()
{
    return {QStringLiteral("0110=黑人日"),
            QStringLiteral("0150=世界麻风日"),
            QStringLiteral("0520=国际母亲节"),
            QStringLiteral("0530=全国助残日"),
            QStringLiteral("0630=父亲节"),
            QStringLiteral("0911=劳动节"),
            QStringLiteral("0932=国际和平日"),
            QStringLiteral("0940=国际聋人节 世界儿童日"),
            QStringLiteral("0950=世界海事日"),
            QStringLiteral("1011=国际住房日"),
            QStringLiteral("1013=国际减轻自然灾害日(减灾日)"),
            QStringLiteral("1144=感恩节")};
}

QStringList FestivalCalendar::defaultSolarList()
{
    static const char16_t *const entries[] = {
        u"0101=新年元旦",
        u"0108=周恩来逝世纪念日",
        u"0121=列宁逝世纪念日",
        u"0126=国际海关日",
        u"0202=世界湿地日",
        u"0204=世界抗癌日",
        u"0207=京汉铁路罢工纪念日",
        u"0210=国际气象节",
        u"0214=情人节",
        u"0221=反对殖民制度斗争日",
        u"0224=第三世界青年日",
        u"0301=国际海豹日",
        u"0303=全国爱耳日",
        u"0305=学雷锋纪念日 周恩来诞辰纪念日",
        u"0308=国际劳动妇女节",
        u"0312=植树节 孙中山逝世纪念日",
        u"0314=国际警察日",
        u"0315=消费者权益日",
        u"0317=中国国医节 国际航海日",
        u"0321=世界森林日 消除种族歧视国际日",
        u"0322=世界水日",
        u"0323=世界气象日",
        u"0324=世界防治结核病日",
        u"0325=全国中小学生安全教育日",
        u"0330=巴勒斯坦国土日",
        u"0401=愚人节",
        u"0407=世界卫生日",
        u"0422=世界地球日",
        u"0423=世界图书和版权日",
        u"0501=国际劳动节",
        u"0504=中国五四青年节",
        u"0505=碘缺乏病防治日",
        u"0508=世界红十字日",
        u"0512=国际护士节",
        u"0515=国际家庭日",
        u"0517=世界电信日",
        u"0518=国际博物馆日",
        u"0520=全国学生营养日",
        u"0523=国际牛奶日",
        u"0531=世界无烟日",
        u"0601=国际儿童节",
        u"0605=世界环境日",
        u"0606=全国爱眼日",
        u"0617=防治荒漠化和干旱日",
        u"0623=国际奥林匹克日",
        u"0625=全国土地日",
        u"0626=国际禁毒日",
        u"0701=香港回归纪念日 中共诞辰",
        u"0707=抗日战争纪念日",
        u"0711=世界人口日",
        u"0730=非洲妇女日",
        u"0801=建军节",
        u"0808=中国男子节(爸爸节)",
        u"0815=抗日战争胜利纪念日",
        u"0908=国际扫盲日 国际新闻工作者日",
        u"0909=毛泽东逝世纪念日",
        u"0910=中国教师节",
        u"0914=世界清洁地球日",
        u"0916=国际臭氧层保护日",
        u"0918=九一八事变纪念日",
        u"0920=国际爱牙日",
        u"0927=世界旅游日",
        u"0928=孔子诞辰",
        u"1001=国庆节 国际音乐日",
        u"1002=国际和平与民主自由斗争日",
        u"1004=世界动物日",
        u"1008=全国高血压日",
        u"1009=世界邮政日",
        u"1010=辛亥革命纪念日 世界精神卫生日",
        u"1013=世界保健日 国际教师节",
        u"1014=世界标准日",
        u"1015=国际盲人节(白手杖节)",
        u"1016=世界粮食日",
        u"1017=世界消除贫困日",
        u"1022=世界传统医药日",
        u"1024=联合国日",
        u"1107=十月社会主义革命纪念日",
        u"1108=中国记者日",
        u"1109=全国消防安全宣传教育日",
        u"1110=世界青年节",
        u"1112=孙中山诞辰纪念日",
        u"1114=世界糖尿病日",
        u"1117=国际大学生节",
        u"1121=世界问候日 世界电视日",
        u"1129=国际声援巴勒斯坦人民国际日",
        u"1201=世界艾滋病日",
        u"1203=世界残疾人日",
        u"1205=国际志愿人员日",
        u"1208=国际儿童电视日",
        u"1209=世界足球日",
        u"1210=世界人权日",
        u"1212=西安事变纪念日",
        u"1213=南京大屠杀纪念日",
        u"1220=澳门回归纪念日",
        u"1221=国际篮球日",
        u"1224=平安夜",
        u"1225=圣诞节",
        u"1226=毛泽东诞辰纪念日",
        u"1229=国际生物多样性日",
    };
    QStringList list;
    for (const char16_t *e : entries)
        list << QString::fromUtf16(e);
    return list;
}
