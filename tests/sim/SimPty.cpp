/*
 * Runs a simulated device on a pseudo-terminal: the constructor opens the pair, readMaster drains
 * whatever the program writes into the recording and into the subclass's onBytes, and send passes
 * answers out either whole or as queued pieces that the chunk timer releases one at a time. The
 * subclass only sees bytes and calls send.
 */
#include "SimPty.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimPty::SimPty(QObject *parent)
    : QObject(parent)
{
    char name[128] = {};
    // Raw mode turns off echo and line editing, so bytes pass through unchanged in both
    // directions.
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        // Both descriptors at -1 make isValid false, and the destructor then closes nothing.
        m_master = m_slave = -1;
        return;
    }
    m_path = QString::fromLocal8Bit(name);
    // The slave end stays open here too, so the master never sees a hang-up while the program closes and
    // reopens its port.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimPty::readMaster);
    m_chunkTimer = new QTimer(this);
    m_chunkTimer->setInterval(3);
    connect(m_chunkTimer, &QTimer::timeout, this, &SimPty::writeNextChunk);
}

SimPty::~SimPty()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void SimPty::readMaster()
{
    char buf[4096];
    for (;;) {
        // Reads until read returns 0 or -1 (EAGAIN once drained), so one notification takes
        // everything queued.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        const QByteArray data(buf, int(n));
        m_received += data;
        emit dataReceived(data);
        onBytes(data);
    }
}

void SimPty::send(const QByteArray &data)
{
    if (m_silent || m_master < 0)
        return;
    // Noise goes before every send, so each answer starts with it.
    const QByteArray all = m_noise + data;
    // Whole writes are used only if no pieces are still queued; otherwise this output joins the
    // queue so that its order is kept.
    if (m_chunkSize <= 0 && m_chunks.isEmpty()) {
        writeRaw(all);
        return;
    }
    const int size = m_chunkSize > 0 ? m_chunkSize : int(all.size());
    for (qsizetype i = 0; i < all.size(); i += size)
        m_chunks.append(all.mid(i, size));
    if (!m_chunkTimer->isActive())
        m_chunkTimer->start();
}

void SimPty::writeNextChunk()
{
    if (m_chunks.isEmpty()) {
        // The timer runs only while pieces wait; send starts it again.
        m_chunkTimer->stop();
        return;
    }
    writeRaw(m_chunks.takeFirst());
}

void SimPty::writeRaw(const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        // A write cut short by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the terminal's buffer is full: the device "loses" the rest, as a real one would
        done += n;
    }
}
