/*
 * Exchanges binary frames with a card reader on a serial line, one request at a time. start()
 * writes a hex-decoded frame and, if a reply is expected, waits until the buffer holds a
 * length-prefixed packet or the timer fires; complete() then checks the status byte. transact() is
 * the blocking form for other threads. When nothing is waiting, onData() scans the buffer for
 * 7-byte packets starting with byte 6 and emits them as cardPacket().
 */
#include "CardChannel.h"

#include "ChannelClock.h"
#include "SerialLine.h"

#include <QThread>
#include <future>

CardChannel::CardChannel(SerialLine *line, ChannelClock *clock, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_clock(clock ? clock : ChannelClock::system())
{
    connect(m_line, &SerialLine::dataReceived, this, &CardChannel::onData);
    connect(m_line, &SerialLine::closed, this, [this] {
        // An open request ends as a timeout when the line closes.
        if (m_waiting)
            complete(true);
        m_buffer.clear();
    });
}

void CardChannel::setClock(ChannelClock *clock)
{
    m_clock = clock ? clock : ChannelClock::system();
}

QString CardChannel::statusText(int status)
{
    // Status -1, like any unlisted code, gets the default text.
    switch (status) {
    case 1:
        return QStringLiteral("异常出错。");
    case 2:
        return QStringLiteral("卡类型错误。");
    case 3:
        return QStringLiteral("没有卡。");
    case 255:
        return QStringLiteral("无效命令。");
    default:
        return QStringLiteral("读卡器应答无效。");
    }
}

void CardChannel::start(const QByteArray &frameHex, int replyLength, Callback done)
{
    if (!m_line->isOpen()) {
        done({false, QStringLiteral("端口没有打开。"), {}});
        return;
    }
    if (m_waiting) {
        done({false, QStringLiteral("读卡器正忙。"), {}});
        return;
    }
    m_buffer.clear();
    m_line->write(QByteArray::fromHex(frameHex));
    // A reply length of 0 or less means no answer is awaited, so the write alone counts as
    // success.
    if (replyLength <= 0) {
        done({true, {}, {}});
        return;
    }
    m_waiting = std::move(done);
    m_replyLength = replyLength;
    const quint64 sequence = ++m_sequence;
    // The sequence check stops an earlier request's timer from ending this one.
    m_clock->callAfter(TimeoutMs, this, [this, sequence] {
        if (m_waiting && m_sequence == sequence)
            complete(true);
    });
}

CardChannel::Reply CardChannel::transact(const QByteArray &frameHex, int replyLength)
{
    if (QThread::currentThread() == thread())
        return {false, QStringLiteral("设备线程不能等待自己的命令。"), {}};
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, frameHex, replyLength, promise] {
            start(frameHex, replyLength, [promise](const Reply &r) { promise->set_value(r); });
        },
        Qt::QueuedConnection);
    if (future.wait_for(std::chrono::milliseconds(TimeoutMs * 4 + 10000)) != std::future_status::ready)
        return {false, QStringLiteral("超时"), {}};
    return future.get();
}

void CardChannel::onData(const QByteArray &data)
{
    // The buffer never grows past BufferSize; bytes beyond it are dropped.
    m_buffer += data.left(BufferSize - m_buffer.size());
    if (m_waiting) {
        // The first byte gives the count of bytes that follow: with a first byte of 5, the packet
        // is whole at 6 bytes.
        if (m_buffer.size() > 1 && m_buffer.size() > quint8(m_buffer[0]))
            complete(false);
        return;
    }
    // Idle: only card reports are expected; anything else is dropped byte by byte until one lines up.
    while (!m_buffer.isEmpty() && m_buffer[0] != 6)
        m_buffer.remove(0, 1);
    while (m_buffer.size() >= 7) {
        // This emits bytes 3 to 6 as 8 uppercase hex digits.
        emit cardPacket(QString::fromLatin1(m_buffer.mid(3, 4).toHex().toUpper()));
        m_buffer.remove(0, 7);
    }
}

void CardChannel::complete(bool timedOut)
{
    Callback done = std::move(*m_waiting);
    m_waiting.reset();
    ++m_sequence;
    Reply reply;
    // Only the first packet is taken, and later bytes stay buffered; on timeout this may be a
    // partial packet.
    reply.bytes = m_buffer.left(1 + (m_buffer.isEmpty() ? 0 : quint8(m_buffer[0])));
    m_buffer.remove(0, reply.bytes.size());
    if (reply.bytes.size() <= 1) {
        reply.error = timedOut ? QStringLiteral("超时") : statusText(-1);
    } else {
        const int status = quint8(reply.bytes[1]);
        // Byte 1 is the status, and 0 succeeds only if the packet holds at least replyLength
        // bytes.
        reply.ok = status == 0 && reply.bytes.size() >= m_replyLength;
        if (!reply.ok)
            reply.error = status == 0 ? statusText(-1) : statusText(status);
    }
    done(reply);
}
