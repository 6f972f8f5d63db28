#pragma once

#include <QString>
#include <QtGlobal>

// A keyboard-wedge card scanner types the card number and Enter within a few milliseconds. Keys are fed
// here with the time they arrived; a burst that ends with Enter is a scan. Hand typing (keys more than
// 100 ms apart, or a slow start) never builds up a number.
class CardWedgeBuffer
{
public:
    enum class Result {
        Ignored,  // the key goes on to the window as usual
        Appended, // part of a possible scan
        Complete, // Enter ended a burst: take() the number; the Enter is swallowed
    };

    // key: Qt key code; text: the character it typed (may be empty); msecs: arrival time.
    Result feed(int key, const QString &text, qint64 msecs);
    // The buffer's contents, clearing it.
    QString take();
    QString buffer() const { return m_buffer; }

private:
    QString m_buffer;
    qint64 m_last = 0;
    bool m_started = false;
};
