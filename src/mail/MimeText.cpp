/*
 * Turns Unicode text into bytes ready for a mail. encode picks GB2312, GBK or UTF-8 through
 * GbkText and labels the bytes with that charset. encodedPhrase and subjectChunks cut those bytes
 * into encoded words without splitting a multi-byte character. The remaining helpers are
 * independent: they sanitise header values and addresses, quote strings, force CR LF line ends,
 * wrap Base64 and format the Date header.
 */
#include "mail/MimeText.h"

#include "common/GbkText.h"
#include "mail/MailAddress.h"

namespace MimeText {
namespace {

constexpr qsizetype LineBytes = 57;

bool isGbkLead(uchar b)
{
    return b >= 0x81 && b <= 0xfe;
}

// lead[i]: byte i begins a double-byte character, judged from the start of the text.
QList<bool> gbkLeadMap(const QByteArray &bytes)
{
    // A lead byte claims the next byte as its trail, so the scan skips it; a lead byte in the last
    // position is left unmarked.
    QList<bool> lead(bytes.size(), false);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (isGbkLead(uchar(bytes[i])) && i + 1 < bytes.size()) {
            lead[i] = true;
            ++i;
        }
    }
    return lead;
}

// The rule desktop clients use for GB text: chunks of 40 bytes, or 43/44 where a character would be cut.
QList<QByteArray> gbkChunks(const QByteArray &s)
{
    const qsizetype n = s.size();
    const QList<bool> lead = gbkLeadMap(s);
    auto isLead = [&](qsizetype pos1) { return pos1 >= 1 && pos1 <= n && lead[pos1 - 1]; }; // 1-based
    // Example: "a" followed by 49 double-byte characters (99 bytes) has leads at odd 0-based
    // indices, so 1-based position 40 is a lead and w is 43. The chunks are 43 bytes, then 44
    // bytes (position 86 is a lead), then the last 12 bytes. Pure double-byte text of 100 bytes
    // splits 40, 40, 20.
    const qsizetype w = isLead(40) ? 43 : 40;
    QList<QByteArray> chunks;
    qsizetype p = 0;
    while (p + w < n) {
        const qsizetype q = p + w;
        qsizetype take = w;
        if (isLead(q))
            take = (w == 40 && !isLead(q + 3)) ? 43 : 44;
        take = qMin(take, n - p); // the widened chunk may reach the end of the text
        chunks << s.mid(p, take);
        p += take;
    }
    if (p < n)
        chunks << s.mid(p);
    return chunks;
}

// UTF-8: at most 45 bytes (60 Base64 characters), cut before a character's first byte.
QList<QByteArray> utf8Chunks(const QByteArray &s)
{
    constexpr qsizetype Max = 45;
    QList<QByteArray> chunks;
    qsizetype p = 0;
    while (s.size() - p > Max) {
        qsizetype end = p + Max;
        // Steps back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
        // Example: "a" followed by three-byte characters cuts at 43. The end > p+1 guard keeps
        // every chunk at least one byte long.
        while (end > p + 1 && (uchar(s[end]) & 0xc0) == 0x80)
            --end;
        chunks << s.mid(p, end - p);
        p = end;
    }
    if (p < s.size())
        chunks << s.mid(p);
    return chunks;
}

} // namespace

Encoded encode(const QString &text)
{
    switch (GbkText::narrowestCharset(text)) {
    case GbkText::Charset::Ascii:
    case GbkText::Charset::Gb2312:
        // Pure ASCII is also labelled gb2312, because its bytes are identical in that charset.
        return {GbkText::encode(text, GbkText::Charset::Gb2312), QByteArrayLiteral("gb2312")};
    case GbkText::Charset::Gbk:
        return {GbkText::encode(text, GbkText::Charset::Gbk), QByteArrayLiteral("gbk")};
    case GbkText::Charset::Utf8:
        break;
    }
    return {text.toUtf8(), QByteArrayLiteral("utf-8")};
}

bool HasDoubleByteChar(const QByteArray &gbkBytes)
{
    // A lead byte in the final position does not count, because no trail byte follows it.
    for (qsizetype i = 0; i + 1 < gbkBytes.size(); ++i)
        if (isGbkLead(uchar(gbkBytes[i])))
            return true;
    return false;
}

bool HasDoubleByteChar(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return true;
    return false;
}

QString headerSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Covers C0 controls including CR, LF and tab, as well as DEL, C1 controls and the Unicode
        // line and paragraph separators; the length never changes.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

QString addressSafe(const QString &address)
{
    QString out;
    out.reserve(address.size());
    for (QChar c : address)
        if (!MailAddress::isForbiddenChar(c))
            out += c;
    // Trimmed after filtering, so blanks exposed by removed characters are trimmed too.
    return out.trimmed();
}

QByteArray quoted(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray encodedWord(const QByteArray &charset, const QByteArray &bytes)
{
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

QList<QByteArray> subjectChunks(const QByteArray &bytes, const QByteArray &charset)
{
    // Up to 44 bytes fit one word: 60 Base64 characters plus "=?gb2312?B?" and "?=" make 73
    // characters.
    if (bytes.size() <= 44)
        return {bytes};
    return charset == "utf-8" ? utf8Chunks(bytes) : gbkChunks(bytes);
}

QByteArray encodedPhrase(const QString &text)
{
    const Encoded e = encode(text);
    QByteArray out;
    for (const QByteArray &chunk : subjectChunks(e.bytes, e.charset)) {
        if (!out.isEmpty())
            out += ' ';
        out += encodedWord(e.charset, chunk);
    }
    return out;
}

QString normaliseLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone CR, a lone LF and CR LF each become one CR LF; empty input yields just "\r\n".
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    if (!out.endsWith(QLatin1String("\r\n")))
        out += QLatin1String("\r\n");
    return out;
}

qsizetype base64LinesSize(qsizetype dataSize)
{
    // Exact: 57 input bytes make 76 Base64 characters. Example: 100 bytes give 136 characters on 2
    // lines, so 140.
    const qsizetype lines = (dataSize + LineBytes - 1) / LineBytes;
    return (dataSize + 2) / 3 * 4 + lines * 2;
}

void appendBase64Lines(QByteArray &out, const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    constexpr qsizetype LineChars = LineBytes / 3 * 4;
    out.reserve(out.size() + base64LinesSize(data.size()));
    // Empty data appends nothing, not even a line end.
    for (qsizetype p = 0; p < b64.size(); p += LineChars) {
        out.append(b64.constData() + p, qMin(LineChars, b64.size() - p));
        out.append("\r\n", 2);
    }
}

QByteArray dateText(const QDateTime &localTime)
{
    static const char *const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Minutes east of UTC: +28800 s becomes +480, printed "+0800"; -210 becomes "-0330".
    const int offset = localTime.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    // Qt numbers Monday as 1, hence the -1 index into Days.
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", Days[d.dayOfWeek() - 1], d.day(),
                             Months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(), offset < 0 ? '-' : '+',
                             absOffset / 60, absOffset % 60)
        .toLatin1();
}

} // namespace MimeText
