// Feeds listing text to the PDU reader. The input is "+CMGL:" header line, newline, PDU line (or a PDU line
// alone); the PDU is decoded with the header's length and with the lengths a centre block of 0..12 octets
// would leave, so that lengths which disagree with the line are explored as well as lines that disagree
// with their length.
#include "telephony/SmsPdu.h"
#include "telephony/Ucs2Text.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024)
        return 0;
    const QString input = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString header = newline < 0 ? QString() : input.left(newline);
    const QString line = newline < 0 ? input : input.mid(newline + 1);

    if (const std::optional<int> n = SmsPdu::cmglPduLength(header))
        SmsPdu::decodeDeliverPdu(line, *n);
    const int octets = int(line.size() / 2);
    for (int n = octets - 12; n <= octets + 1; ++n) {
        const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(line, n);
        // What decodes must say what it is.
        if (d.ok && (d.message.coding.size() != 2 || d.count < 0 || d.part > d.count))
            std::abort();
        if (!d.ok && d.error.isEmpty())
            std::abort();
    }

    bool ok = false;
    const QString text = Ucs2Text::ucs2HexToText(line, &ok);
    if (ok && Ucs2Text::ucs2Hex(text).compare(line, Qt::CaseInsensitive) != 0)
        std::abort();
    Ucs2Text::isUcs2Hex(line);
    return 0;
}
