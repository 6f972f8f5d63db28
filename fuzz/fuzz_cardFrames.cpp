// The card reader's byte stream: whatever arrives, the frame reader keeps within its buffer, hands out only
// whole frames of the lengths the reader sends, and value blocks decode without fault.
#include "cards/CardBlocks.h"
#include "devices/CardFrameReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    CardFrameReader reader;
    const int expected[] = {0, 2, 7, 18};
    reader.expect(expected[data[0] % 4]);
    // The rest in pieces whose sizes come from the data, as a serial line delivers it.
    size_t at = 1;
    while (at < size) {
        const size_t piece = 1 + data[at] % 40;
        const QByteArray bytes(reinterpret_cast<const char *>(data + at), int(qMin(piece, size - at)));
        at += piece;
        reader.feed(bytes);
        if (reader.pending() > CardFrameReader::Capacity)
            abort();
        while (auto frame = reader.next()) {
            const int n = int(frame->bytes.size());
            if (n != 2 && n != 7 && n != 18)
                abort();
            if (n == 18) {
                const QString block = QString::fromLatin1(frame->bytes.mid(2).toHex().toUpper());
                if (const auto fen = CardBlocks::moneyFen(block); fen && *fen < 0)
                    abort();
                CardBlocks::uses(block);
                CardBlocks::expiryOf(block);
                CardBlocks::stampTime(block);
            }
        }
    }
    return 0;
}
