/*
 * Builds message identifiers from a clock, a per-run counter, the IPv4 address and the host name,
 * all taken from a MailEnvironment. Tests can replace the clock and the random source. A mutex
 * guards the counter so that several threads can draw identifiers from the shared instance.
 */
#include "mail/MessageId.h"

#include "common/Clock.h"

#include <QHostAddress>

MessageId::MessageId(MailEnvironment env)
    : m_env(std::move(env))
{
}

MessageId &MessageId::shared()
{
    // Built on first use; function-local static initialisation is thread-safe, so every thread
    // gets this one generator.
    static MessageId ids(MailEnvironment::system());
    return ids;
}

int MessageId::counter() const
{
    QMutexLocker lock(&m_mutex);
    return m_counter;
}

QString MessageId::hostPart(const QString &hostName)
{
    // Only ASCII letters, digits and underscore are kept: "my-pc.local" becomes "mypclocal", and a
    // name with none of them becomes "LocalHost".
    QString host;
    for (QChar c : hostName) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            host += c;
    }
    return host.isEmpty() ? QStringLiteral("LocalHost") : host;
}

QString MessageId::addressPart(const QString &ipv4)
{
    QHostAddress address;
    quint32 a = 0x7f000001; // no usable address: loopback still gives eight digits
    if (address.setAddress(ipv4) && address.protocol() == QAbstractSocket::IPv4Protocol)
        a = address.toIPv4Address();
    // d, c, b, a of a.b.c.d: the address bytes in memory order of a little-endian machine word
    const quint32 reversed = ((a & 0xff) << 24) | ((a & 0xff00) << 8) | ((a >> 8) & 0xff00) | (a >> 24);
    return QStringLiteral("%1").arg(reversed, 8, 16, QLatin1Char('0'));
}

quint64 MessageId::fileTime(const QDateTime &time)
{
    // The span from 1601 to 1970 in 100 ns ticks; at the Unix epoch the result is exactly this
    // constant.
    constexpr qint64 TicksTo1970 = 116444736000000000LL;
    return quint64(time.toMSecsSinceEpoch() * 10000 + TicksTo1970);
}

QString MessageId::next()
{
    const QDateTime now = m_env.clock ? m_env.clock() : Clock::current().now();
    int xx = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Once the counter has passed 118, the next identifier starts the cycle again.
        if (m_counter > 118)
            m_counter = 0;
        // Trace without a random source: the first call gives xx 6 and counter 7, the next gives 7
        // and counter 8. A random step of r moves xx to counter+r.
        xx = m_counter == 0 ? 6 : m_counter + int(m_env.random ? m_env.random(9) : 0);
        m_counter = xx + 1;
    }
    const quint64 ticks = fileTime(now);
    const QString local = QStringLiteral("00%1%2$%3$%4")
                              .arg(xx, 2, 16, QLatin1Char('0'))
                              .arg(quint32(ticks >> 32), 8, 16, QLatin1Char('0'))
                              .arg(quint32(ticks & 0xffffffffu), 8, 16, QLatin1Char('0'))
                              .arg(addressPart(m_env.ipv4));
    // Lowercased so the hex digits and the "$" separators match the form described in the header.
    return local.toLower() + QLatin1Char('@') + hostPart(m_env.hostName);
}

QString MakeMessageId()
{
    return MessageId::shared().next();
}
