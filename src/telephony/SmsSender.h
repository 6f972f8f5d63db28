#pragma once

#include "telephony/DeviceHub.h"
#include "telephony/SmsQueue.h"

#include <QObject>
#include <QStringList>
#include <atomic>

class DeviceHub;
class PhoneHold;
class Clock;

// Drains the SMS queue through the phone: one message at a time, split into parts, paced, every attempt
// logged. run() blocks; it runs on the sender's own thread (TSMSTrd, or the command line's main thread) with
// that thread's own database connection, holds the phone for the whole run and never touches a window: what
// the operator should see goes out as signals.
class SmsSender : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        SmsQueue::Carrier carrier = SmsQueue::Carrier::All;
        int totalCount = 0;      // 群发数: 0 never pauses
        int intervalSeconds = 0; // wait before every message
        bool beepOnError = false;
        bool linkFirst = false; // reconnect the phone (LinkCom) before the run
    };
    enum class End {
        Done,    // the view is empty: "发送完毕。"
        Paused,  // 群发数 reached
        Stopped, // stop requested (or a ring)
        Failed   // the phone or the database failed; what is left stays queued
    };

    // Split of a message: parts of 67 (UCS2) or 153 septets (7-bit) when the whole does not fit 70 or 160.
    struct Split {
        bool wide = false;
        QStringList parts;
    };
    static Split split(const QString &text);

    explicit SmsSender(DeviceHub &hub, Clock *clock = nullptr, QObject *parent = nullptr);

    End run(const Settings &settings);
    // Any thread: the run ends after the message in hand (all its parts and its log row).
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    bool isIdle() const { return m_idle; }
    // The run's own thread: the phone could not be made usable at the start of the last run (linkFirst); set
    // before that run's memo says so.
    bool linkFailed() const { return !m_link.ok; }
    const DeviceHub::LinkResult &linkResult() const { return m_link; }

    // One part through the phone; false with *why when it was not accepted. Needs the run's hold.
    enum class PartResult { Accepted, Refused, TimedOut, LineLost };
    PartResult sendMessage(const QString &number, const QString &text, int part, int count, int reference,
                           QString *why = nullptr);

signals:
    // A line for the memo; a text without newLine continues the last line (the pacing dots).
    void memo(const QString &text, bool newLine = true);
    void progress(int sentMessages);
    void messageSettled(qint64 id, bool ok);
    void errorBeep();
    void ended(int end);

private:
    End loop(const Settings &settings);
    bool waitInterval(int seconds);
    PartResult sendPdu(const QString &number, const QString &text, int part, int count, int reference, QString *why);
    PartResult sendText(const QString &number, const QString &text, QString *why);
    PartResult exchange(const QByteArray &command, const QByteArray &payload, QString *why);
    bool okCommand(const QByteArray &command);
    void cancelPrompt();

    DeviceHub &m_hub;
    Clock *m_clock;
    const PhoneHold *m_hold = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_idle{true};
    bool m_textMode = false;
    QString m_centre;
    QByteArray m_textCharset; // what the text-mode send last set (AT+CSCS)
    DeviceHub::LinkResult m_link{true, {}, DeviceHub::LinkResult::Problem::None, {}};
};
