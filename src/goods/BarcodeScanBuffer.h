#pragma once

#include <QString>
#include <functional>

// A barcode scanner types the code and Enter within a few milliseconds; a person types slower. The catalogue
// feeds every key here: keys less than 100 ms apart build a code, Enter within 100 ms ends it, a wide (Chinese)
// character clears it. The search button pressed within 100 ms of a burst of at least 3 characters is taken
// for the scanner too (some scanners end with a click). The time comes from an injectable millisecond clock.
class BarcodeScanBuffer
{
public:
    enum class Result {
        PassOn,   // the key goes on to the focused control as usual
        Appended, // part of a possible code; the key still reaches the control (it is erased on a scan)
        Scanned,  // Enter ended a code: take() it; the Enter is swallowed
    };
    using MsecClock = std::function<qint64()>;

    static constexpr qint64 maxGapMs = 100;
    static constexpr int minSearchButtonLength = 3;

    // clock: milliseconds on a steady counter; the system's steady clock when empty.
    explicit BarcodeScanBuffer(MsecClock clock = {});

    // key: Qt key code; text: the character it typed (may be empty).
    Result feed(int key, const QString &text);
    // The search button: true when it counts as a scan (then take() the code instead of searching).
    bool searchPressed();
    // The code, clearing the buffer.
    QString take();
    QString buffer() const { return m_buffer; }

private:
    qint64 now() const;

    MsecClock m_clock;
    QString m_buffer;
    qint64 m_last = 0;
    bool m_started = false;
};
