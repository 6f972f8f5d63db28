/*
 * Splits incoming bytes at LF, dropping a CR before it, checks each line's code and separator, and
 * gathers continuation lines into one reply that is queued when its last line arrives. Once an
 * error is set, feed ignores all input until clear().
 */
#include "mail/SmtpReplyParser.h"

void SmtpReplyParser::feed(const QByteArray &bytes)
{
    if (hasError())
        return;
    m_buffer += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', start);
        if (nl < 0)
            break;
        QByteArray line = m_buffer.mid(start, nl - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = nl + 1;
        parseLine(line);
        if (hasError())
            return;
    }
    // The unfinished line stays buffered for the next feed; if it already exceeds MaxLine without
    // an LF, the error is raised now instead of buffering it without bound.
    m_buffer.remove(0, start);
    if (m_buffer.size() > MaxLine)
        m_error = QStringLiteral("服务器应答行过长");
}

void SmtpReplyParser::parseLine(const QByteArray &line)
{
    if (line.size() > MaxLine) {
        m_error = QStringLiteral("服务器应答行过长");
        return;
    }
    const bool digits = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
                        std::isdigit(uchar(line[2]));
    // A bare "250" counts as a final line with empty text.
    const char sep = line.size() > 3 ? line[3] : ' ';
    if (!digits || (sep != ' ' && sep != '-')) {
        m_error = QStringLiteral("服务器应答格式错误：") + QString::fromUtf8(line.left(80));
        return;
    }
    const int code = line.left(3).toInt();
    // Continuation lines must keep the first line's code, e.g. "250-a" followed by "251 b" is an
    // error.
    if (!m_partial.lines.isEmpty() && code != m_partial.code) {
        m_error = QStringLiteral("服务器应答格式错误：") + QString::fromUtf8(line.left(80));
        return;
    }
    m_partial.code = code;
    m_partial.lines << line.mid(4);
    if (sep == ' ') {
        m_ready << m_partial;
        m_partial = SmtpReply();
    }
}

SmtpReply SmtpReplyParser::takeReply()
{
    return m_ready.isEmpty() ? SmtpReply() : m_ready.takeFirst();
}

void SmtpReplyParser::clear()
{
    m_buffer.clear();
    m_partial = SmtpReply();
    m_ready.clear();
    m_error.clear();
}
