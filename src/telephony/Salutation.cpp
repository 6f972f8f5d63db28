/*
 * Builds the personal salutation that replaces the "?%?" placeholder of an SMS text, from a
 * Person's name, position, sex or nickname. Every text first passes through normalise, so apply
 * and check treat the full-width placeholder the same as the ASCII one. of picks the form by type
 * index and uses the two local helpers for a default position and a sex-dependent title. apply
 * writes that form into every placeholder, and check with checkMessage tell the sender whether the
 * chosen type and the text agree.
 */
#include "telephony/Salutation.h"

namespace Salutation {

namespace {

QString defaultedPosition(const QString &position)
{
    // An empty position falls back to a fixed title, so the name-plus-position forms (types 2 and
    // 4) never end with the bare name alone.
    return position.isEmpty() ? QStringLiteral("经理") : position;
}

// "男" and "女" pick the titles; any other sex (or none) leaves the bare name.
QString titled(const QString &base, const QString &sex, const QString &female)
{
    if (sex == QStringLiteral("男"))
        return base + QStringLiteral("先生");
    if (sex == QStringLiteral("女"))
        return base + female;
    return base;
}

} // namespace

const QStringList &typeNames()
{
    static const QStringList names{
        QStringLiteral("无称呼"),          QStringLiteral("仅姓名"),        QStringLiteral("姓名+职务"),
        QStringLiteral("姓名+小姐或先生"), QStringLiteral("姓+职务"),       QStringLiteral("姓+小姐或先生"),
        QStringLiteral("姓名+女士或先生"), QStringLiteral("姓+女士或先生"), QStringLiteral("姓+姐或先生"),
        QStringLiteral("仅职务"),          QStringLiteral("仅名"),          QStringLiteral("仅姓"),
    };
    return names;
}

bool isValidType(int type)
{
    return type >= 0 && type < kTypeCount;
}

QString placeholder()
{
    return QStringLiteral("?%?");
}

QString normalise(const QString &text)
{
    // The text is copied before replacing, because QString::replace works in place and the
    // argument is const.
    return QString(text).replace(QStringLiteral("？％？"), placeholder());
}

QString of(int type, const Person &p, bool useNickname)
{
    // A nickname of only spaces counts as none, so the type's own form is used.
    if (useNickname && !p.nickname.trimmed().isEmpty())
        return p.nickname;
    const QString &n = p.name;
    // The surname is the first UTF-16 unit. For an empty name it is empty, and the forms then give
    // only a title, a position or nothing.
    const QString f = n.left(1);
    switch (type) {
    case 1:
        return n;
    case 2:
        return n + defaultedPosition(p.position);
    case 3:
        return titled(n, p.sex, QStringLiteral("小姐"));
    case 4:
        return f + defaultedPosition(p.position);
    case 5:
        return titled(f, p.sex, QStringLiteral("小姐"));
    case 6:
        return titled(n, p.sex, QStringLiteral("女士"));
    case 7:
        return titled(f, p.sex, QStringLiteral("女士"));
    case 8:
        return titled(f, p.sex, QStringLiteral("姐"));
    case 9:
        return p.position.isEmpty() ? n : p.position;
    case 10:
        // A one-character name has no given name, so that character itself is returned. For
        // example "AB" gives "B" and "A" gives "A".
        return n.size() < 2 ? f : n.mid(1);
    case 11:
        return f;
    default:
        // Type 0 (kNone) and any type outside 1 … 11 give an empty salutation.
        return {};
    }
}

QString apply(const QString &text, int type, const Person &person, bool useNickname)
{
    const QString normal = normalise(text);
    // Type 0 and invalid types return the normalised text with its placeholders left in place,
    // because of would give an empty salutation.
    if (type == kNone || !isValidType(type))
        return normal;
    return QString(normal).replace(placeholder(), of(type, person, useNickname));
}

Check check(const QString &text, int type)
{
    const bool has = normalise(text).contains(placeholder());
    if (type != kNone)
        return has ? Check::Fine : Check::TypeWithoutPlaceholder;
    return has ? Check::PlaceholderWithoutType : Check::NoSalutation;
}

QString checkMessage(Check c)
{
    switch (c) {
    case Check::TypeWithoutPlaceholder:
        return QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！");
    case Check::PlaceholderWithoutType:
        return QStringLiteral("您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！");
    case Check::NoSalutation:
        return QStringLiteral("您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？");
    case Check::Fine:
        break;
    }
    return {};
}

} // namespace Salutation
