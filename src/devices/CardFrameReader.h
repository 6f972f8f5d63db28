#pragma once

#include <QByteArray>
#include <optional>

// Splits the reader's byte stream into frames: byte 1 counts the bytes that follow. The reader only ever
// sends frames of 2 (status), 7 (card serial) and 18 (block) bytes, so any other length byte is noise and is
// skipped one byte at a time until a frame lines up again. At most Capacity bytes are held; input beyond
// that is dropped, never written past the buffer.
class CardFrameReader
{
public:
    static constexpr int Capacity = 256;

    struct Frame {
        enum class Kind { Reply, CardReport };
        Kind kind = Kind::Reply;
        QByteArray bytes; // length byte first
        int status() const { return bytes.size() > 1 ? quint8(bytes[1]) : -1; }
    };

    // Sets the length of the reply awaited (0: none). A 7-byte frame starting with 6 is a card report unless
    // a 7-byte reply is awaited; a 2-byte status frame answers any awaited reply.
    void expect(int replyLength) { m_expected = replyLength; }
    // Appends bytes; returns how many were dropped for want of room.
    int feed(const QByteArray &data);
    // The next whole frame, or nothing until more bytes come.
    std::optional<Frame> next();
    void clear() { m_buffer.clear(); }
    int pending() const { return int(m_buffer.size()); }

private:
    static bool isFrameLength(quint8 length) { return length == 1 || length == 6 || length == 17; }

    QByteArray m_buffer;
    int m_expected = 0;
};
