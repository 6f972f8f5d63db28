#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

class ChannelClock;
class SerialLine;

// The card reader's framed exchange: a frame is hex text turned into bytes whose first byte counts the bytes
// that follow; a reply is framed the same way with a status byte first. While no exchange waits, a 7-byte
// packet starting with 6 is the reader reporting a card put on it.
class CardChannel : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        bool ok = false;
        QString error;    // the reader's status text, "超时", ...
        QByteArray bytes; // the whole reply, length byte first
    };
    using Callback = std::function<void(const Reply &)>;

    static constexpr int TimeoutMs = 1000;
    static constexpr int BufferSize = 256; // bytes beyond a reply's room are dropped

    explicit CardChannel(SerialLine *line, ChannelClock *clock = nullptr, QObject *parent = nullptr);
    void setClock(ChannelClock *clock);

    // Channel thread. replyLength 0: the frame is only written (and done runs at once with ok).
    void start(const QByteArray &frameHex, int replyLength, Callback done);
    // Other threads: sends and waits.
    Reply transact(const QByteArray &frameHex, int replyLength);

    static QString statusText(int status);

signals:
    void cardPacket(const QString &serialHex);

private:
    void onData(const QByteArray &data);
    void complete(bool timedOut);

    SerialLine *m_line;
    ChannelClock *m_clock;
    QByteArray m_buffer;
    std::optional<Callback> m_waiting;
    int m_replyLength = 0;
    quint64 m_sequence = 0;
};
