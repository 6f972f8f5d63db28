/*
 * Buffers incoming bytes up to Capacity and cuts them into length-prefixed frames, marking each
 * one a card report or a reply according to the reply length set by expect().
 */
#include "CardFrameReader.h"

int CardFrameReader::feed(const QByteArray &data)
{
    const int room = Capacity - int(m_buffer.size());
    const int taken = qMin(room, int(data.size()));
    m_buffer.append(data.constData(), taken);
    // With 250 bytes held and 10 arriving, 6 are kept and 4 are reported as dropped.
    return int(data.size()) - taken;
}

std::optional<CardFrameReader::Frame> CardFrameReader::next()
{
    while (!m_buffer.isEmpty()) {
        const quint8 length = quint8(m_buffer[0]);
        // Example: 05 01 00 drops 05, after which 01 00 is a whole 2-byte status frame.
        if (!isFrameLength(length)) {
            m_buffer.remove(0, 1);
            continue;
        }
        if (m_buffer.size() < 1 + length)
            return std::nullopt;
        Frame frame;
        frame.bytes = m_buffer.left(1 + length);
        m_buffer.remove(0, 1 + length);
        const bool cardReport = length == 6 && m_expected != 7;
        if (cardReport) {
            frame.kind = Frame::Kind::CardReport;
            return frame;
        }
        // A block frame nobody asked for is stale (a reply that came after its time-out): skip it.
        if (m_expected == 0 || (length == 17 && m_expected != 18))
            continue;
        frame.kind = Frame::Kind::Reply;
        return frame;
    }
    return std::nullopt;
}
