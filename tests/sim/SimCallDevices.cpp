/*
 * Opens both pseudo-terminals through serial lines and only then wraps each line in an AT channel,
 * so no channel exists after a failure.
 */
#include "SimCallDevices.h"

bool SimCallDevices::open(QString *error)
{
    if (!phone.isValid() || !box.isValid()) {
        *error = QStringLiteral("cannot open pseudo-terminals");
        return false;
    }
    if (!phoneLine.open(phone.devicePath(), 115200, error) || !boxLine.open(box.devicePath(), 1200, error))
        return false;
    m_phoneChannel = std::make_unique<AtChannel>(&phoneLine);
    m_boxChannel = std::make_unique<AtChannel>(&boxLine);
    return true;
}
