#pragma once

#include "devices/CardFrameReader.h"
#include "devices/CardTransport.h"

#include <QObject>
#include <functional>
#include <optional>

class Clock;
class SerialLine;

// The card reader's exchange on its serial line, frame by frame (CardFrameReader): a reply is the frame
// that answers the command waited for, a card report is told by its own frame, whether or not a command is
// waiting. The only reader of the card line: the device start-up, the card windows and the swipe handling
// all go through it; the program's link is the device hub's (DeviceHub::card()). Lives on the thread of the line;
// transact() is for other threads and waits for the reply or the time limit.
class CardLink : public QObject, public CardTransport
{
    Q_OBJECT
public:
    using Callback = std::function<void(const Reply &)>;
    static constexpr int TimeoutMs = 1000;

    explicit CardLink(SerialLine *line, Clock *clock = nullptr, QObject *parent = nullptr);
    void setClock(Clock *clock);

    // On the link's thread.
    void start(const QByteArray &frameHex, int replyLength, Callback done);
    Reply transact(const QByteArray &frameHex, int replyLength) override;
    static QString statusText(int status);
    // Bytes dropped because the buffer was full (for the diagnostics).
    int droppedBytes() const { return m_dropped; }

signals:
    // A card put on the reader while automatic detection is on: its serial as 8 upper-case hex digits.
    void cardReported(const QString &serialHex);

private:
    void onData(const QByteArray &data);
    void drain();
    void finish(const Reply &reply);

    SerialLine *m_line;
    Clock *m_clock;
    CardFrameReader m_reader;
    std::optional<Callback> m_waiting;
    int m_replyLength = 0;
    quint64 m_sequence = 0;
    int m_dropped = 0;
};
