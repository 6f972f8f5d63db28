/*
 * Converts between SmsMessage values and hex PDU text. encodeSubmitPdu validates the centre,
 * destination, split parameters and coding, then joins hex fields into a centre block followed by
 * an SMS-SUBMIT TPDU. decodeDeliverPdu turns the hex line into octets and checks the centre block
 * against the declared TPDU length. It then walks the TPDU with a bounds-checked Reader through
 * readAddress, alphabetOf, readTimeStamp and readHeader before unpacking the text. The helpers
 * keep no state; each failed read gives an empty optional, -1 or false instead of going past the
 * data, and the callers turn that into an error string.
 */
#include "telephony/SmsPdu.h"

#include "telephony/Gsm7Alphabet.h"
#include "telephony/Ucs2Text.h"

#include <QList>
#include <utility>

namespace SmsPdu {
namespace {

// Upper bound for address digits, shared by the originator check in readAddress and the centre and
// destination checks in encodeSubmitPdu.
constexpr int MaxAddressDigits = 20;

// An empty view also gives true, which lets encodeSubmitPdu accept an empty centre; callers that
// need at least one digit test emptiness themselves.
bool isDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Value of one hex digit in either case, or -1 for any other character, which fromHex treats as
// failure.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Two characters per octet, high digit first, so "1A" gives 0x1A; an odd length or any non-hex
// character gives nullopt rather than a partial array.
std::optional<QByteArray> fromHex(QStringView hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray out(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = hexValue(hex[2 * i]);
        const int lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

// Only the low byte is written, as two upper-case digits: 300 (0x12C) gives "2C".
QString hexOctet(int value)
{
    return QString::asprintf("%2.2X", unsigned(value) & 0xFF);
}

// Upper-cased to match hexOctet, so the whole built PDU is upper-case hex.
QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Sequential reads over the TPDU octets; every read checks what is left.
class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : m_data(data)
    {
    }
    // Gives the next octet as 0..255, or -1 once the data is used up; the position stays put at
    // the end, so repeated reads keep giving -1.
    int octet() { return m_pos < m_data.size() ? quint8(m_data[m_pos++]) : -1; }
    // A view of the next n octets, or nullopt without moving when fewer are left; the view points
    // into the caller's buffer, which must outlive it.
    std::optional<QByteArrayView> take(qsizetype n)
    {
        if (n < 0 || n > m_data.size() - m_pos)
            return std::nullopt;
        const QByteArrayView v = m_data.sliced(m_pos, n);
        m_pos += n;
        return v;
    }

    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

enum class Alphabet { Gsm7, Ucs2, Unsupported };

// TS 23.038 coding groups: general and auto-deletion groups unless compressed, message-waiting groups,
// and the data-coding/class group. 8-bit data is not text.
Alphabet alphabetOf(int dcs)
{
    // Bit 7 clear: bit 5 marks compressed text and bits 3..2 pick the alphabet, so 0x00 gives
    // Gsm7, 0x08 and 0x18 give Ucs2, and 0x04 (8-bit) is Unsupported.
    if ((dcs & 0x80) == 0) {
        if (dcs & 0x20)
            return Alphabet::Unsupported;
        switch ((dcs >> 2) & 3) {
        case 0:
            return Alphabet::Gsm7;
        case 2:
            return Alphabet::Ucs2;
        default:
            return Alphabet::Unsupported;
        }
    }
    // Bit 7 set: the 0xC0 and 0xD0 message-waiting groups are 7-bit and 0xE0 is UCS2. In 0xF0, bit
    // 2 chooses 8-bit data over 7-bit. 0x80..0xB0 fall to Unsupported.
    switch (dcs & 0xF0) {
    case 0xC0:
    case 0xD0:
        return Alphabet::Gsm7;
    case 0xE0:
        return Alphabet::Ucs2;
    case 0xF0:
        return (dcs & 0x04) ? Alphabet::Unsupported : Alphabet::Gsm7;
    default:
        return Alphabet::Unsupported;
    }
}

// Originator address: digit count, type, semi-octets (or packed 7-bit text for an alphanumeric sender).
std::optional<QString> readAddress(Reader &r)
{
    // Both header octets are read before either is checked, because octet() returns -1 at the end
    // and the combined test catches both.
    const int digits = r.octet();
    const int type = r.octet();
    if (digits < 0 || type < 0 || digits > MaxAddressDigits)
        return std::nullopt;
    // The length counts semi-octets, so the value takes half as many octets rounded up: 11 digits
    // occupy 6.
    const auto octets = r.take((digits + 1) / 2);
    if (!octets)
        return std::nullopt;
    const int numberType = (type >> 4) & 7;
    // Type-of-number 5 is alphanumeric and the field holds packed septets. digits * 4 / 7 turns
    // semi-octets into septets: 14 semi-octets are 56 bits, hence 8 septets.
    if (numberType == 5) {
        const auto septets = Gsm7Alphabet::unpack(*octets, digits * 4 / 7);
        if (!septets)
            return std::nullopt;
        return Gsm7Alphabet::fromSeptets(*septets);
    }
    // Nibbles 10..14 map to '*', '#', 'a', 'b', 'c'; 0xF is the filler of an odd count and is
    // skipped.
    static constexpr char16_t Semi[] = u"0123456789*#abc";
    QString number;
    // Type-of-number 1 is international, shown with a leading '+'.
    if (numberType == 1)
        number.append(u'+');
    for (int i = 0; i < digits; ++i) {
        const quint8 o = quint8((*octets)[i / 2]);
        // Low nibble first: the octet 0x31 yields "13".
        const int nibble = (i % 2 == 0) ? (o & 0xF) : (o >> 4);
        if (nibble != 0xF)
            number.append(QChar(Semi[nibble]));
    }
    return number;
}

// Service-centre time stamp: six swapped decimal pairs and the zone, written "YY-MM-DD HH:MM:SS".
std::optional<QString> readTimeStamp(Reader &r)
{
    // Seven octets are taken although only six are written, so the zone octet is consumed and the
    // reader lands on the user-data length.
    const auto octets = r.take(7);
    if (!octets)
        return std::nullopt;
    QString out;
    static constexpr const char *Separators[] = {"-", "-", " ", ":", ":", ""};
    for (int i = 0; i < 6; ++i) {
        const quint8 o = quint8((*octets)[i]);
        // Each octet stores its two digits swapped, so 0x21 reads as "12"; a nibble above 9
        // rejects the whole stamp.
        const int tens = o & 0xF;
        const int units = o >> 4;
        if (tens > 9 || units > 9)
            return std::nullopt;
        out.append(QChar(u'0' + tens));
        out.append(QChar(u'0' + units));
        out.append(QLatin1String(Separators[i]));
    }
    return out;
}

// Concatenation data taken from a user-data header; count 0 means none was found.
struct Concat {
    int reference = 0;
    int part = 0;
    int count = 0;
};

// Information elements of a user-data header; false when one runs past the header's end.
bool readHeader(QByteArrayView header, Concat &concat)
{
    // Each element is id, length, data. Unknown elements are skipped by their length, and a later
    // usable concatenation element replaces an earlier one.
    qsizetype i = 0;
    while (i < header.size()) {
        if (header.size() - i < 2)
            return false;
        const int id = quint8(header[i]);
        const int length = quint8(header[i + 1]);
        if (length > header.size() - i - 2)
            return false;
        const QByteArrayView data = header.sliced(i + 2, length);
        Concat c;
        // Element 0x00 has an 8-bit reference and 0x08 a 16-bit big-endian one. Both store count
        // before part, hence the swapped initialiser order. Other ids or lengths leave c zero,
        // which the check below discards.
        if (id == 0x00 && length == 3)
            c = {quint8(data[0]), quint8(data[2]), quint8(data[1])};
        else if (id == 0x08 && length == 4)
            c = {(quint8(data[0]) << 8) | quint8(data[1]), quint8(data[3]), quint8(data[2])};
        // A part number outside 1..count is no concatenation one can use.
        if (c.count > 0 && c.part >= 1 && c.part <= c.count)
            concat = c;
        i += 2 + length;
    }
    return true;
}

} // namespace

QString codingFor(QStringView text)
{
    // The result is "00" only when neither test fails, that is, for text the 7-bit alphabet can
    // carry whole.
    const bool ucs2 = Ucs2Text::hasWideChars(text) || !Gsm7Alphabet::canEncode(text);
    return ucs2 ? QStringLiteral("08") : QStringLiteral("00");
}

QString swapDigits(QStringView digits)
{
    QString s = digits.toString();
    // The filler is added before swapping, so for an odd count 'F' ends in the high nibble of the
    // last octet: "12345" becomes "12345F", then "2143F5".
    if (s.size() % 2 != 0)
        s.append(u'F');
    for (qsizetype i = 0; i + 1 < s.size(); i += 2)
        std::swap(s[i], s[i + 1]);
    return s;
}

QString unswapDigits(QStringView swapped)
{
    QString s = swapped.toString();
    for (qsizetype i = 0; i + 1 < s.size(); i += 2)
        std::swap(s[i], s[i + 1]);
    s.remove(QChar(u'F'), Qt::CaseInsensitive);
    return s;
}

// A negative position is treated as 0. An empty field between two separators also returns an empty
// string, so callers tell the end apart by position == text.size(). For example, "1, 2" with ','
// gives "1" (position 2), then "2" (position 4).
QString nextField(QStringView text, QChar separator, qsizetype &position)
{
    if (position < 0)
        position = 0;
    if (position >= text.size()) {
        position = text.size();
        return {};
    }
    const qsizetype end = text.indexOf(separator, position);
    const qsizetype stop = end < 0 ? text.size() : end;
    const QString field = text.sliced(position, stop - position).trimmed().toString();
    position = end < 0 ? text.size() : end + 1;
    return field;
}

std::optional<int> cmglPduLength(QStringView headerLine)
{
    QList<QStringView> fields;
    qsizetype start = 0;
    bool quoted = false;
    // A comma counts only outside double quotes, so a quoted alpha holding commas stays one field.
    // "+CMGL: 3,1,,25" splits into "+CMGL: 3", "1", "" and "25" and gives 25; the first field's
    // prefix is not checked.
    for (qsizetype i = 0; i < headerLine.size(); ++i) {
        if (headerLine[i] == u'"')
            quoted = !quoted;
        else if (headerLine[i] == u',' && !quoted) {
            fields.append(headerLine.sliced(start, i - start));
            start = i + 1;
        }
    }
    fields.append(headerLine.sliced(start));
    if (fields.size() != 4)
        return std::nullopt;
    const QStringView last = fields.last().trimmed();
    // At most three digits, so the result lies in 1..999 and toInt cannot overflow.
    if (last.isEmpty() || last.size() > 3 || !isDigits(last))
        return std::nullopt;
    const int n = last.toInt();
    if (n <= 0)
        return std::nullopt;
    return n;
}

Submit encodeSubmitPdu(const SmsMessage &message, int reference, int part, int count)
{
    Submit s;
    auto failed = [&s](const char *text) {
        s.error = QString::fromUtf8(text);
        return s;
    };

    // An empty centre passes the digit check below and later becomes the "00" block.
    QString centre = message.centre.trimmed();
    if (centre.startsWith(u'+'))
        centre.remove(0, 1);
    if (!isDigits(centre) || centre.size() > MaxAddressDigits)
        return failed("短信中心号码无效");

    QString number = message.number.trimmed();
    const bool plus = number.startsWith(u'+');
    if (plus)
        number.remove(0, 1);
    if (number.isEmpty() || !isDigits(number) || number.size() > MaxAddressDigits)
        return failed("接收号码无效");
    QString type;
    if (plus || number.startsWith(QLatin1String("8613")))
        type = QStringLiteral("91");
    else if (number.startsWith(QLatin1String("13")))
        type = QStringLiteral("81");
    else
        type = QStringLiteral("A1");

    // Checked only for a non-zero reference, so a single message ignores part and count; a
    // negative reference is refused as well.
    if (reference != 0 && (reference < 1 || reference > 255 || count < 1 || count > 255 || part < 1 || part > count))
        return failed("分段参数无效");

    QString coding = message.coding.trimmed().toUpper();
    if (coding.isEmpty())
        coding = codingFor(message.text);
    if (coding != QLatin1String("00") && coding != QLatin1String("08"))
        return failed("编码方式无效");
    std::optional<QByteArray> septets;
    // A "00" request or choice falls back to UCS2 when toSeptets cannot represent the text, so
    // s.coding reports what was actually built.
    if (coding == QLatin1String("00")) {
        septets = Gsm7Alphabet::toSeptets(message.text);
        if (!septets)
            coding = QStringLiteral("08");
    }

    QString firstOctet = QStringLiteral("11");
    int userDataLength = 0;
    QString userData;
    if (coding == QLatin1String("08")) {
        // Only UCS2 parts carry the six-octet header, and it counts toward the user-data length: a
        // 67-character part gives 6 + 134 = 140 octets.
        if (reference != 0) {
            firstOctet = QStringLiteral("51");
            userData = QStringLiteral("050003") + hexOctet(reference) + hexOctet(count) + hexOctet(part);
        }
        userData += Ucs2Text::ucs2Hex(message.text);
        userDataLength = int(userData.size() / 2);
        if (userDataLength > MaxUserDataOctets)
            return failed("短信内容过长");
    } else {
        // For 7-bit the length field counts septets, not octets, and reference, part and count are
        // not used at all.
        if (septets->size() > MaxSeptets)
            return failed("短信内容过长");
        userDataLength = int(septets->size());
        userData = toHex(Gsm7Alphabet::pack(*septets));
    }

    // TPDU order: first octet, message reference "00", destination length in digits (not octets),
    // type, swapped digits, protocol identifier "00", coding, validity "A7", user-data length,
    // user data.
    const QString tpdu = firstOctet + QLatin1String("00") + hexOctet(int(number.size())) + type + swapDigits(number) +
                         QLatin1String("00") + coding + QLatin1String("A7") + hexOctet(userDataLength) + userData;
    // The length octet counts the type octet plus the digit octets, and the type is always "91".
    // The 13-digit "8613800100500" gives 7 + 1 = 8, written "08".
    const QString centreBlock =
        centre.isEmpty() ? QStringLiteral("00")
                         : hexOctet(int(centre.size() + 1) / 2 + 1) + QLatin1String("91") + swapDigits(centre);
    s.ok = true;
    s.pdu = centreBlock + tpdu;
    s.tpduLength = int(tpdu.size() / 2);
    s.coding = coding;
    return s;
}

Deliver decodeDeliverPdu(QStringView line, int tpduLength)
{
    Deliver d;
    auto failed = [&d](const char *text) {
        d.error = QString::fromUtf8(text);
        return d;
    };

    line = line.trimmed();
    // These checks run before conversion, so a non-positive length, an odd line or a short line
    // each fails with its own message.
    if (tpduLength <= 0)
        return failed("PDU 长度无效");
    if (line.size() % 2 != 0)
        return failed("PDU 的十六进制位数为奇数");
    if (qsizetype(tpduLength) * 2 > line.size())
        return failed("PDU 比声明的长度短");
    const auto bytes = fromHex(line);
    if (!bytes)
        return failed("PDU 含有非十六进制字符");
    // What precedes the TPDU must be exactly one centre-address block, else the length is not this PDU's.
    const qsizetype centreOctets = bytes->size() - tpduLength;
    // With no surplus the line is the TPDU alone. Otherwise the block's own length octet plus one
    // must equal the surplus: the empty block "00" gives 0 + 1 = 1, and a block starting 0x08
    // needs 9 octets.
    if (centreOctets > 0 && quint8(bytes->at(0)) + 1 != centreOctets)
        return failed("PDU 长度与短信中心地址不符");

    Reader r(QByteArrayView(*bytes).sliced(centreOctets));
    const int firstOctet = r.octet();
    // The low two bits are the message type, 0 being DELIVER; the other bits, such as the header
    // flag 0x40, are accepted.
    if ((firstOctet & 0x03) != 0)
        return failed("不是接收的短信 (SMS-DELIVER)");
    const auto number = readAddress(r);
    if (!number)
        return failed("发送方号码无效或被截断");
    const int protocolId = r.octet();
    const int dcs = r.octet();
    if (protocolId < 0 || dcs < 0)
        return failed("PDU 被截断");
    const Alphabet alphabet = alphabetOf(dcs);
    if (alphabet == Alphabet::Unsupported)
        return failed("不支持的短信编码");
    const auto time = readTimeStamp(r);
    if (!time)
        return failed("时间戳无效或被截断");
    const int udl = r.octet();
    if (udl < 0)
        return failed("PDU 被截断");
    // The length is capped before anything is read: 160 septets for 7-bit, 140 octets for UCS2.
    if ((alphabet == Alphabet::Gsm7 && udl > MaxSeptets) || (alphabet == Alphabet::Ucs2 && udl > MaxUserDataOctets))
        return failed("用户数据长度无效");
    // 7-bit user data takes ceil(udl * 7 / 8) octets: 160 septets need 140, and 5 septets need 5.
    const auto userData = r.take(alphabet == Alphabet::Gsm7 ? (udl * 7 + 7) / 8 : udl);
    if (!userData)
        return failed("用户数据被截断");
    if (r.remaining() != 0)
        return failed("PDU 长度与用户数据长度不符");

    Concat concat;
    qsizetype headerOctets = 0;
    // Bit 0x40 marks a user-data header. Its first octet is the header length without itself, so a
    // concatenation header "05 00 03 ..." spans 6 octets.
    if (firstOctet & 0x40) {
        if (userData->isEmpty())
            return failed("用户数据头无效");
        headerOctets = quint8(userData->at(0)) + 1;
        if (headerOctets > userData->size() || !readHeader(userData->sliced(1, headerOctets - 1), concat))
            return failed("用户数据头无效");
    }

    QString text;
    if (alphabet == Alphabet::Gsm7) {
        // The text starts on the first septet boundary after the header.
        const qsizetype headerSeptets = (headerOctets * 8 + 6) / 7;
        if (headerSeptets > udl)
            return failed("用户数据头无效");
        // A 6-octet header covers (48 + 6) / 7 = 7 septets, which is 49 bits. So 1 fill bit is
        // skipped before the first character and udl - 7 septets remain.
        const int fill = int(headerSeptets * 7 - headerOctets * 8);
        const auto septets = Gsm7Alphabet::unpack(userData->sliced(headerOctets), udl - headerSeptets, fill);
        if (!septets)
            return failed("用户数据被截断");
        text = Gsm7Alphabet::fromSeptets(*septets);
    } else {
        const QByteArrayView body = userData->sliced(headerOctets);
        if (body.size() % 2 != 0)
            return failed("UCS2 数据长度为奇数");
        text.reserve(body.size() / 2);
        // Each pair is one big-endian UTF-16 code unit, and a surrogate pair arrives as two units.
        for (qsizetype i = 0; i < body.size(); i += 2)
            text.append(QChar(char16_t((quint8(body[i]) << 8) | quint8(body[i + 1]))));
    }

    d.ok = true;
    d.message.number = *number;
    // The received octet is kept, so a class or message-waiting scheme is not reduced to "00" or
    // "08".
    d.message.coding = hexOctet(dcs);
    d.message.time = *time;
    d.message.text = text;
    // These stay 0 when the header had no usable concatenation element or there was no header.
    d.reference = concat.reference;
    d.part = concat.part;
    d.count = concat.count;
    return d;
}

} // namespace SmsPdu
