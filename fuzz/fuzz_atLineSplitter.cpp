// Modem output cut at arbitrary places: every line is whole, bounded and free of line ends, no byte is lost
// or invented, and judging the lines never fails.
#include "telephony/AtLineSplitter.h"
#include "telephony/AtLines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size, so the same stream is also seen in many small reads.
    const size_t piece = 1 + data[0] % 17;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    AtLineSplitter splitter;
    QByteArray joined;
    for (qsizetype i = 0; i < input.size(); i += qsizetype(piece)) {
        for (const QByteArray &line : splitter.feed(input.mid(i, qsizetype(piece)))) {
            if (line.isEmpty() || line.size() > AtLineSplitter::MaxLineLength || line.contains('\r') ||
                line.contains('\n'))
                abort();
            AtLines::finalCode(line);
            AtLines::unsolicitedKind(line);
            AtLines::belongsToReply(line, line);
            AtLines::replyPrefix(line);
            joined += line;
        }
    }
    joined += splitter.pending();
    QByteArray expected = input;
    expected.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (joined != expected)
        abort();
    return 0;
}
