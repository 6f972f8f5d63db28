#pragma once

#include "SimLineDevice.h"

// A voice modem with FSK caller ID: answers "AT", accepts only the caller-ID enabling commands it knows,
// and once one is on, reports a call as RING, DATE, TIME and NMBR lines.
class SimFskModem : public SimLineDevice
{
    Q_OBJECT
public:
    explicit SimFskModem(QObject *parent = nullptr)
        : SimLineDevice(parent)
    {
    }

    // The caller-ID commands this modem understands (default: AT+VCID=1).
    void setSupported(const QByteArrayList &commands) { m_supported = commands; }
    bool callerIdOn() const { return !m_enabledBy.isEmpty(); }
    QByteArray enabledBy() const { return m_enabledBy; }

    void call(const QByteArray &number);

protected:
    void onCommand(const QByteArray &command) override;

private:
    QByteArrayList m_supported{"AT+VCID=1"};
    QByteArray m_enabledBy;
};
