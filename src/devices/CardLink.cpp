/*
 * Runs one command at a time to a card reader over a serial line: start writes the frame, stores
 * the callback and arms a time-out, and onData and drain turn the incoming bytes into card-serial
 * signals or the awaited reply. finish is the one exit for a pending command, whether by reply,
 * time-out or a closed line.
 */
#include "CardLink.h"

#include "common/Clock.h"
#include "devices/SerialLine.h"

#include <QThread>
#include <future>

CardLink::CardLink(SerialLine *line, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_clock(clock)
{
    connect(m_line, &SerialLine::dataReceived, this, &CardLink::onData);
    // A closed line throws away partial frames and fails any pending command, so no callback is
    // left waiting.
    connect(m_line, &SerialLine::closed, this, [this] {
        m_reader.clear();
        if (m_waiting)
            finish({false, QStringLiteral("端口没有打开。"), {}});
    });
}

void CardLink::setClock(Clock *clock)
{
    m_clock = clock;
}

QString CardLink::statusText(int status)
{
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

void CardLink::start(const QByteArray &frameHex, int replyLength, Callback done)
{
    if (!m_line->isOpen()) {
        done({false, QStringLiteral("端口没有打开。"), {}});
        return;
    }
    if (m_waiting) {
        done({false, QStringLiteral("读卡器正忙。"), {}});
        return;
    }
    m_line->write(QByteArray::fromHex(frameHex));
    // A reply length of zero or less means nothing is awaited: the callback gets success as soon
    // as the frame is written.
    if (replyLength <= 0) {
        done({true, {}, {}});
        return;
    }
    m_waiting = std::move(done);
    m_replyLength = replyLength;
    m_reader.expect(replyLength);
    // The sequence ties this timer to this command; finish raises it, so a late timer from an
    // earlier command sees another value and does nothing.
    const quint64 sequence = ++m_sequence;
    Clock::orCurrent(m_clock).callAfter(TimeoutMs, this, [this, sequence] {
        if (m_waiting && m_sequence == sequence)
            finish({false, QStringLiteral("超时"), {}});
    });
}

CardTransport::Reply CardLink::transact(const QByteArray &frameHex, int replyLength)
{
    // Waiting on the link's own thread would stall the event loop that delivers both the reply and
    // the time-out.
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
    // The link's own time limit answers first; this only guards against a stopped device thread.
    if (future.wait_for(std::chrono::milliseconds(TimeoutMs * 4 + 10000)) != std::future_status::ready)
        return {false, QStringLiteral("超时"), {}};
    return future.get();
}

void CardLink::onData(const QByteArray &data)
{
    // Fed in pieces the buffer has room for, each drained before the next: a long burst is never cut.
    for (qsizetype at = 0; at < data.size();) {
        const int room = CardFrameReader::Capacity - m_reader.pending();
        // A full buffer is thrown away and counted in m_dropped, so the rest of the burst still
        // gets read.
        if (room <= 0) {
            m_dropped += m_reader.pending();
            m_reader.clear();
            continue;
        }
        m_reader.feed(data.mid(at, room));
        at += room;
        drain();
    }
}

void CardLink::drain()
{
    while (auto frame = m_reader.next()) {
        if (frame->kind == CardFrameReader::Frame::Kind::CardReport) {
            emit cardReported(QString::fromLatin1(frame->bytes.mid(3, 4).toHex().toUpper()));
            continue;
        }
        if (!m_waiting)
            continue;
        Reply reply;
        reply.bytes = frame->bytes;
        const int status = frame->status();
        // A status of 0 in a frame shorter than the awaited reply, such as a 2-byte frame when 18
        // were expected, gets the default text through -1.
        reply.ok = status == 0 && reply.bytes.size() >= m_replyLength;
        if (!reply.ok)
            reply.error = statusText(status == 0 ? -1 : status);
        finish(reply);
    }
}

void CardLink::finish(const Reply &reply)
{
    // The callback is moved out and cleared before it runs, so it may start the next command at
    // once.
    Callback done = std::move(*m_waiting);
    m_waiting.reset();
    m_reader.expect(0);
    ++m_sequence;
    done(reply);
}
