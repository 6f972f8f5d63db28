/*
 * Plays the reader's side of the length-prefixed protocol. onBytes() cuts complete frames from a
 * buffer, logs them as hex and hands them to handle(). handle() answers through answer() from the
 * card serial, authenticated sectors and stored blocks.
 */
#include "SimCardReader.h"

namespace {
char byteAt(const QByteArray &b, int i)
{
    // Bytes past the end read as zero, so a short frame still decodes.
    return i < b.size() ? b[i] : char(0);
}
} // namespace

void SimCardReader::placeCard(const QByteArray &serialHex)
{
    m_serial = QByteArray::fromHex(serialHex);
    m_authenticated.clear();
    // Placing a card clears every authentication. It is announced unasked only while detection is
    // on, as length 6 with 00 00 and the serial; removal sends nothing.
    if (m_serial.size() == 4 && m_detecting)
        send(QByteArray("\x06\x00\x00", 3) + m_serial);
}

void SimCardReader::onBytes(const QByteArray &data)
{
    m_input += data;
    while (!m_input.isEmpty()) {
        const int length = quint8(m_input[0]);
        // An incomplete frame waits in the buffer for more bytes.
        if (m_input.size() < 1 + length)
            return;
        const QByteArray frame = m_input.left(1 + length);
        m_input.remove(0, 1 + length);
        m_frames.append(QString::fromLatin1(frame.toHex().toUpper()));
        handle(frame);
    }
}

void SimCardReader::answer(quint8 status, const QByteArray &data)
{
    QByteArray out;
    // The length counts the status byte plus the data: a select reply of zero and a 4-byte serial
    // has length 6.
    out.append(char(1 + data.size()));
    out.append(char(status));
    out += data;
    send(out);
}

void SimCardReader::handle(const QByteArray &frame)
{
    const QByteArray body = frame.mid(1);
    const quint8 cmd = body.isEmpty() ? 0 : quint8(body[0]);
    const bool hasCard = m_serial.size() == 4;
    switch (cmd) {
    case 0x0B: // signal
        m_signals.append(body.size() > 1 ? quint8(body[1]) : 0);
        answer(0);
        return;
    case 0x13: // start automatic detection: no reply
        m_detecting = true;
        return;
    case 0x15: // stop automatic detection
        m_detecting = false;
        answer(0);
        return;
    case 0x01:
        answer(0);
        return;
    case 0x12: // select
        if (!hasCard)
            answer(3);
        else
            answer(0, QByteArray(1, '\0') + m_serial);
        return;
    case 0x06: { // authenticate: 06 60 sector key(6)
        if (!hasCard) {
            answer(3);
            return;
        }
        const int sector = quint8(byteAt(body, 2));
        const bool ok = body.mid(3, 6) == m_key;
        m_authenticated[sector] = ok;
        answer(ok ? 0 : 1);
        return;
    }
    case 0x20:   // read: 20 26 60 sector block block
    case 0x21: { // write: 21 26 60 sector block block data(16)
        if (!hasCard) {
            answer(3);
            return;
        }
        const int sector = quint8(byteAt(body, 3));
        const int number = quint8(byteAt(body, 4));
        // A block needs its own sector authenticated and must lie in that sector's four blocks:
        // block 9 belongs to sector 2, because 9 / 4 is 2.
        if (!m_authenticated.value(sector) || number / 4 != sector) {
            answer(1);
            return;
        }
        if (cmd == 0x20) {
            answer(0, block(number));
        } else {
            m_blocks[number] = body.mid(6, 16);
            answer(0);
        }
        return;
    }
    default:
        answer(255);
    }
}
