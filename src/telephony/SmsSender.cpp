/*
 * Runs the send loop. run() takes the phone hold, optionally relinks, picks PDU or text mode, and
 * hands over to loop(). loop() waits the interval, claims the next sendable queue row, sends its
 * parts and settles the attempt in SmsQueue. sendMessage() picks sendPdu() or sendText(); both end
 * in exchange(), which turns the phone's reply into a PartResult. m_hold points at run()'s local
 * hold and is cleared on every exit from run(). Database errors stop the run and leave the row
 * queued.
 */
#include "telephony/SmsSender.h"

#include "common/Clock.h"
#include "data/DbError.h"
#include "devices/SerialLine.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/Gsm7Alphabet.h"
#include "telephony/PhoneHold.h"
#include "telephony/PhoneLink.h"
#include "telephony/SmsPdu.h"
#include "telephony/Ucs2Text.h"

#include <QRandomGenerator>

namespace {

// The phone has 10 s to show its prompt and 25 s more to accept the message.
constexpr int kSendTimeoutMs = 35000;
// Timeout for the mode and character-set commands sent through okCommand().
constexpr int kCommandTimeoutMs = 6000;
// Pause between the parts of one long message.
constexpr int kPartGapMs = 1000;

// Returns how many UTF-16 units from 'from' go into the next part: at most size, and fewer at the
// end of the text. With size 67 and a high surrogate at from+66 it returns 66, so the pair moves
// whole into the next part.
qsizetype wideCut(const QString &text, qsizetype from, qsizetype size)
{
    qsizetype n = qMin(size, text.size() - from);
    // A part never ends between the two halves of a surrogate pair.
    if (n > 1 && from + n < text.size() && text[from + n - 1].isHighSurrogate())
        --n;
    return n;
}

} // namespace

// A text that fits one message is one part. Otherwise wide texts go in 67-unit pieces and 7-bit
// texts in 153-septet pieces: 140 wide characters give 67, 67 and 6; 200 plain characters give 153
// and 47. An empty text gives no parts.
SmsSender::Split SmsSender::split(const QString &text)
{
    Split s;
    s.wide = SmsPdu::codingFor(text) == QLatin1String("08");
    if (text.isEmpty())
        return s;
    if (s.wide) {
        if (text.size() <= 70) {
            s.parts << text;
            return s;
        }
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype n = wideCut(text, from, 67);
            s.parts << text.mid(from, n);
            from += n;
        }
        return s;
    }
    if (Gsm7Alphabet::septetCount(text) <= SmsPdu::MaxSeptets) {
        s.parts << text;
        return s;
    }
    // Parts of at most 153 septets; an extension character takes two and is never cut in half.
    QString part;
    qsizetype septets = 0;
    for (const QChar c : text) {
        // A character that septetCount() counts as zero still takes one septet of room.
        const qsizetype w = qMax<qsizetype>(1, Gsm7Alphabet::septetCount(QStringView(&c, 1)));
        if (septets + w > 153) {
            s.parts << part;
            part.clear();
            septets = 0;
        }
        part += c;
        septets += w;
    }
    if (!part.isEmpty())
        s.parts << part;
    return s;
}

SmsSender::SmsSender(DeviceHub &hub, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_clock(clock)
{
}

// Emits ended() with the returned value on every path. The hold is tried without waiting, so a
// phone in use elsewhere ends the run at once as Failed.
SmsSender::End SmsSender::run(const Settings &settings)
{
    PhoneHold hold = m_hub.phone()->tryHold(QStringLiteral("发送短信"));
    if (!hold.isHeld()) {
        emit memo(m_hub.phone()->busyMessage());
        emit ended(int(End::Failed));
        return End::Failed;
    }
    // m_hold points at this local, so every return below clears it first.
    m_hold = &hold;
    End end = End::Failed;
    // Reset to success each run, so linkFailed() reflects only this run.
    m_link = {true, {}, DeviceHub::LinkResult::Problem::None, {}};
    if (settings.linkFirst) {
        m_link = m_hub.linkCom(&hold);
        const DeviceHub::LinkResult &link = m_link;
        if (!link.ok) {
            emit memo(link.warning);
            m_hold = nullptr;
            emit ended(int(end));
            return end;
        }
        // Waits one second after the relink before the first command.
        Clock::orCurrent(m_clock).sleep(10 * 100);
    } else {
        // The phone may still wait at the prompt of a program that stopped in the middle of a message (linkCom
        // above does the same).
        PhoneLink(m_hub, &hold).resync();
    }
    const CommState state = m_hub.state();
    m_centre = state.smsCenter;
    // Cleared so that the first text-mode send always sets both the character set and the data
    // coding.
    m_textCharset.clear();
    // A phone that refuses PDU mode gets its messages in text mode.
    m_textMode = !okCommand("AT+CMGF=0");
    m_hub.updateState([this](CommState &s) { s.textMode = m_textMode; });
    if (m_textMode)
        okCommand("AT+CMGF=1");

    // DbErrors from the queue reads end the run here; a failing settle() is handled inside loop(),
    // where the claim is kept or released.
    try {
        end = loop(settings);
    } catch (const DbError &e) {
        emit memo(QStringLiteral("读写待发短信出错，发送已停止：") + e.message());
        end = End::Failed;
    }
    // Reception and the phonebook expect the character set the start-up chose.
    if (m_textMode && !m_textCharset.isEmpty() && m_textCharset != "UCS2" && state.ucs2Charset)
        okCommand("AT+CSCS=\"UCS2\"");
    // Marked idle before ended(), so a listener already sees the sender as free.
    m_idle = true;
    m_hold = nullptr;
    emit ended(int(end));
    return end;
}

// With totalCount 199, the 199th turn returns Paused before its wait, so at most 198 messages go
// out. Turns whose row vanished or was claimed elsewhere still count toward it.
SmsSender::End SmsSender::loop(const Settings &settings)
{
    int attempts = 0;
    int sent = 0;
    for (;;) {
        if (SmsQueue::takeAddFlag())
            SmsQueue::removeExactDuplicates();
        if (m_stop) {
            m_idle = true;
            return End::Stopped;
        }
        m_idle = false;
        if (SmsQueue::sendableCount(settings.carrier) == 0) {
            emit memo(QStringLiteral("发送完毕。"));
            return End::Done;
        }
        if (settings.totalCount > 0 && ++attempts >= settings.totalCount)
            return End::Paused;
        if (!waitInterval(settings.intervalSeconds)) {
            m_idle = true;
            return End::Stopped;
        }
        // The row may have gone since the count; continuing waits the interval again.
        const std::optional<SmsQueue::QueuedSms> next = SmsQueue::nextSendable(settings.carrier);
        if (!next)
            continue;
        // Another copy of the program may have taken it meanwhile.
        if (!SmsQueue::claim(next->id))
            continue;
        const SmsQueue::QueuedSms &sms = *next;
        emit memo(QStringLiteral("正在发送:%1...").arg(sms.mobileNo));
        const qint64 started = Clock::orCurrent(m_clock).steadyMs();
        bool ok = true;
        int accepted = 0;
        PartResult failure = PartResult::Accepted;
        const Split split = SmsSender::split(sms.smsInfo);
        if (split.parts.isEmpty()) {
            ok = false;
            emit memo(QStringLiteral("短信内容为空，没有发送。"));
        } else if (split.parts.size() == 1) {
            QString why;
            const PartResult r = sendMessage(sms.mobileNo, split.parts[0], 1, 1, 0, &why);
            ok = r == PartResult::Accepted;
            accepted += ok;
            if (!ok)
                failure = r;
            emit memo(ok ? QStringLiteral("完成.") : QStringLiteral("错误.") + why);
        } else {
            const int count = int(split.parts.size());
            emit memo(split.wide ? QStringLiteral("短信内容超过70汉字，需要分%1部分发送。").arg(count)
                                 : QStringLiteral("短信内容超过160英文，需要分%1部分发送。").arg(count));
            // One reference, 104 to 142, shared by every part of this message.
            const int reference = 104 + int(QRandomGenerator::global()->bounded(39));
            for (int k = 1; k <= count; ++k) {
                if (k > 1)
                    Clock::orCurrent(m_clock).sleep(kPartGapMs);
                QString why;
                PartResult r = PartResult::LineLost;
                // A phone that is gone cannot take the remaining parts.
                if (failure != PartResult::LineLost)
                    r = sendMessage(sms.mobileNo, split.parts[k - 1], k, count, reference, &why);
                else
                    why = QStringLiteral("手机端口已关闭。");
                if (r == PartResult::Accepted) {
                    ++accepted;
                    emit memo(QStringLiteral("第%1部分发送完成.").arg(k));
                } else {
                    ok = false;
                    if (failure != PartResult::LineLost)
                        failure = r;
                    emit memo(QStringLiteral("第%1部分发送失败.").arg(k) + why);
                }
            }
        }
        // Rounded to the nearest second: 1499 ms gives 1, and 1500 ms gives 2.
        const int seconds = int((Clock::orCurrent(m_clock).steadyMs() - started + 500) / 1000);
        if (!ok && settings.beepOnError)
            emit errorBeep();

        if (failure == PartResult::LineLost) {
            // Nothing settled: the row stays queued. When no part went out it may simply be sent again;
            // otherwise the operator decides.
            if (accepted == 0) {
                // The claim is dropped only when no part went out; with accepted > 0 it stays, so
                // unknownState() lists the row.
                SmsQueue::release(sms.id);
                emit memo(QStringLiteral("手机端口已断开，发送已停止，该短信仍在待发列表中。"));
            } else {
                emit memo(QStringLiteral("手机端口已断开，发送已停止，该短信已发出一部分，发送状态未知。"));
            }
            return End::Failed;
        }
        // Failed messages are settled too, so a refused one is logged and leaves the queue.
        bool settled = false;
        try {
            settled = SmsQueue::settle(sms, {ok, seconds}, Clock::orCurrent(m_clock).today());
        } catch (const DbError &e) {
            // The row stays queued; one that went out keeps its claim so it is not sent twice.
            if (!ok) {
                try {
                    SmsQueue::release(sms.id);
                } catch (const DbError &) {
                }
            }
            emit memo(QStringLiteral("写发送记录出错，发送已停止，该短信仍在待发列表中：") + e.message());
            return End::Failed;
        }
        if (settled) {
            emit messageSettled(sms.id, ok);
            emit progress(++sent);
            emit SmsQueue::Notifier::instance().sentCountChanged();
        } else {
            // The operator settled it while the phone was busy with it; that word stands and is logged once.
            emit memo(QStringLiteral("该短信已由操作员处理，不再重复记录。"));
        }
        m_idle = true;
        // The run stops only after the timed-out message is settled, so it is logged once as
        // failed.
        if (failure == PartResult::TimedOut) {
            emit memo(QStringLiteral("手机没有响应，发送已停止。"));
            return End::Failed;
        }
    }
}

// Sleeps one second at a time, so a stop request ends the wait within a second. A dot is printed
// every third second: one dot for 5 s. With 0 seconds it only reports whether a stop was asked.
bool SmsSender::waitInterval(int seconds)
{
    for (int i = 1; i <= seconds; ++i) {
        if (m_stop)
            return false;
        Clock::orCurrent(m_clock).sleep(1000);
        if (i % 3 == 0)
            emit memo(QStringLiteral("."), false);
    }
    return !m_stop;
}

SmsSender::PartResult SmsSender::sendMessage(const QString &number, const QString &text, int part, int count,
                                             int reference, QString *why)
{
    // A number that is too short or fails the queue's own check is refused before the phone is
    // asked.
    if (number.size() <= 2 || !SmsQueue::numberProblem(number).isEmpty()) {
        if (why)
            *why = QStringLiteral("手机号码不正确。");
        return PartResult::Refused;
    }
    if (m_textMode)
        return sendText(number, text, why);
    return sendPdu(number, text, part, count, reference, why);
}

SmsSender::PartResult SmsSender::sendPdu(const QString &number, const QString &text, int part, int count, int reference,
                                         QString *why)
{
    SmsMessage m;
    m.centre = m_centre;
    m.number = number;
    m.text = text;
    // Only a multi-part message gets the reference; a single part gets 0.
    const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m, count > 1 ? reference : 0, part, count);
    if (!s.ok) {
        if (why)
            *why = s.error;
        return PartResult::Refused;
    }
    // The command carries the TPDU length; the PDU text goes as the payload after the prompt.
    return exchange("AT+CMGS=" + QByteArray::number(s.tpduLength), s.pdu.toLatin1(), why);
}

SmsSender::PartResult SmsSender::sendText(const QString &number, const QString &text, QString *why)
{
    // The character set covers the number too; the data coding (AT+CSMP) tells the network what the text is.
    const bool wide = SmsPdu::codingFor(text) == QLatin1String("08");
    const QByteArray charset = wide ? "UCS2" : "IRA";
    // Switches only when the needed set differs from the last one. A failure leaves m_textCharset
    // unchanged, so the next message tries again.
    if (m_textCharset != charset) {
        if (!okCommand("AT+CSCS=\"" + charset + "\"") ||
            !okCommand(wide ? "AT+CSMP=17,167,0,8" : "AT+CSMP=17,167,0,0")) {
            if (why)
                *why = QStringLiteral("手机不接受短信编码设置。");
            return PartResult::Refused;
        }
        m_textCharset = charset;
    }
    // 145 marks an international number and 129 any other.
    const QByteArray type = number.contains(QLatin1Char('+')) ? "145" : "129";
    const QByteArray address = wide ? Ucs2Text::ucs2Hex(number).toLatin1() : number.toLatin1();
    // A 7-bit text is plain ASCII here (codingFor() says so), which the IRA character set carries as it is.
    const QByteArray payload = wide ? Ucs2Text::ucs2Hex(text).toLatin1() : text.toLatin1();
    return exchange("AT+CMGS=\"" + address + "\"," + type, payload, why);
}

SmsSender::PartResult SmsSender::exchange(const QByteArray &command, const QByteArray &payload, QString *why)
{
    // The 35 s timeout applies, and the command runs under the run's hold.
    const AtReply reply = m_hub.phone()->execute(AtCommand(command, kSendTimeoutMs, payload), m_hold);
    switch (reply.status) {
    case AtReply::Status::Ok:
        if (!reply.lineStartingWith(QStringLiteral("+CMGS:")).isEmpty())
            return PartResult::Accepted;
        if (why)
            *why = QStringLiteral("手机没有给出短信编号。");
        return PartResult::Refused;
    case AtReply::Status::Error:
        if (why)
            *why = QStringLiteral("手机拒绝发送：") + reply.finalLine;
        return PartResult::Refused;
    case AtReply::Status::Timeout:
        // The phone may still wait for the message after its prompt: ESC cancels it.
        cancelPrompt();
        if (why)
            *why = QStringLiteral("手机没有响应（超时），已取消。");
        return PartResult::TimedOut;
    case AtReply::Status::NotOpen:
        if (why)
            *why = QStringLiteral("手机端口已关闭。");
        return PartResult::LineLost;
    case AtReply::Status::Refused:
        break;
    }
    if (why)
        *why = reply.message;
    return PartResult::Refused;
}

bool SmsSender::okCommand(const QByteArray &command)
{
    // True only for an OK reply within 6 s.
    return m_hub.phone()->execute(AtCommand(command, kCommandTimeoutMs), m_hold).ok();
}

// Writes ESC on the serial line's thread and blocks until it is done. With
// BlockingQueuedConnection this must not be called from that thread.
void SmsSender::cancelPrompt()
{
    SerialLine *line = m_hub.line(DeviceHub::Line::Phone);
    QMetaObject::invokeMethod(
        line, [line] { line->write(QByteArray(1, '\x1b')); }, Qt::BlockingQueuedConnection);
}
