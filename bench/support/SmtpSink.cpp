/*
 * Runs a one-connection-at-a-time SMTP responder on its own thread. The constructor starts the
 * thread and blocks on the semaphore until serve() has bound a port, so port() holds the real port
 * once construction returns; the destructor sets the stop flag and joins. serve() appends incoming
 * bytes to a buffer, cuts them into CRLF lines, tracks the dialogue stage and gathers all replies
 * for one read into a single write, so pipelined commands are answered together. The counters are
 * atomics, written only by the server thread.
 */
#include "SmtpSink.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Command is the normal state. AuthUser and AuthPassword wait for the LOGIN lines, AuthPlain waits
// for the PLAIN credentials, and Data lasts until the end-of-data line.
enum class Stage { Command, AuthUser, AuthPassword, AuthPlain, Data };

} // namespace

SmtpSink::SmtpSink()
{
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->start();
    m_ready.acquire();
}

SmtpSink::~SmtpSink()
{
    // serve() checks the flag after each wait of at most 100 ms, so wait() returns soon after,
    // plus up to the closing time-outs.
    m_stop = true;
    m_thread->wait();
}

void SmtpSink::serve()
{
    // Server and sockets belong to this thread; blocking waits with short time-outs let the stop flag in.
    QTcpServer server;
    // Port 0 lets the system choose a free port.
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_ready.release();
    while (!m_stop) {
        if (!server.waitForNewConnection(100))
            continue;
        // Each connection is served to its end before the next one is accepted.
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        ++m_connections;
        s->write("220 sink.local ESMTP ready\r\n");
        QByteArray buffer;
        Stage stage = Stage::Command;
        bool open = true;
        while (open && !m_stop && s->state() == QAbstractSocket::ConnectedState) {
            // A time-out with nothing buffered just rechecks the stop flag and the socket state.
            if (!s->waitForReadyRead(100) && s->bytesAvailable() == 0)
                continue;
            buffer += s->readAll();
            QByteArray replies;
            while (open) {
                if (stage == Stage::Data) {
                    // The end of the data is a lone "." line; "\r\n" was put in front of the data so that an
                    // empty body matches too. Only the last four bytes are kept between reads.
                    const qsizetype end = buffer.indexOf("\r\n.\r\n");
                    // The five-byte terminator can straddle two reads, and the four kept bytes
                    // hold any partial match, such as "\r\n.\r". The bytes dropped before them
                    // count as data.
                    if (end < 0) {
                        m_bytes += qMax<qsizetype>(0, buffer.size() - 4);
                        buffer = buffer.right(4);
                        break;
                    }
                    // For the body "abc", the buffer is "\r\nabc\r\n.\r\n". end is then 5, the
                    // same as the length of "abc\r\n".
                    m_bytes += end;
                    // Only the terminator and what precedes it are removed, so commands pipelined
                    // after the data stay in the buffer for the next pass.
                    buffer.remove(0, end + 5);
                    ++m_messages;
                    replies += "250 2.0.0 queued\r\n";
                    stage = Stage::Command;
                    continue;
                }
                const qsizetype nl = buffer.indexOf("\r\n");
                if (nl < 0)
                    break;
                const QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 2);
                // The verb is the first space-separated word, uppercased, so commands match in any
                // case.
                const QByteArray verb = line.split(' ').value(0).toUpper();
                switch (stage) {
                // In the auth stages the whole line is taken as a credential and never checked.
                case Stage::AuthUser:
                    replies += "334 UGFzc3dvcmQ6\r\n";
                    stage = Stage::AuthPassword;
                    continue;
                case Stage::AuthPassword:
                case Stage::AuthPlain:
                    replies += "235 2.7.0 Authentication successful\r\n";
                    stage = Stage::Command;
                    continue;
                default:
                    break;
                }
                if (verb == "EHLO") {
                    replies += "250-sink.local\r\n250-PIPELINING\r\n250-8BITMIME\r\n250-AUTH LOGIN PLAIN\r\n"
                               "250 SIZE 104857600\r\n";
                } else if (verb == "HELO") {
                    replies += "250 sink.local\r\n";
                } else if (verb == "AUTH") {
                    const QList<QByteArray> words = line.split(' ');
                    const QByteArray mech = words.value(1).toUpper();
                    if (mech == "LOGIN") {
                        // AUTH LOGIN with the user name on the same line skips the user prompt and
                        // goes straight to the password.
                        replies += words.size() > 2 ? "334 UGFzc3dvcmQ6\r\n" : "334 VXNlcm5hbWU6\r\n";
                        stage = words.size() > 2 ? Stage::AuthPassword : Stage::AuthUser;
                    } else if (mech == "PLAIN") {
                        // PLAIN with credentials on the command line is accepted at once;
                        // otherwise an empty challenge asks for them on the next line.
                        if (words.size() > 2) {
                            replies += "235 2.7.0 Authentication successful\r\n";
                        } else {
                            replies += "334 \r\n";
                            stage = Stage::AuthPlain;
                        }
                    } else {
                        replies += "504 5.5.4 Unrecognized authentication type\r\n";
                    }
                } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
                    replies += "250 2.0.0 OK\r\n";
                } else if (verb == "DATA") {
                    replies += "354 End data with <CR><LF>.<CR><LF>\r\n";
                    buffer.prepend("\r\n");
                    stage = Stage::Data;
                } else if (verb == "QUIT") {
                    replies += "221 2.0.0 Bye\r\n";
                    // Clearing open ends both loops, and the replies gathered so far are still
                    // written.
                    open = false;
                } else {
                    replies += "500 5.5.2 Syntax error\r\n";
                }
            }
            if (!replies.isEmpty()) {
                s->write(replies);
                s->flush();
            }
        }
        // After QUIT or a stop, a connected socket gets up to one second to flush and one to
        // disconnect.
        if (s->state() == QAbstractSocket::ConnectedState) {
            s->waitForBytesWritten(1000);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(1000);
        }
    }
}
