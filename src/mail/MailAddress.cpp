/*
 * Implements the address rule. isForbiddenChar defines the banned characters, isSafe and
 * firstUnsafe apply it to single addresses and ";" lists, and visible and refusal turn a refused
 * address into a readable message.
 */
#include "mail/MailAddress.h"

namespace MailAddress {

bool isForbiddenChar(QChar c)
{
    const char16_t u = c.unicode();
    // For example, tab (0x09), 0x85 from C1 and U+2028 are all refused, while ordinary non-ASCII
    // letters pass.
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029 || u == '<' || u == '>';
}

bool isSafe(const QString &address)
{
    // A blank address is not safe even though it holds no forbidden character.
    if (address.trimmed().isEmpty())
        return false;
    for (QChar c : address)
        if (isForbiddenChar(c))
            return false;
    return true;
}

QStringList split(const QString &list)
{
    QStringList out;
    // For example, "a@x; ;b@y" gives "a@x" and "b@y".
    for (const QString &piece : list.split(QLatin1Char(';'))) {
        const QString a = piece.trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

QString firstUnsafe(const QStringList &lists)
{
    // The pieces as they stand: a line break at either end is refused too, not trimmed away.
    for (const QString &list : lists)
        for (const QString &piece : list.split(QLatin1Char(';')))
            if (!piece.trimmed().isEmpty() && !isSafe(piece))
                return piece;
    return QString();
}

QString visible(const QString &address)
{
    QString out;
    for (QChar c : address) {
        const char16_t u = c.unicode();
        if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u != '<' && u != '>' && isForbiddenChar(c))
            out += (u < 0x100 ? QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                              : QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
        else
            out += c;
    }
    return out;
}

QString refusal(const QString &address)
{
    return QStringLiteral("邮件地址含有控制字符或尖括号，不能使用：") + visible(address);
}

} // namespace MailAddress
