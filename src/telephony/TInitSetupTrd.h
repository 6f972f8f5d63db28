#pragma once

#include "app/ComSettings.h"

#include <QThread>

class DeviceHub;

// The device start-up, run once after log-in and after the communication settings are saved: opens the card
// line, probes the phone, opens the caller-ID line and switches on caller ID on an FSK modem. Ends with
// report() (status text for the status bars, error text for the communication memo).
class TInitSetupTrd : public QThread
{
    Q_OBJECT
public:
    TInitSetupTrd(DeviceHub &hub, ComSettings settings, QObject *parent = nullptr);

    // The card line as the start-up opens it: a status fragment and a memo fragment.
    static void openCardPort(DeviceHub &hub, const QString &port, QString *status, QString *log);

signals:
    void report(const QString &status, const QString &log);

protected:
    void run() override;

private:
    DeviceHub &m_hub;
    ComSettings m_settings;
};
