/*
 * Splits input into CR-ended command lines, echoing and recording each non-empty one before
 * onCommand(). In raw mode it collects bytes up to Ctrl-Z or ESC for onRawBlock().
 */
#include "SimLineDevice.h"

void SimLineDevice::reply(const QByteArrayList &lines, const QByteArray &final)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += "\r\n" + l + "\r\n";
    if (!final.isEmpty())
        out += "\r\n" + final + "\r\n";
    send(out);
}

void SimLineDevice::onBytes(const QByteArray &data)
{
    for (const char c : data) {
        if (m_raw) {
            if (c == '\x1a' || c == '\x1b') {
                m_raw = false;
                const QByteArray block = std::exchange(m_line, {});
                if (m_echo)
                    send(block + c);
                onRawBlock(block, c == '\x1b');
            } else {
                m_line.append(c);
            }
            continue;
        }
        // LF is dropped, so CR LF ends a line once. An empty line is still echoed but never
        // recorded.
        if (c == '\n')
            continue;
        if (c != '\r') {
            m_line.append(c);
            continue;
        }
        const QByteArray line = std::exchange(m_line, {}).trimmed();
        if (m_echo)
            send(line + '\r');
        if (line.isEmpty())
            continue;
        m_commands.append(line);
        emit commandReceived(line);
        onCommand(line);
    }
}
