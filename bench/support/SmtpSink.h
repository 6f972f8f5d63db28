#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

// A minimal SMTP server for the benchmarks that answers as fast as the socket allows, so that what is measured
// is the sender and not the server. It serves one connection at a time on 127.0.0.1 on a thread of its own,
// speaks EHLO, AUTH LOGIN and AUTH PLAIN (any user), MAIL, RCPT, RSET, NOOP, DATA and QUIT, and discards
// the data, keeping only its count.
class SmtpSink
{
public:
    SmtpSink();
    ~SmtpSink();
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    quint16 port() const { return m_port; }
    int messages() const { return m_messages; }
    int connections() const { return m_connections; }
    qint64 dataBytes() const { return m_bytes; }

private:
    void serve();

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    std::atomic_bool m_stop{false};
    std::atomic_int m_messages{0};
    std::atomic_int m_connections{0};
    std::atomic<qint64> m_bytes{0};
    quint16 m_port = 0;
};
