#pragma once

#include "telephony/SmsSender.h"

#include <QThread>

// The SMS sender thread: one send run of SmsSender on its own thread and database connection. Connect to
// sender()'s signals (queued) before start(). One run at a time per process; stopRunning() is the entry
// point for a ring on the phone line, which must end a run before the call is handled.
class TSMSTrd : public QThread
{
    Q_OBJECT
public:
    TSMSTrd(DeviceHub &hub, const SmsSender::Settings &settings, Clock *clock = nullptr, QObject *parent = nullptr);
    ~TSMSTrd() override;

    SmsSender *sender() { return &m_sender; }
    SmsSender::End result() const { return m_result; }
    // The run ends after the message in hand.
    void requestStop() { m_sender.requestStop(); }

    // Asks the running send run, if any, to stop after the message in hand. Returns whether one was running.
    static bool stopRunning();
    static bool anyRunning();

protected:
    void run() override;

private:
    SmsSender m_sender;
    SmsSender::Settings m_settings;
    SmsSender::End m_result = SmsSender::End::Failed;
};
