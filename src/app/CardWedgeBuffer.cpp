#include "app/CardWedgeBuffer.h"

#include <Qt>

CardWedgeBuffer::Result CardWedgeBuffer::feed(int key, const QString &text, qint64 msecs)
{
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return Result::Ignored; // scanners press Shift for capitals
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool lineFeed = text == QStringLiteral("\n");
    const bool plain = text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x80;
    if (!enter && !lineFeed && !plain) {
        m_buffer.clear(); // function keys, Chinese input and the like end any burst
        return Result::Ignored;
    }
    const qint64 gap = m_started ? msecs - m_last : 1000000;
    m_last = msecs;
    m_started = true;
    if (gap > 100 || (gap > 30 && m_buffer.size() < 2)) {
        m_buffer = plain ? text : QString();
        return Result::Ignored;
    }
    if (enter) {
        if (m_buffer.size() > 1)
            return Result::Complete;
        m_buffer.clear(); // a lone key and Enter is a person typing: let the Enter through
        return Result::Ignored;
    }
    if (lineFeed)
        return Result::Ignored;
    m_buffer += text;
    return Result::Appended;
}

QString CardWedgeBuffer::take()
{
    const QString out = m_buffer;
    m_buffer.clear();
    return out;
}
