#include "BarcodeScanBuffer.h"

#include "common/Clock.h"

#include <Qt>

BarcodeScanBuffer::BarcodeScanBuffer(MsecClock clock)
    : m_clock(std::move(clock))
{
}

qint64 BarcodeScanBuffer::now() const
{
    return m_clock ? m_clock() : Clock::current().steadyMs();
}

BarcodeScanBuffer::Result BarcodeScanBuffer::feed(int key, const QString &text)
{
    const qint64 t = now();
    // Keys at 0, 30 and 60 ms chain because each gap is at most maxGapMs. A key at 200 ms restarts
    // the buffer with its own character, and an Enter after such a gap passes on.
    const bool within = m_started && t - m_last <= maxGapMs;
    m_last = t;
    m_started = true;
    if (!text.isEmpty() && text.at(0).unicode() >= 0x80) {
        m_buffer.clear(); // Chinese input is never a scan
        return Result::PassOn;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool lineFeed = text == QStringLiteral("\n");
    const bool printable = text.size() == 1 && text.at(0).unicode() >= 0x20;
    if (!within) {
        m_buffer = printable ? text : QString();
        return printable ? Result::Appended : Result::PassOn;
    }
    if (enter) {
        // An Enter right after a lone key press with nothing buffered is a person's Enter.
        return m_buffer.isEmpty() ? Result::PassOn : Result::Scanned;
    }
    if (lineFeed || !printable)
        return Result::PassOn;
    m_buffer += text;
    return Result::Appended;
}

bool BarcodeScanBuffer::searchPressed()
{
    return m_started && now() - m_last < maxGapMs && m_buffer.size() >= minSearchButtonLength;
}

QString BarcodeScanBuffer::take()
{
    const QString out = m_buffer;
    m_buffer.clear();
    return out;
}
