#pragma once

#include "SimCallerIdBox.h"
#include "SimPhone.h"
#include "devices/SerialLine.h"
#include "telephony/AtChannel.h"

#include <memory>

// The two devices of the call handling: a GSM phone and a caller-ID box on pseudo-terminals, each opened by a
// serial line with its AT channel, as the device thread holds them. Members go in reverse order: channels,
// lines, then the devices.
class SimCallDevices
{
public:
    SimCallDevices() = default;
    SimCallDevices(const SimCallDevices &) = delete;
    SimCallDevices &operator=(const SimCallDevices &) = delete;

    // Opens both lines (phone 115200, box 1200 baud); false with *error when a device or line failed.
    bool open(QString *error);

    SimPhone phone;
    SimCallerIdBox box;
    SerialLine phoneLine;
    SerialLine boxLine;
    AtChannel *phoneChannel() const { return m_phoneChannel.get(); }
    AtChannel *boxChannel() const { return m_boxChannel.get(); }

private:
    std::unique_ptr<AtChannel> m_phoneChannel;
    std::unique_ptr<AtChannel> m_boxChannel;
};
