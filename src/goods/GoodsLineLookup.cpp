/*
 * Resolves what a bill line's number or name cell holds against S_GoodsLib. fieldFor() decides
 * whether the text is a number, a name or pinyin initials; exact() and containsCount() then query
 * the matching column. chooserBox() and missingText() give the chooser box and the message for
 * that same field.
 */
#include "GoodsLineLookup.h"

#include "data/Sql.h"

namespace GoodsLineLookup {

namespace {

// Program constants only: the column never comes from the user.
QString column(Field field)
{
    // Pinyin falls out of the switch, so every path returns a column.
    switch (field) {
    case Field::Number:
        return QStringLiteral("GoodsNo");
    case Field::Name:
        return QStringLiteral("GoodsName");
    case Field::Pinyin:
        break;
    }
    return QStringLiteral("GOODSPY");
}

// Pinyin initials are kept in capitals.
QString normalised(Field field, const QString &text)
{
    const QString t = text.trimmed();
    return field == Field::Pinyin ? t.toUpper() : t;
}

} // namespace

// Any character at or above 0x80 makes a name cell's text a name; a name cell holding only "kl" is
// pinyin initials and is searched as "KL".
Field fieldFor(const QString &text, bool nameCell)
{
    if (!nameCell)
        return Field::Number;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return Field::Name;
    }
    return Field::Pinyin;
}

QString chooserBox(Field field)
{
    switch (field) {
    case Field::Number:
        return QStringLiteral("number");
    case Field::Name:
        return QStringLiteral("name");
    case Field::Pinyin:
        break;
    }
    return QStringLiteral("pinyin");
}

QString missingText(Field field)
{
    return field == Field::Number ? QStringLiteral("该货号不存在！") : QStringLiteral("该商品不存在！");
}

QList<qint64> exact(Field field, const QString &text)
{
    const QString t = normalised(field, text);
    // A blank or whitespace-only text runs no query.
    if (t.isEmpty())
        return {};
    QList<qint64> ids;
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE %1 = ? ORDER BY GoodsLibId").arg(column(field)), {t});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

qint64 containsCount(Field field, const QString &text)
{
    const QString t = normalised(field, text);
    if (t.isEmpty())
        return 0;
    // The text is wrapped by Sql::likeContains() and the query ends with Sql::likeEscape()'s
    // clause, so both helpers must stay in step.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsLib WHERE %1 LIKE ?").arg(column(field)) +
                          QLatin1String(Sql::likeEscape()),
                      {Sql::likeContains(t)});
}

} // namespace GoodsLineLookup
