/*
 * Downloads received SMS from the phone over its AT channel into the database, optionally deleting
 * each stored message from the phone. fetch takes a hold on the phone and links the port, then
 * runs download under that hold. start runs fetch on DeviceHub's background worker and passes
 * progress and the final result back to the caller, skipping progress once the context object is
 * gone. Download reads the message format with AT+CMGF?, selects each store in turn, lists it with
 * AT+CMGL, parses PDU or text mode, and stores each message in its own transaction. A lost link at
 * any command ends the whole download, and the error is kept in the result.
 */
#include "telephony/SmsInbox.h"

#include "common/AppHome.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Transaction.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhoneHold.h"
#include "telephony/SmsPdu.h"
#include "telephony/Ucs2Text.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

namespace {

constexpr int kCommandTimeoutMs = 6000;
// A long listing from a slow phone: at most 90 s; then, when some of it came, a few "AT" collect the rest.
constexpr int kListingTimeoutMs = 90000;
// Each trailing "AT" waits 2 s, and its reply lines are appended to the cut listing.
constexpr int kTailTimeoutMs = 2000;

enum class Format { Pdu, Text };

// One message of a listing, with its place in the store.
struct Listed {
    // Stays -1 unless a valid "+CMGL: n" index was read, and both parsers drop entries whose index
    // is -1.
    int index = -1;
    ReceivedSms::Incoming message;
};

struct Listing {
    QList<Listed> messages;
    QStringList unreadable; // what could not be read stays on the phone
};

int listedIndex(const QString &header)
{
    static const QRegularExpression re(QStringLiteral("\\+CMGL:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(header);
    bool ok = false;
    // Returns -1 when the header has no "+CMGL: <digits>" or the digits do not fit an int. For
    // example, "+CMGL: 3,1,,25" gives 3.
    const int index = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
    return ok ? index : -1;
}

bool isHeader(const QString &line)
{
    return line.contains(QLatin1String("+CMGL:"), Qt::CaseInsensitive);
}

// Fields of a text-mode header, split at commas outside double quotes, quotes removed.
QStringList headerFields(const QString &header)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : header) {
        // A quote toggles the quoted state and is itself dropped. So in "+CMGL: 1,"REC
        // UNREAD","123",,"yy/MM/dd,hh:mm:ss+32"" the comma inside the time stamp stays in its
        // field, giving the fields "+CMGL: 1", "REC UNREAD", "123", "" and the whole stamp.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << std::exchange(field, {}).trimmed();
        else
            field += c;
    }
    fields << field.trimmed();
    return fields;
}

Listing parsePdu(const QStringList &lines)
{
    Listing out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isHeader(lines[i]))
            continue;
        const int index = listedIndex(lines[i]);
        const std::optional<int> length = SmsPdu::cmglPduLength(lines[i]);
        // A header with no PDU line after it (a cut reply) gives nothing.
        if (index < 0 || !length || i + 1 >= lines.size() || isHeader(lines[i + 1]))
            continue;
        const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(lines[i + 1], *length);
        // Steps past the PDU line just consumed. When the index or length is bad, that line is not
        // consumed, but it is no header, so the next turn skips it.
        ++i;
        if (!d.ok) {
            // Sent and unsent messages of the store are no received ones; say nothing about them.
            if (!d.error.contains(QLatin1String("SMS-DELIVER")))
                out.unreadable << QStringLiteral("无法读取的短信留在手机上（序号%1）：%2").arg(index).arg(d.error);
            continue;
        }
        Listed l;
        l.index = index;
        l.message.number = d.message.number;
        l.message.time = d.message.time;
        l.message.text = d.message.text;
        // The multipart fields decoded from the PDU are passed on, so ReceivedSms can keep or
        // complete the parts of a long message.
        l.message.reference = d.reference;
        l.message.part = d.part;
        l.message.count = d.count;
        out.messages << l;
    }
    return out;
}

QString fromPhoneText(const QString &raw, bool ucs2)
{
    if (ucs2) {
        bool ok = false;
        const QString text = Ucs2Text::ucs2HexToText(raw, &ok);
        // A UCS2 text that fails to decode is kept as the raw hex with a "!" appended, so it is
        // still stored rather than lost.
        return ok ? text : raw + QLatin1Char('!');
    }
    // The reply lines carry the phone's bytes one to a character.
    const QByteArray bytes = raw.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 keep the raw characters unchanged.
    return utf8.hasError() ? raw : text;
}

Listing parseText(const QStringList &lines, bool ucs2)
{
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{2}),(\\d{2}):(\\d{2}):(\\d{2})(?:[+-]\\d+)?$"));
    Listing out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isHeader(lines[i]))
            continue;
        const QString header = lines[i];
        // The text runs up to the next header (a text may hold line breaks); a header at the end has none.
        QStringList body;
        while (i + 1 < lines.size() && !isHeader(lines[i + 1]))
            body << lines[++i];
        const int index = listedIndex(header);
        // index, status, number, [name,] time stamp (which holds a comma inside its quotes).
        const QStringList f = headerFields(header);
        QRegularExpressionMatch t;
        // The search starts at the fourth field and takes the first match, because the optional
        // name field moves the time stamp between the fourth and fifth positions.
        for (qsizetype k = 3; k < f.size() && !t.hasMatch(); ++k)
            t = stamp.match(f[k]);
        if (index < 0 || body.isEmpty() || !t.hasMatch())
            continue; // stored outgoing messages have no time stamp
        QString number = f.value(2);
        // In UCS2 mode the sender number may also come hex-encoded, so it is decoded only when it
        // has that form.
        if (ucs2 && !number.isEmpty() && Ucs2Text::isUcs2Hex(number))
            number = Ucs2Text::ucs2HexToText(number);
        Listed l;
        l.index = index;
        l.message.number = number;
        // The six two-digit fields are kept in the phone's order, joined with "-" and ":", and the
        // zone offset is dropped.
        l.message.time =
            QStringLiteral("%1-%2-%3 %4:%5:%6")
                .arg(t.captured(1), t.captured(2), t.captured(3), t.captured(4), t.captured(5), t.captured(6));
        // The body lines are joined again with "\n", so a text that holds line breaks keeps them.
        l.message.text = fromPhoneText(body.join(QLatin1Char('\n')), ucs2);
        out.messages << l;
    }
    return out;
}

// The last raw listing, for looking into a phone's odd replies; it holds people's messages, so only the user may
// read it.
void saveRawListing(const QString &text)
{
    const QString path = AppHome::filePath(QStringLiteral("listhis.tes"));
    // An existing file is made private and a missing one is created private. If either step fails,
    // nothing is written.
    if (QFile::exists(path) ? !AppHome::makePrivate(path) : !AppHome::createPrivateFile(path))
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toLatin1());
}

class Download
{
public:
    Download(AtChannel &phone, const PhoneHold &hold, bool deleteAfter, const SmsInbox::Progress &progress)
        : m_phone(phone)
        , m_hold(hold)
        , m_delete(deleteAfter)
        , m_progress(progress)
    {
    }

    SmsInbox::Result run();

private:
    AtReply command(const QByteArray &text, int timeoutMs = kCommandTimeoutMs)
    {
        // Every command passes the hold, so it runs under the same claim on the phone that fetch
        // took.
        return m_phone.execute(AtCommand(text, timeoutMs), &m_hold);
    }
    bool lost(const AtReply &r)
    {
        // Only a refused or unopened channel counts as a lost link. Timeouts and error replies are
        // left to the caller.
        if (r.status != AtReply::Status::Refused && r.status != AtReply::Status::NotOpen)
            return false;
        m_result.linked = false;
        m_result.error = r.message;
        return true;
    }
    std::optional<QStringList> list(Format format);
    bool phoneUsesUcs2();
    void readStore(Format format);
    void note(const ReceivedSms::Row &row);

    AtChannel &m_phone;
    const PhoneHold &m_hold;
    bool m_delete;
    const SmsInbox::Progress &m_progress;
    // Accumulated over all stores and returned by run.
    SmsInbox::Result m_result;
};

SmsInbox::Result Download::run()
{
    const AtReply f = command("AT+CMGF?");
    if (lost(f))
        return m_result;
    static const QRegularExpression re(QStringLiteral("\\+CMGF:\\s*(\\d)"));
    // A reply that is not OK gives an empty match, so mode stays empty and the download returns
    // without reading anything.
    const QRegularExpressionMatch m = f.ok() ? re.match(f.lines.join(QLatin1Char('\n'))) : QRegularExpressionMatch();
    const QString mode = m.hasMatch() ? m.captured(1) : QString();
    if (mode != QLatin1String("0") && mode != QLatin1String("1"))
        return m_result;
    const Format format = mode == QLatin1String("0") ? Format::Pdu : Format::Text;
    // Each store is selected with AT+CPMS and read only when the phone accepts it. A store the
    // phone rejects is skipped, and the next one is still tried.
    for (const char *store : {"MT", "ME", "SM"}) {
        const AtReply r = command(QByteArray("AT+CPMS=\"") + store + '"');
        if (lost(r))
            return m_result;
        if (r.ok())
            readStore(format);
        if (!m_result.linked)
            return m_result;
    }
    return m_result;
}

bool Download::phoneUsesUcs2()
{
    const AtReply r = command("AT+CSCS?");
    const QString line = r.lineStartingWith(QStringLiteral("+CSCS:"));
    if (r.ok() && !line.isEmpty())
        return line.contains(QLatin1String("UCS2"), Qt::CaseInsensitive);
    // Without a usable +CSCS reply, the UCS2 flag in DeviceHub's state decides. When no hub exists
    // the answer is false.
    return DeviceHub::exists() && DeviceHub::instance().state().ucs2Charset;
}

std::optional<QStringList> Download::list(Format format)
{
    // PDU mode lists with status 4 and text mode with "ALL", so read and unread messages both
    // come.
    const QByteArray cmgl = format == Format::Pdu ? QByteArray("AT+CMGL=4") : QByteArray("AT+CMGL=\"ALL\"");
    const AtReply r = command(cmgl, kListingTimeoutMs);
    if (lost(r))
        return std::nullopt;
    QStringList lines = r.lines;
    if (r.status == AtReply::Status::Timeout) {
        // Unfinished: usable only when some of it came, completed by what the phone still sends.
        if (!lines.join(QLatin1Char('\n')).contains(QLatin1String("CMGL:"), Qt::CaseInsensitive))
            return std::nullopt;
        // PDU mode sends one trailing "AT" and text mode two, and each collects lines the phone is
        // still sending.
        for (int i = 0; i < (format == Format::Pdu ? 1 : 2); ++i) {
            const AtReply tail = command("AT", kTailTimeoutMs);
            if (lost(tail))
                return std::nullopt;
            lines += tail.lines;
        }
    } else if (!r.ok()) {
        return std::nullopt;
    }
    QStringList raw = lines;
    // The final line goes only into the saved copy, so the parsers get the message lines alone.
    if (!r.finalLine.isEmpty())
        raw << r.finalLine;
    saveRawListing(raw.join(QStringLiteral("\r\n")));
    return lines;
}

void Download::note(const ReceivedSms::Row &row)
{
    // An id already noted is moved to the end. Each id then appears once, and newIds and newRows
    // stay aligned index by index.
    const qsizetype at = m_result.newIds.indexOf(row.id);
    if (at >= 0) {
        m_result.newIds.removeAt(at);
        m_result.newRows.removeAt(at);
    }
    m_result.newIds << row.id;
    m_result.newRows << row;
}

void Download::readStore(Format format)
{
    // The character set is queried only in text mode. The query may itself lose the link, which is
    // checked next.
    const bool ucs2 = format == Format::Text && phoneUsesUcs2();
    if (!m_result.linked)
        return;
    const std::optional<QStringList> lines = list(format);
    if (!lines)
        return;
    const Listing listing = format == Format::Pdu ? parsePdu(*lines) : parseText(*lines, ucs2);
    m_result.problems += listing.unreadable;
    const int total = int(listing.messages.size());
    int done = 0;
    for (const Listed &l : listing.messages) {
        // read counts every listed message before it is stored, and a bad time stamp takes the
        // count back below.
        ++m_result.read;
        const QString number = ReceivedSms::storedNumber(l.message.number);
        ReceivedSms::Stored stored;
        try {
            // Each message gets its own transaction, so a database error loses only that message
            // while earlier ones stay committed.
            Transaction tx;
            stored = ReceivedSms::store(l.message);
            tx.commit();
        } catch (const DbError &e) {
            // Not stored: it stays on the phone and is stored by a later download.
            m_result.problems << QStringLiteral("下载短信没有添加到数据库：%1 %2").arg(number, e.message());
            if (m_progress)
                m_progress(++done, total);
            continue;
        }
        bool removable = true;
        switch (stored.outcome) {
        case ReceivedSms::Stored::Outcome::New:
        case ReceivedSms::Stored::Outcome::Completed:
            ++m_result.stored;
            note(stored.row);
            break;
        case ReceivedSms::Stored::Outcome::PartKept:
            ++m_result.kept;
            note(stored.row);
            break;
        case ReceivedSms::Stored::Outcome::Duplicate:
            ++m_result.duplicates;
            // Text mode leaves a message already stored on the phone.
            removable = format == Format::Pdu;
            break;
        case ReceivedSms::Stored::Outcome::BadTime:
            --m_result.read;
            removable = false;
            m_result.problems << QStringLiteral("短信时间无效，留在手机上：%1（%2）").arg(number, l.message.time);
            break;
        }
        // A message that failed to store, one with a bad time, and a text-mode duplicate all stay
        // on the phone. Deletion uses the index from the listing.
        if (m_delete && removable) {
            const AtReply d = command("AT+CMGD=" + QByteArray::number(l.index));
            // A lost link here ends this store. Through run's linked check it also ends the whole
            // download.
            if (lost(d))
                return;
            if (!d.ok())
                m_result.problems << QStringLiteral("短信已保存，但没有从手机中删除：%1").arg(number);
        }
        if (m_progress)
            m_progress(++done, total);
    }
}

} // namespace

SmsInbox::Result SmsInbox::download(AtChannel &phone, const PhoneHold &hold, bool deleteAfter, const Progress &progress)
{
    return Download(phone, hold, deleteAfter, progress).run();
}

SmsInbox::Result SmsInbox::fetch(DeviceHub &hub, bool deleteAfter, const Progress &progress)
{
    Result r;
    // tryHold does not wait: when another task holds the phone, fetch returns at once with that
    // phone's busy message.
    PhoneHold hold = hub.phone()->tryHold(QStringLiteral("下载短信"));
    if (!hold.isHeld()) {
        r.linked = false;
        r.error = hub.phone()->busyMessage();
        return r;
    }
    // linkCom runs under the same hold that download then uses.
    const DeviceHub::LinkResult link = hub.linkCom(&hold);
    if (!link.ok) {
        r.linked = false;
        r.error = link.warning.isEmpty() ? QStringLiteral("初始化出错！") : link.warning;
        // What to fix (port missing, held by another program, silent), for a reader without the memo.
        if (link.detail() != r.error)
            r.problems << link.detail();
        return r;
    }
    return download(*hub.phone(), hold, deleteAfter, progress);
}

void SmsInbox::start(QObject *context, bool deleteAfter, Progress progress, std::function<void(const Result &)> done)
{
    DeviceHub *hub = &DeviceHub::instance();
    auto result = std::make_shared<Result>();
    QPointer<QObject> target(context);
    hub->runInBackground(
        [hub, result, deleteAfter, progress, target] {
            const Progress report = [progress, target](int n, int total) {
                if (!progress)
                    return;
                // Each progress report is queued to the hub object and dropped when the QPointer
                // shows the context object was destroyed.
                QMetaObject::invokeMethod(
                    &DeviceHub::instance(),
                    [progress, target, n, total] {
                        if (target)
                            progress(n, total);
                    },
                    Qt::QueuedConnection);
            };
            *result = fetch(*hub, deleteAfter, report);
            return QVariant();
        },
        context, [result, done](const QVariant &) { done(*result); });
}

QString SmsInbox::resultText(const Result &result, bool deleteAfter)
{
    if (!result.linked)
        return result.error;
    QString text;
    // read is 0 both for an empty phone and when every listed message had a bad time stamp.
    if (result.read == 0) {
        text = QStringLiteral("没有短消息");
    } else if (result.duplicates == 0) {
        text = deleteAfter ? QStringLiteral("已下载短消息：%1条，已从手机中删除。").arg(result.read)
                           : QStringLiteral("已下载短消息：%1 条，未从手机中删除。").arg(result.read);
    } else {
        // Duplicates are included in read, so 5 messages read with 2 of them duplicates reports 5
        // and 2.
        text = QStringLiteral("已下载短消息：%1 条，重复：%2").arg(result.read).arg(result.duplicates) +
               (deleteAfter ? QStringLiteral("条，已从手机中删除。") : QStringLiteral(" 条，未从手机中删除。"));
    }
    if (result.kept > 0)
        text += QStringLiteral("\r\n其中%1条是长短信的一部分，其余部分还没有收到。").arg(result.kept);
    // Each problem follows on its own line, including messages left on the phone and deletions
    // that failed.
    for (const QString &p : result.problems)
        text += QStringLiteral("\r\n") + p;
    return text;
}
