#include "common/Pinyin.h"

#include "common/GbkText.h"

#include <array>

namespace Pinyin {
namespace {

struct Range {
    quint16 from;
    char letter;
};

// Start of each letter's run in GB2312 level 1; each run ends where the next begins. There is no I, U or V.
constexpr std::array<Range, 23> kRanges{{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};
constexpr quint16 kLastCode = 0xD7F9;

char letterFor(quint16 code)
{
    if ((code & 0xFF) < 0xA1 || code < kRanges.front().from || code > kLastCode)
        return ' ';
    char letter = ' ';
    for (const Range &r : kRanges) {
        if (code < r.from)
            break;
        letter = r.letter;
    }
    return letter;
}

} // namespace

QString initials(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // A surrogate pair is one character.
        const int len = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray gbk = GbkText::toGbk(text.mid(i, len));
        i += len - 1;
        if (gbk.size() == 2) {
            const quint16 code = quint16((quint8(gbk[0]) << 8) | quint8(gbk[1]));
            out += QLatin1Char(letterFor(code));
        } else {
            out += QLatin1Char(' ');
        }
    }
    return out;
}

} // namespace Pinyin
