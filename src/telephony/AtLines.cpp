/*
 * Classifies single trimmed lines from the phone or caller-ID box by exact text or prefix, and
 * works out a command's "+XXX" reply prefix. AtChannel uses these results to end a reply, route
 * unsolicited lines, or keep a prefixed line in the running command's reply.
 */
#include "AtLines.h"

namespace AtLines {

namespace {

QByteArrayView trimmed(QByteArrayView line)
{
    return line.trimmed();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "ATD 0731..." / "ATF:1234..." reported by a caller-ID box: one separator then digits to the end.
bool isBoxDialReport(QByteArrayView l)
{
    // The byte at index 3 is the separator and is not checked; "ATD 0731" has size 8, and indices
    // 4 to 7 must be digits.
    if (l.size() < 5 || !(l.startsWith("ATD") || l.startsWith("ATF")))
        return false;
    for (qsizetype i = 4; i < l.size(); ++i)
        if (!isDigit(l[i]))
            return false;
    return true;
}

bool startsWithField(QByteArrayView l, QByteArrayView name)
{
    if (!l.startsWith(name))
        return false;
    // "NMBR = 0731" passes once the spaces after the name are trimmed; "NMBRX=1" fails because 'X'
    // follows the name.
    const QByteArrayView rest = l.sliced(name.size()).trimmed();
    return rest.startsWith('=') || rest.startsWith(':');
}

} // namespace

Final finalCode(QByteArrayView line)
{
    const QByteArrayView l = trimmed(line);
    // Comparisons are exact and case-sensitive, so "ok" or "OK." is not a final line.
    if (l == "OK")
        return Final::Ok;
    if (l == "ERROR")
        return Final::Error;
    if (l.startsWith("+CME ERROR:"))
        return Final::CmeError;
    if (l.startsWith("+CMS ERROR:"))
        return Final::CmsError;
    if (l == "NO CARRIER")
        return Final::NoCarrier;
    if (l == "BUSY")
        return Final::Busy;
    if (l == "NO ANSWER")
        return Final::NoAnswer;
    if (l == "NO DIALTONE")
        return Final::NoDialtone;
    return Final::None;
}

bool isError(Final code)
{
    return code != Final::None && code != Final::Ok;
}

Unsolicited unsolicitedKind(QByteArrayView line)
{
    const QByteArrayView l = trimmed(line);
    if (l == "RING")
        return Unsolicited::Ring;
    if (l.startsWith("+CRING:"))
        return Unsolicited::CRing;
    if (l.startsWith("+CLIP:"))
        return Unsolicited::Clip;
    if (l.startsWith("+CMTI:"))
        return Unsolicited::Cmti;
    if (l.startsWith("NUM="))
        return Unsolicited::Num;
    if (l == "ATLINKOK" || l == "ONHOOK" || l == "OFFHOOK" || isBoxDialReport(l) || startsWithField(l, "NMBR") ||
        startsWithField(l, "DATE") || startsWithField(l, "TIME") || startsWithField(l, "NAME"))
        return Unsolicited::CallerIdBox;
    return Unsolicited::None;
}

QByteArray replyPrefix(QByteArrayView command)
{
    QByteArrayView c = command.trimmed();
    // Basic commands such as "ATD123" or "ATE0" have no '+' or '^' at index 2 and get an empty
    // prefix.
    if (c.size() < 3 || !(c.first(2).toByteArray().toUpper() == "AT") || (c[2] != '+' && c[2] != '^'))
        return {};
    c = c.sliced(2);
    qsizetype end = 1;
    // This scans from index 1, past the '+', up to '=', '?' or ';'. For "AT+CMGS=5" the slice
    // "+CMGS=5" stops at index 5 and gives "+CMGS".
    while (end < c.size() && c[end] != '=' && c[end] != '?' && c[end] != ';')
        ++end;
    return c.first(end).toByteArray().toUpper();
}

bool belongsToReply(QByteArrayView command, QByteArrayView line)
{
    const QByteArray prefix = replyPrefix(command);
    if (prefix.isEmpty())
        return false;
    const QByteArrayView c = command.trimmed();
    // For "AT+CLIP=1" the command has an '=' and does not end in '?', so a later "+CLIP:" line is
    // still treated as unsolicited.
    const bool readsOrActs = c.endsWith('?') || !c.contains('=');
    return readsOrActs && line.trimmed().startsWith(prefix + ':');
}

} // namespace AtLines
