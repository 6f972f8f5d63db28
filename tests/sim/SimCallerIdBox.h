#pragma once

#include "SimLineDevice.h"

// A dedicated caller-ID box: needs no commands and prints what happens on the fixed line as lines:
// "ATLINKOK" when it starts, "RING", "NUM=<number>", "ATD <number>" for a number dialled on the handset,
// "ONHOOK"/"OFFHOOK" followed by "OK".
class SimCallerIdBox : public SimLineDevice
{
    Q_OBJECT
public:
    explicit SimCallerIdBox(QObject *parent = nullptr)
        : SimLineDevice(parent)
    {
        setEcho(false);
    }

    void linkOk() { sendLine("ATLINKOK"); }
    void ring() { sendLine("RING"); }
    void number(const QByteArray &digits) { sendLine("NUM=" + digits); }
    void dialled(const QByteArray &digits) { sendLine("ATD " + digits); }
    void onHook() { send("ONHOOK\r\n\r\nOK\r\n"); }
    void offHook() { send("OFFHOOK\r\n\r\nOK\r\n"); }

protected:
    void onCommand(const QByteArray &) override {} // the box ignores what it is sent; received() keeps it
};
