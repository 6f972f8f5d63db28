#pragma once

#include <QByteArray>
#include <QList>

// Cuts a modem's byte stream into lines. A line ends at CR or LF; empty lines are dropped. Bytes after the
// last line end stay pending, so a reply that arrives in many pieces is still seen as whole lines.
class AtLineSplitter
{
public:
    // A line that grows past this without an end is cut here: garbled or endless output must not eat memory.
    static constexpr int MaxLineLength = 4096;

    // Appends data and returns the lines it completed, in order.
    QList<QByteArray> feed(const QByteArray &data);
    // The unfinished tail (the SMS prompt "> " arrives like this, without a line end).
    const QByteArray &pending() const { return m_pending; }
    void clearPending() { m_pending.clear(); }

private:
    QByteArray m_pending;
};
