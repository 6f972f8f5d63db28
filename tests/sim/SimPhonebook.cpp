/*
 * Answers the phonebook commands CPBS, CPBR and CPBW, and returns nullopt for any other command so
 * the caller can handle it elsewhere. Entries live per storage in index maps, and only SM or ME
 * can be selected. Under UCS2, names travel as four hex digits per UTF-16 unit, and numbers too
 * when m_ucs2Numbers is set. Read ranges that pass the index check are recorded, and every write
 * attempt is counted.
 */
#include "SimPhonebook.h"

#include <QRegularExpression>

namespace {

// A quoted 27.007 string: the text between the quotes; ok false when it is not quoted.
QByteArray unquoted(const QByteArray &field, bool *ok)
{
    const QByteArray f = field.trimmed();
    *ok = f.size() >= 2 && f.startsWith('"') && f.endsWith('"');
    return *ok ? f.mid(1, f.size() - 2) : QByteArray();
}

} // namespace

QByteArray SimPhonebook::toUcs2Hex(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QString SimPhonebook::fromUcs2Hex(const QByteArray &hex, bool *ok)
{
    *ok = hex.size() % 4 == 0;
    QString out;
    for (qsizetype i = 0; *ok && i < hex.size(); i += 4)
        out += QChar(char16_t(hex.mid(i, 4).toUShort(ok, 16)));
    return *ok ? out : QString();
}

void SimPhonebook::set(const QByteArray &storage, int index, const QString &number, const QString &name)
{
    // The type follows the number: 145 with a leading '+', 129 otherwise.
    m_books[storage].insert(index, {number, name, {}, number.startsWith(QLatin1Char('+')) ? 145 : 129});
}

void SimPhonebook::setRawName(const QByteArray &storage, int index, const QString &number, const QByteArray &rawName)
{
    // A raw name is sent as stored under either charset, always with type 129.
    m_books[storage].insert(index, {number, QString(), rawName, 129});
}

std::optional<SimPhonebook::Reply> SimPhonebook::answer(const QByteArray &command, const QByteArray &charset)
{
    const QByteArray up = command.toUpper();
    const bool ucs2 = charset == "UCS2";
    Reply r;
    QByteArrayList *lines = &r.lines;
    QByteArray *final = &r.final;
    if (up.startsWith("AT+CPBS=")) {
        bool quoted = false;
        const QByteArray name = unquoted(command.mid(8), &quoted).toUpper();
        // The name must be quoted; an unknown storage leaves the selection unchanged.
        if (!quoted || (name != "SM" && name != "ME"))
            *final = "+CME ERROR: 3";
        else
            m_selected = name;
    } else if (up == "AT+CPBS?") {
        lines->append("+CPBS: \"" + m_selected + "\"," + QByteArray::number(m_books[m_selected].size()) + ',' +
                      QByteArray::number(m_positions));
    } else if (up == "AT+CPBR=?") {
        lines->append("+CPBR: (1-" + QByteArray::number(m_positions) + "),40," + QByteArray::number(m_maxName));
    } else if (up.startsWith("AT+CPBR=")) {
        read(command.mid(8), ucs2, lines, final);
    } else if (up.startsWith("AT+CPBW=")) {
        write(command.mid(8), ucs2, final);
    } else {
        return std::nullopt;
    }
    return r;
}

QByteArray SimPhonebook::line(int index, const Entry &e, bool ucs2) const
{
    const QByteArray number = ucs2 && m_ucs2Numbers ? toUcs2Hex(e.number) : e.number.toLatin1();
    // A raw name takes precedence over the text name and is not converted.
    QByteArray name = e.rawName;
    if (name.isEmpty())
        name = ucs2 ? toUcs2Hex(e.name) : e.name.toLatin1();
    return "+CPBR: " + QByteArray::number(index) + ",\"" + number + "\"," + QByteArray::number(e.type) + ",\"" + name +
           '"';
}

void SimPhonebook::read(const QByteArray &args, bool ucs2, QByteArrayList *lines, QByteArray *final)
{
    const QByteArrayList parts = args.split(',');
    bool okFrom = false, okTo = true;
    const int from = parts.value(0).trimmed().toInt(&okFrom);
    const int to = parts.size() > 1 ? parts.value(1).trimmed().toInt(&okTo) : from;
    // okTo stays true for a single value, so from equals to. A bad second value or a third field
    // fails.
    if (!okFrom || !okTo || parts.size() > 2 || from < 1 || to < from || to > m_positions) {
        *final = "+CME ERROR: 21"; // invalid index
        return;
    }
    m_reads.append({from, to});
    // The range is recorded before the support check, so a refused range read still shows in
    // m_reads.
    if (from != to && !m_rangeReads) {
        *final = "+CME ERROR: 4"; // operation not supported
        return;
    }
    const QMap<int, Entry> &book = m_books[m_selected];
    for (auto it = book.lowerBound(from); it != book.end() && it.key() <= to; ++it)
        lines->append(line(it.key(), *it, ucs2));
    if (lines->isEmpty())
        *final = "+CME ERROR: 22"; // not found
}

void SimPhonebook::write(const QByteArray &args, bool ucs2, QByteArray *final)
{
    // Counted before validation, so failed writes count too.
    ++m_writes;
    const qsizetype comma = args.indexOf(',');
    bool ok = false;
    const int index = args.left(comma < 0 ? args.size() : comma).trimmed().toInt(&ok);
    if (!ok || index < 1 || index > m_positions) {
        *final = "+CME ERROR: 21";
        return;
    }
    // An index alone deletes the entry and leaves the final unchanged.
    if (comma < 0) {
        m_books[m_selected].remove(index);
        return;
    }
    // "number",type,"name": the name is the rest of the line, so it may hold commas.
    static const QRegularExpression re(QStringLiteral("^(\"[^\"]*\"),(\\d+),(\".*\")$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(args.mid(comma + 1)));
    if (!m.hasMatch()) {
        *final = "ERROR";
        return;
    }
    bool quoted = false;
    const QString number = QString::fromLatin1(unquoted(m.captured(1).toLatin1(), &quoted));
    const int type = m.captured(2).toInt();
    const QByteArray rawName = unquoted(m.captured(3).toLatin1(), &quoted);
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9*#]{1,40}$"));
    // The type must match the number: 145 for a leading '+', 129 otherwise; a mismatch gives error
    // 26.
    if (!digits.match(number).hasMatch() || type != (number.startsWith(QLatin1Char('+')) ? 145 : 129)) {
        *final = "+CME ERROR: 26"; // dial string too long or invalid
        return;
    }
    bool nameOk = true;
    const QString name = ucs2 ? fromUcs2Hex(rawName, &nameOk) : QString::fromLatin1(rawName);
    // A name is refused with error 24 if it has an embedded quote, bad UCS2 hex or more characters
    // than m_maxName.
    if (!nameOk || rawName.contains('"') || name.size() > m_maxName) {
        *final = "+CME ERROR: 24"; // text string too long
        return;
    }
    m_books[m_selected].insert(index, {number, name, {}, type});
}
