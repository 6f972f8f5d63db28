/*
 * Splits a byte stream at every CR or LF, drops empty lines and cuts any line reaching
 * MaxLineLength; an unfinished tail stays pending between calls.
 */
#include "AtLineSplitter.h"

QList<QByteArray> AtLineSplitter::feed(const QByteArray &data)
{
    QList<QByteArray> lines;
    for (const char c : data) {
        if (c == '\r' || c == '\n') {
            if (!m_pending.isEmpty())
                lines.append(std::exchange(m_pending, {}));
            continue;
        }
        m_pending.append(c);
        if (m_pending.size() >= MaxLineLength)
            lines.append(std::exchange(m_pending, {}));
    }
    return lines;
}
