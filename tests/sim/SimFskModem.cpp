/*
 * Answers commands with OK or ERROR. Once a known caller-ID command is on, it places the caller's
 * details between two RING lines.
 */
#include "SimFskModem.h"

void SimFskModem::call(const QByteArray &number)
{
    sendLine("RING");
    if (callerIdOn())
        send("\r\nDATE = 1213\r\nTIME = 1405\r\nNMBR = " + number + "\r\n");
    sendLine("RING");
}

void SimFskModem::onCommand(const QByteArray &command)
{
    const QByteArray up = command.toUpper();
    if (up == "AT" || up == "ATZ") {
        reply({});
    } else if (up == "ATE0" || up == "ATE1") {
        reply({});
        setEcho(up == "ATE1");
    } else if (m_supported.contains(up)) {
        m_enabledBy = up;
        reply({});
    } else {
        reply({}, "ERROR");
    }
}
