#pragma once

#include "CommState.h"
#include "app/ComSettings.h"
#include "common/Clock.h"
#include "devices/SerialLine.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <functional>

class AtChannel;
class CardLink;
class PhoneHold;
class QThread;

// The communication service of the program: owns the device thread and, in it, the three serial lines
// (phone, caller-ID, card reader) with their channels. One per process: DeviceHub::instance().
//
//  - phone() and callerId() are AtChannels: AtChannel::execute() from worker threads, start() and the
//    unsolicited() signal (rings, caller numbers, new SMS, caller-ID box lines; connect with a queued
//    connection) for everything else. The SMS sender takes phone()->tryHold("发送短信") for a send run;
//    while it holds the phone, other phone actions are refused with AtChannel::busyMessage().
//  - card() is the card reader's CardLink (transact(), cardReported()); whenCreated() lets a subsystem attach
//    to it (the swipe handling) whenever the hub comes into being.
//  - openLine()/closeLine() run on the device thread; call them from the user-interface or a worker thread.
//  - startDevices() runs the start-up (TInitSetupTrd) once; its texts arrive as statusText() (first status
//    panel of the main and communication windows) and logLine() (the communication memo), then portsReady().
//  - state() is the run-time state (SMS centre, UCS2 charset, phone detected, test mode...).
//  - linkCom() makes the phone usable before a phone action; runLinkCom() does it off the user-interface
//    thread and hands the result back on it.
// Signals are emitted from whichever thread does the work; receivers in the user-interface thread get them
// queued.
class DeviceHub : public QObject
{
    Q_OBJECT
public:
    enum class Line { Phone, CallerId, Card };

    struct LinkResult {
        enum class Problem { None, Refused, PortMissing, PortInUse, PortOther, NoAnswer };
        bool ok = false;
        QString warning; // a message box text when not ok
        Problem problem = Problem::None;
        QString port; // the phone port, when the problem is with it
        // Which of the port problems it was, for a reader without the communication log (the command line);
        // the warning otherwise.
        QString detail() const;
    };

    static DeviceHub &instance();
    // Stops the device thread and closes the lines (at exit; also done when the application object ends).
    static void shutdown();
    // Whether the hub exists (code that runs at exit must not create it again).
    static bool exists();

    AtChannel *phone() const { return m_phone; }
    AtChannel *callerId() const { return m_callerId; }
    CardLink *card() const { return m_card; }
    // Runs hook(hub) on every hub created from now on, and at once when one exists.
    static void whenCreated(std::function<void(DeviceHub &)> hook);
    SerialLine *line(Line which) const;

    // Not on the device thread. A held phone can be opened or closed only by its holder.
    bool openLine(Line which, const QString &port, int baudRate, QString *error = nullptr,
                  const PhoneHold *hold = nullptr, SerialLine::OpenFailure *failure = nullptr);
    void closeLine(Line which, const PhoneHold *hold = nullptr);
    bool isLineOpen(Line which) const;

    // Tests run time faster or by hand; nullptr restores real time.
    void setClock(Clock *clock);
    // The clock given by setClock(), else the current one.
    Clock *clock() const { return &Clock::orCurrent(m_clock); }
    // The pause between closing and reopening the lines after start-up (1620 ms).
    void setReopenDelay(int ms) { m_reopenDelayMs = ms; }

    CommState state() const;
    void updateState(const std::function<void(CommState &)> &change);
    void setTestMode(bool on);
    // A line for the caller-ID test window (shown only while it is open).
    void showTestLine(const QString &text);

    // Runs the start-up with these settings (card line, phone probe, caller-ID device). Returns false when a
    // start-up is still running.
    bool startDevices(const ComSettings &settings);
    bool isStarting() const;

    // Blocking (worker threads): makes the phone usable; see PhoneLink.
    LinkResult linkCom(const PhoneHold *hold = nullptr);
    // From the user-interface thread: linkCom on a worker, done(result) back on context's thread.
    void runLinkCom(QObject *context, std::function<void(const LinkResult &)> done);
    // Runs job on a worker thread and done on context's thread (the windows' phone and modem tests).
    void runInBackground(std::function<QVariant()> job, QObject *context, std::function<void(const QVariant &)> done);

    void emitStatus(const QString &text) { emit statusText(text); }
    void emitLog(const QString &text) { emit logLine(text); }

signals:
    void statusText(const QString &text);
    void logLine(const QString &text);
    void testLine(const QString &text);
    void startupFinished(const QString &status, const QString &log);
    void portsReady();

private:
    DeviceHub();
    ~DeviceHub() override;
    void onStartupReport(const QString &status, const QString &log);
    template <typename F> void onDeviceThread(F &&f) const;

    QThread *m_thread;
    Clock *m_clock;
    SerialLine *m_phoneLine;
    SerialLine *m_callerLine;
    SerialLine *m_cardLine;
    AtChannel *m_phone;
    AtChannel *m_callerId;
    CardLink *m_card;
    int m_reopenDelayMs = 1620;

    mutable QMutex m_stateMutex;
    CommState m_state;
    QPointer<QThread> m_startup;
};
