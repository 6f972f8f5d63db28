/*
 * Turns the phone channel's unsolicited lines into number reports, at most one per ring burst
 * except for repeated "+CLIP" lines. A burst is a run of rings or "+CLIP" lines closer together
 * than the m_burstEnd interval; when the timer fires, the counters and flags reset. A number comes
 * from a "+CLIP" line, a "NUM=" line, or, from the second ring on, an "AT+CLCC" query whose reply
 * returns queued from the device thread. An SMS send run that holds the phone is stopped so the
 * call gets the phone.
 */
#include "PhoneLineHandler.h"

#include "CallerNumber.h"

#include "telephony/AtChannel.h"
#include "telephony/TSMSTrd.h"

#include <QPointer>
#include <QRegularExpression>

// The sender counts as active while any TSMSTrd run exists or the channel is held. The burst gap
// defaults to 8 seconds.
PhoneLineHandler::PhoneLineHandler(AtChannel *channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_senderActive([channel] { return TSMSTrd::anyRunning() || (channel && channel->isHeld()); })
    , m_stopSender([] { TSMSTrd::stopRunning(); })
    , m_testMode([] { return false; })
{
    m_burstEnd.setSingleShot(true);
    m_burstEnd.setInterval(8000);
    connect(&m_burstEnd, &QTimer::timeout, this, [this] {
        m_rings = 0;
        m_queried = false;
        m_reported = false;
    });
}

void PhoneLineHandler::setSender(std::function<bool()> active, std::function<void()> stop)
{
    m_senderActive = std::move(active);
    m_stopSender = std::move(stop);
}

bool PhoneLineHandler::senderActive() const
{
    return m_senderActive && m_senderActive();
}

// "NUM=05126543210" reports 05126543210 as a landline call; a "NUM=" line without digits is
// ignored.
void PhoneLineHandler::onLine(int kind, const QString &line)
{
    switch (AtLines::Unsolicited(kind)) {
    case AtLines::Unsolicited::Ring:
    case AtLines::Unsolicited::CRing:
        onRing();
        break;
    case AtLines::Unsolicited::Clip:
        onClip(line);
        break;
    case AtLines::Unsolicited::Num: {
        static const QRegularExpression num(QStringLiteral("NUM=(\\d+)"));
        const QRegularExpressionMatch m = num.match(line);
        if (m.hasMatch())
            report(m.captured(1), CallerNumber::landlineCall());
        break;
    }
    default:
        break;
    }
}

// Each ring restarts the burst timer. The first ring only counts, and nothing happens once this
// burst's number has been reported. While a query is outstanding, the busy memo is shown only if
// this burst's query flag is still false. runQuery only starts the command, so the end memo
// follows at once, before the reply arrives.
void PhoneLineHandler::onRing()
{
    m_burstEnd.start();
    if (++m_rings < 2 || m_reported)
        return;
    if (senderActive()) {
        // The call goes first: the run ends after the message in hand and the phone is free for the next ring.
        if (m_stopSender)
            m_stopSender();
        emit memo(QStringLiteral("无法处理来电，忙着呢。"));
        return;
    }
    if (m_queryRunning) {
        if (!m_queried)
            emit memo(QStringLiteral("无法处理来电，忙着呢。"));
        return;
    }
    if (m_queried)
        return;
    m_queried = true;
    emit memo(QStringLiteral("处理来电开始"));
    runQuery();
    emit memo(QStringLiteral("处理来电结束"));
}

// The capture allows optional quotes and must be followed by a comma and the numeric type, as in
// +CLIP: "13912345678",129.
void PhoneLineHandler::onClip(const QString &line)
{
    m_burstEnd.start();
    if (senderActive() && m_stopSender)
        m_stopSender();
    // The number may carry "+" and, with the UCS2 character set, hex letters.
    static const QRegularExpression clip(QStringLiteral("\\+CLIP:\\s*\"?([0-9A-Fa-f+]*)\"?\\s*,\\s*\\d+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = clip.match(line);
    if (!m.hasMatch())
        return;
    const QString number = CallerNumber::decode(m.captured(1));
    if (number.isEmpty())
        return; // number withheld
    report(number, CallerNumber::mobileCall());
}

// The command is started on the channel's own thread and the reply is sent back queued. The
// QPointer drops a reply that arrives after this handler was deleted. m_queryRunning stays true
// until the reply arrives, within the 10-second timeout.
void PhoneLineHandler::runQuery()
{
    if (!m_channel)
        return;
    m_queryRunning = true;
    QPointer<PhoneLineHandler> self(this);
    AtChannel *channel = m_channel;
    QMetaObject::invokeMethod(
        channel,
        [channel, self] {
            channel->start(AtCommand("AT+CLCC", 10000), [self](const AtReply &reply) {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, reply] {
                        if (self)
                            self->onQueryReply(reply);
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

// Only the first "+CLCC:" line is read. With +CLCC: 1,1,4,0,0,"13912345678",129 the comma split
// gives seven fields, and field 5 without its quotes is 13912345678. A number of two characters or
// fewer counts as none. If a "+CLIP" already reported this burst, the reply is dropped. Without a
// number, "AT+CLIP=1" is sent unless the phone refused the query.
void PhoneLineHandler::onQueryReply(const AtReply &reply)
{
    m_queryRunning = false;
    QString number;
    if (reply.ok()) {
        for (const QString &line : reply.lines) {
            if (!line.contains(QLatin1String("+CLCC:")))
                continue;
            const QStringList fields = line.split(QLatin1Char(','));
            // Some phones add the caller's phonebook name after the type.
            if (fields.size() >= 7)
                number = CallerNumber::decode(QString(fields.at(5)).remove(QLatin1Char('"')).trimmed());
            break;
        }
    }
    if (number.size() > 2) {
        if (!m_reported)
            report(number, CallerNumber::mobileCall());
        return;
    }
    // No number: make sure the phone reports callers by itself from now on.
    if (reply.status != AtReply::Status::Refused)
        sendOnly("AT+CLIP=1");
}

// Fire and forget: a 3-second timeout, and the reply is ignored.
void PhoneLineHandler::sendOnly(const QByteArray &command)
{
    AtChannel *channel = m_channel;
    QMetaObject::invokeMethod(
        channel, [channel, command] { channel->start(AtCommand(command, 3000), [](const AtReply &) {}); },
        Qt::QueuedConnection);
}

// Marking the burst reported and restarting the timer keeps later rings of the same call from
// querying again. In test mode the number only goes to testLine.
void PhoneLineHandler::report(const QString &number, const QString &callKind)
{
    m_reported = true;
    m_burstEnd.start();
    if (m_testMode && m_testMode()) {
        emit testLine(QStringLiteral("侦测到号码:") + number);
        return;
    }
    emit numberDetected(number, callKind);
}
