/*
 * Converts between QString and the GBK family, ASCII and UTF-8 through ICU converters, one opened
 * and closed per call through a unique_ptr deleter. UTF-8 bypasses ICU; strict conversion stops on
 * the first unmappable character and serves only canEncode, while encode and decode substitute.
 * decodeAuto and narrowestCharset pick a charset from the data before converting.
 */
#include "common/GbkText.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>
#include <memory>

namespace GbkText {
namespace {

const char *icuName(Charset charset)
{
    switch (charset) {
    case Charset::Gb2312:
        return "ibm-1383"; // EUC-CN, the GB2312 byte form
    case Charset::Gbk:
        return "windows-936";
    case Charset::Ascii:
        return "US-ASCII";
    case Charset::Utf8:
        return "UTF-8";
    }
    return "windows-936";
}

struct ConverterDeleter {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

Converter openConverter(Charset charset, bool strict)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter conv(ucnv_open(icuName(charset), &status));
    if (U_FAILURE(status))
        return nullptr;
    if (strict) {
        // The stop callback turns an unmappable character into an error instead of writing a
        // substitute.
        ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    return conv;
}

// Returns false when strict and a character has no mapping.
bool fromUnicode(const QString &text, Charset charset, bool strict, QByteArray *out)
{
    if (charset == Charset::Utf8) {
        *out = text.toUtf8();
        return true;
    }
    Converter conv = openConverter(charset, strict);
    if (!conv)
        return false;
    // Worst-case output size for this many UTF-16 units, so the single call needs no retry.
    const int cap = UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(conv.get()));
    out->resize(cap);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out->data(), cap, reinterpret_cast<const UChar *>(text.utf16()),
                                      text.size(), &status);
    // Any failure, including an unmappable character in strict mode, leaves out empty.
    if (U_FAILURE(status)) {
        out->clear();
        return false;
    }
    out->resize(n);
    return true;
}

} // namespace

QByteArray encode(const QString &text, Charset charset)
{
    QByteArray out;
    // Non-strict, so unmappable characters become the converter's substitute; a converter that
    // cannot be opened gives an empty array.
    fromUnicode(text, charset, false, &out);
    return out;
}

QString decode(const QByteArray &bytes, Charset charset)
{
    if (charset == Charset::Utf8)
        return QString::fromUtf8(bytes);
    Converter conv = openConverter(charset, false);
    // Without a converter every byte is kept as one Latin-1 character.
    if (!conv)
        return QString::fromLatin1(bytes);
    QString out;
    // If ICU needs more room it reports a failure status, and the result below is then empty.
    out.resize(bytes.size() * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()), out.size(), bytes.constData(),
                                    bytes.size(), &status);
    if (U_FAILURE(status))
        return QString();
    out.resize(n);
    return out;
}

QByteArray toGbk(const QString &text)
{
    return encode(text, Charset::Gbk);
}
QString fromGbk(const QByteArray &bytes)
{
    return decode(bytes, Charset::Gbk);
}

QString decodeAuto(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Stateless, so hasError reflects any invalid sequence in the whole array; plain ASCII is
    // valid UTF-8 and never reaches GBK.
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString asUtf8 = toUtf16(bytes);
    if (!toUtf16.hasError())
        return asUtf8;
    return fromGbk(bytes);
}

bool canEncode(const QString &text, Charset charset)
{
    if (charset == Charset::Utf8)
        return true;
    if (charset == Charset::Ascii) {
        for (QChar c : text)
            if (c.unicode() > 0x7f)
                return false;
        return true;
    }
    QByteArray ignored;
    // Strict conversion; a converter that cannot be opened also counts as not encodable.
    return fromUnicode(text, charset, true, &ignored);
}

Charset narrowestCharset(const QString &text)
{
    // Narrowest first, so ASCII text returns Ascii even though every later charset holds it too.
    for (Charset c : {Charset::Ascii, Charset::Gb2312, Charset::Gbk})
        if (canEncode(text, c))
            return c;
    return Charset::Utf8;
}

const char *charsetName(Charset charset)
{
    switch (charset) {
    case Charset::Ascii:
        return "us-ascii";
    case Charset::Gb2312:
        return "gb2312";
    case Charset::Gbk:
        return "gbk";
    case Charset::Utf8:
        return "utf-8";
    }
    return "gbk";
}

} // namespace GbkText
