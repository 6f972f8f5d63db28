/*
 * Runs AT commands over one serial line, one at a time. start() queues a command with its
 * callback, and sendNext() writes the next allowed command and arms its timer. Incoming bytes pass
 * through the splitter into onLine(), which drops the echo, sends unsolicited lines to the signal
 * and collects the rest until a final line calls finish(). finish() hands the reply over and sends
 * the next queued command. A mutex-guarded hold lets one caller keep the channel; other hold ids
 * are refused when queued and again when their turn comes.
 */
#include "AtChannel.h"

#include "common/Clock.h"
#include "devices/SerialLine.h"

#include <QThread>
#include <future>

AtChannel::AtChannel(SerialLine *line, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_clock(clock)
{
    connect(m_line, &SerialLine::dataReceived, this, &AtChannel::onData);
    connect(m_line, &SerialLine::closed, this, &AtChannel::onClosed);
}

void AtChannel::setClock(Clock *clock)
{
    m_clock = clock;
}

void AtChannel::start(const AtCommand &command, Callback done, quint64 holdId)
{
    if (!mayUse(holdId)) {
        done(AtReply::failed(AtReply::Status::Refused, busyMessage()));
        return;
    }
    m_queue.append({command, std::move(done), holdId});
    if (!m_current)
        sendNext();
}

void AtChannel::sendNext()
{
    // The loop goes on past refused or unsendable commands, so one bad entry never stalls the ones
    // behind it.
    while (!m_current && !m_queue.isEmpty()) {
        Pending next = m_queue.takeFirst();
        // The hold is checked again here because another caller may have taken it while this
        // command waited in the queue.
        if (!mayUse(next.holdId)) {
            next.done(AtReply::failed(AtReply::Status::Refused, busyMessage()));
            continue;
        }
        if (!m_line->isOpen()) {
            next.done(AtReply::failed(AtReply::Status::NotOpen, QStringLiteral("端口没有打开。")));
            continue;
        }
        m_current = std::move(next);
        m_reply = AtReply();
        m_echoSeen = false;
        m_promptAnswered = false;
        m_splitter.clearPending(); // the tail of an earlier, timed-out reply
        // Each command gets a new sequence, and finish() bumps it too, so a timer armed for an
        // earlier command finds a different number and does nothing.
        const quint64 sequence = ++m_sequence;
        m_line->write(m_current->command.text + '\r');
        Clock::orCurrent(m_clock).callAfter(m_current->command.timeoutMs, this, [this, sequence] {
            if (m_current && m_sequence == sequence)
                finish(AtReply::failed(AtReply::Status::Timeout, QStringLiteral("超时")));
        });
    }
}

AtReply AtChannel::execute(const AtCommand &command, const PhoneHold *hold)
{
    // Waiting here would block the event loop that must run start(), so the wait could only end by
    // timing out.
    if (QThread::currentThread() == thread())
        return AtReply::failed(AtReply::Status::Refused, QStringLiteral("设备线程不能等待自己的命令。"));
    const quint64 holdId = hold ? hold->id() : 0;
    auto promise = std::make_shared<std::promise<AtReply>>();
    std::future<AtReply> future = promise->get_future();
    const bool posted = QMetaObject::invokeMethod(
        this,
        [this, command, holdId, promise] {
            start(
                command, [promise](const AtReply &reply) { promise->set_value(reply); }, holdId);
        },
        Qt::QueuedConnection);
    // The channel's own timer always ends the command; the extra margin only guards against a stopped thread.
    const auto limit = std::chrono::milliseconds(qMax(command.timeoutMs, 0) * 4LL + 10000);
    // On timeout the lambda still shares the promise, so a late reply sets a value nobody reads
    // instead of touching freed memory.
    if (!posted || future.wait_for(limit) != std::future_status::ready)
        return AtReply::failed(AtReply::Status::Timeout, QStringLiteral("设备线程没有响应。"));
    return future.get();
}

PhoneHold AtChannel::tryHold(const QString &purpose)
{
    QMutexLocker lock(&m_holdMutex);
    // Hold ids start at 1, so 0 always means free; a default PhoneHold is returned while another
    // holder has the channel.
    if (m_holdId != 0)
        return {};
    m_holdId = ++m_nextHoldId;
    m_holdPurpose = purpose;
    return PhoneHold(this, m_holdId);
}

bool AtChannel::isHeld() const
{
    QMutexLocker lock(&m_holdMutex);
    return m_holdId != 0;
}

bool AtChannel::mayUse(quint64 holdId) const
{
    QMutexLocker lock(&m_holdMutex);
    // A caller with id 0 passes only while nobody holds the channel.
    return m_holdId == 0 || m_holdId == holdId;
}

QString AtChannel::busyMessage() const
{
    QMutexLocker lock(&m_holdMutex);
    return QStringLiteral("手机正在%1，暂时不能进行其他手机操作，请稍后再试。").arg(m_holdPurpose);
}

void AtChannel::releaseHold(quint64 id)
{
    QMutexLocker lock(&m_holdMutex);
    // Only the matching id clears, so a stale PhoneHold cannot end a newer hold.
    if (m_holdId == id) {
        m_holdId = 0;
        m_holdPurpose.clear();
    }
}

void AtChannel::onData(const QByteArray &data)
{
    const QList<QByteArray> lines = m_splitter.feed(data);
    for (const QByteArray &line : lines)
        onLine(line);
    // The SMS prompt has no line end: it is the whole unfinished line while a command waits for it.
    if (m_current && !m_current->command.afterPrompt.isEmpty() && !m_promptAnswered &&
        m_splitter.pending().trimmed() == ">") {
        // Clearing stops the '>' from being glued onto the next reply line.
        m_splitter.clearPending();
        m_promptAnswered = true;
        m_line->write(m_current->command.afterPrompt + '\x1a');
    }
}

bool AtChannel::isEcho(const QByteArray &line) const
{
    QByteArray l = line.trimmed();
    // Only the first matching line counts as the command echo; once m_echoSeen is set, an
    // identical line is kept as reply data.
    if (!m_echoSeen && l.compare(m_current->command.text.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray &data = m_current->command.afterPrompt;
    if (m_promptAnswered && !data.isEmpty()) {
        // The SMS body may come back as "> hello\x1a"; stripping gives "hello", which matches
        // afterPrompt "hello".
        if (l.startsWith('>'))
            l = l.mid(1).trimmed();
        while (l.endsWith('\x1a'))
            l.chop(1);
        return l == data.trimmed();
    }
    return false;
}

void AtChannel::onLine(const QByteArray &line)
{
    if (m_current && isEcho(line)) {
        m_echoSeen = true;
        return;
    }
    // For AT+CLIP? a "+CLIP: 1,1" line is its reply, not a caller-number notice.
    const bool ownReply = m_current && AtLines::belongsToReply(m_current->command.text, line);
    const AtLines::Unsolicited kind = ownReply ? AtLines::Unsolicited::None : AtLines::unsolicitedKind(line);
    if (kind != AtLines::Unsolicited::None) {
        emit unsolicited(int(kind), QString::fromLatin1(line.trimmed()));
        return;
    }
    if (!m_current)
        return; // stray or late: no command to give it to
    const AtLines::Final final = AtLines::finalCode(line);
    if (final == AtLines::Final::None) {
        // Reply lines are kept untrimmed; only the final line is trimmed.
        m_reply.lines.append(QString::fromLatin1(line));
        return;
    }
    AtReply reply = m_reply;
    reply.final = final;
    reply.finalLine = QString::fromLatin1(line.trimmed());
    // Every final code other than OK, including BUSY or NO CARRIER, becomes Status::Error.
    reply.status = final == AtLines::Final::Ok ? AtReply::Status::Ok : AtReply::Status::Error;
    finish(reply);
}

void AtChannel::onClosed()
{
    // This drops half a line received before the close so it cannot join later data.
    m_splitter.clearPending();
    if (m_current)
        finish(AtReply::failed(AtReply::Status::NotOpen, QStringLiteral("端口已关闭。")));
}

void AtChannel::finish(AtReply reply)
{
    // This guard absorbs a second end for the same command, such as a close after a timeout.
    if (!m_current)
        return;
    if (reply.status == AtReply::Status::Timeout)
        reply.lines = m_reply.lines; // what did come, for the log
    Pending done = std::move(*m_current);
    // m_current is cleared before done() runs, so the callback may call start() and have its
    // command sent at once.
    m_current.reset();
    ++m_sequence;
    done.done(reply);
    sendNext();
}
