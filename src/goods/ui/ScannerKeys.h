#pragma once

#include "goods/BarcodeScanBuffer.h"

#include <QString>
#include <functional>

class QEvent;
class QObject;
class QWidget;

// The barcode scanner of a bill window: keys that arrive faster than a person types and end in Enter are a
// scan. The window passes every event its filter sees; a scan is taken away from the focused control and
// handed over as one code, while a person's typing goes on to the control untouched.
class ScannerKeys
{
public:
    ScannerKeys();

    // Tests drive the time between keys.
    void setClock(BarcodeScanBuffer::MsecClock clock);

    struct Target {
        QWidget *window = nullptr;
        std::function<bool(QWidget *focus)> ignored;      // controls whose keys are never a scan (date boxes)
        std::function<void()> cancelEdit;                 // drops the first character the focused cell took
        std::function<void(const QString &code)> scanned; // called queued, once the key has been handled
    };
    // Whether the event was a key of a scan (the window's eventFilter then returns true).
    bool filter(const Target &target, QObject *watched, QEvent *event);

private:
    BarcodeScanBuffer::MsecClock m_clock;
    BarcodeScanBuffer m_scan;
    qint64 m_lastKeyMs = 0;
    bool m_injecting = false;
};
