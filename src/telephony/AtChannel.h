#pragma once

#include "AtCommand.h"
#include "AtLineSplitter.h"
#include "AtLines.h"
#include "AtReply.h"
#include "PhoneHold.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class Clock;
class SerialLine;

// The AT exchange on one line. One command is outstanding at a time (later ones wait their turn); the reply
// is cut into whole lines and ends only on a whole final line; the echo of the command is dropped; lines the
// device sends on its own (rings, caller numbers, new-message notices, caller-ID box lines) go to
// unsolicited() and never into a reply. Lines that arrive with no command running are dropped, so a late
// reply cannot end the next command.
//
// start() runs on the channel's (device) thread; execute() is the blocking form for worker threads.
class AtChannel : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const AtReply &)>;

    explicit AtChannel(SerialLine *line, Clock *clock = nullptr, QObject *parent = nullptr);

    SerialLine *line() const { return m_line; }
    void setClock(Clock *clock);

    // Channel thread. done runs once, on the channel thread. holdId is the PhoneHold::id() of the caller.
    void start(const AtCommand &command, Callback done, quint64 holdId = 0);
    // Any other thread: sends and waits for the reply. Never call on the channel's thread.
    AtReply execute(const AtCommand &command, const PhoneHold *hold = nullptr);
    AtReply execute(const QByteArray &command, int timeoutMs, const PhoneHold *hold = nullptr)
    {
        return execute(AtCommand(command, timeoutMs), hold);
    }

    // Takes the channel for a sequence of exchanges; purpose names it in the refusal message ("发送短信").
    // Not held (isHeld() false) when another sequence has it.
    PhoneHold tryHold(const QString &purpose);
    bool isHeld() const;
    // Whether a caller showing holdId may use the channel now.
    bool mayUse(quint64 holdId) const;
    // What a refused caller is told.
    QString busyMessage() const;

    // Channel thread: a command is being exchanged.
    bool isBusy() const { return m_current.has_value(); }

signals:
    // kind is an AtLines::Unsolicited value; line is the whole line.
    void unsolicited(int kind, const QString &line);

private:
    friend class PhoneHold;
    struct Pending {
        AtCommand command;
        Callback done;
        quint64 holdId = 0;
    };

    void releaseHold(quint64 id);
    void sendNext();
    void onData(const QByteArray &data);
    void onLine(const QByteArray &line);
    void onClosed();
    void finish(AtReply reply);
    bool isEcho(const QByteArray &line) const;

    SerialLine *m_line;
    Clock *m_clock;
    AtLineSplitter m_splitter;
    QList<Pending> m_queue;
    std::optional<Pending> m_current;
    AtReply m_reply;
    bool m_echoSeen = false;
    bool m_promptAnswered = false;
    quint64 m_sequence = 0;

    mutable QMutex m_holdMutex;
    quint64 m_holdId = 0;
    quint64 m_nextHoldId = 0;
    QString m_holdPurpose;
};
