#pragma once

#include <QString>

// What the communication link knows at run time (not stored): copied from the settings at start-up and
// learnt from the devices. Read through DeviceHub::state().
struct CommState {
    QString phonePort; // as stored; "关闭" when closed
    int phoneRate = 0;
    bool isAutoRecieve = false;
    bool isBeepError = false;
    bool isShowTel = false;
    bool dropFirstDigit = false; // caller-ID box numbers lose their first digit
    bool recordLandline = false;
    QString recordFolder;

    QString smsCenter;        // 13 digits, "86" and 11 digits; empty until read from the SIM
    bool textMode = false;    // the phone refused PDU mode
    bool ucs2Charset = false; // the phone took AT+CSCS="UCS2"
    bool phoneDetected = false;
    bool dedicatedBox = false; // the caller-ID line has a dedicated box
    bool testMode = false;     // the caller-ID test window is open
    bool cardLineOpen = false;
    bool cardBusy = false;
    bool startupDone = false;
};
