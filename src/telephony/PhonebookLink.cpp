#include "telephony/PhonebookLink.h"

#include "common/PhoneNumber.h"
#include "data/DbError.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhoneHold.h"
#include "telephony/Ucs2Text.h"

#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Positions asked for in one AT+CPBR=<from>,<to>: a SIM of 250 positions takes 13 commands instead of 250.
constexpr int kBatch = 20;
// More misses in a row than this end the read (a phone whose used count is wrong would be read to its end).
constexpr int kMaxMisses = 10;
constexpr int kCommandMs = 6000;
constexpr int kBatchMs = 15000;
constexpr int kWriteMs = 10000;

bool lineLost(const AtReply &r)
{
    return r.status == AtReply::Status::Refused || r.status == AtReply::Status::NotOpen;
}

// The text of a quoted field starting at from (at its opening quote); end is set after the closing quote. The
// closing quote is the first one followed by a comma or the end of the line, so a name may hold commas.
std::optional<QByteArray> quoted(const QByteArray &line, qsizetype from, qsizetype *end)
{
    if (from >= line.size() || line[from] != '"')
        return std::nullopt;
    for (qsizetype i = from + 1; i < line.size(); ++i) {
        if (line[i] == '"' && (i + 1 == line.size() || line[i + 1] == ',')) {
            *end = i + 1;
            return line.mid(from + 1, i - from - 1);
        }
    }
    return std::nullopt;
}

bool isAscii(const QByteArray &raw)
{
    for (const char c : raw)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isDialString(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\+?[0-9*#pPwW,]*$"));
    return re.match(s).hasMatch();
}

} // namespace

QString PhonebookLink::Download::shortfall() const
{
    if (!stopped && read >= used)
        return {};
    return QStringLiteral("号码簿没有读完：读取 %1 / %2 条。").arg(read).arg(used);
}

QString PhonebookLink::decodeNumber(const QString &raw)
{
    if (raw.isEmpty() || !Ucs2Text::isUcs2Hex(raw))
        return raw;
    bool ok = false;
    const QString text = Ucs2Text::ucs2HexToText(raw, &ok);
    // A number of digits that happens to look like hex ("00100020") stays as it was.
    return ok && isDialString(text) ? text : raw;
}

QString PhonebookLink::decodeName(const QByteArray &raw, const Options &options)
{
    const QString latin = QString::fromLatin1(raw);
    bool hexOk = false;
    if (!options.ucs2Charset || options.garbledNames) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(raw);
        if (!utf8.hasError()) {
            // A phone in UCS2 still sends some names as hex: plain ASCII that decodes is such a name.
            if (options.ucs2Charset && isAscii(raw) && !raw.isEmpty()) {
                const QString hex = Ucs2Text::ucs2HexToText(latin, &hexOk);
                if (hexOk)
                    return hex;
            }
            return text;
        }
        const QString hex = Ucs2Text::ucs2HexToText(latin, &hexOk);
        return hexOk ? hex : latin + QLatin1Char('*');
    }
    const QString hex = Ucs2Text::ucs2HexToText(latin, &hexOk);
    return hexOk ? hex : latin + QLatin1Char('!');
}

std::optional<MobilePhonebook::Entry> PhonebookLink::parseEntry(const QString &text, const Options &options,
                                                                const QString &storage)
{
    // The channel hands lines over as Latin-1, byte for byte: the name's bytes come back unchanged.
    QByteArray line = text.toLatin1();
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    if (!line.toUpper().startsWith("+CPBR:"))
        return std::nullopt;
    qsizetype p = 6;
    while (p < line.size() && line[p] == ' ')
        ++p;
    const qsizetype comma = line.indexOf(',', p);
    if (comma < 0)
        return std::nullopt;
    bool ok = false;
    const int index = line.mid(p, comma - p).trimmed().toInt(&ok);
    if (!ok || index <= 0)
        return std::nullopt;
    p = comma + 1;
    while (p < line.size() && line[p] == ' ')
        ++p;
    qsizetype end = 0;
    const std::optional<QByteArray> number = quoted(line, p, &end);
    if (!number || end >= line.size() || line[end] != ',')
        return std::nullopt;
    p = end + 1;
    const qsizetype typeEnd = line.indexOf(',', p);
    if (typeEnd < 0)
        return std::nullopt;
    const int type = line.mid(p, typeEnd - p).trimmed().toInt(&ok);
    if (!ok || type < 0)
        return std::nullopt;
    p = typeEnd + 1;
    while (p < line.size() && line[p] == ' ')
        ++p;
    QByteArray name;
    if (const std::optional<QByteArray> q = quoted(line, p, &end)) {
        name = *q;
    } else {
        const qsizetype nameEnd = line.indexOf(',', p);
        name = line.mid(p, nameEnd < 0 ? -1 : nameEnd - p).trimmed();
    }
    MobilePhonebook::Entry e;
    e.position = index;
    e.storage = storage;
    e.mobileNo = decodeNumber(QString::fromLatin1(*number));
    e.customName = decodeName(name, options);
    e.mobileType = PhoneNumber::carrier(e.mobileNo);
    return e;
}

QString PhonebookLink::writeError()
{
    return QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。");
}

QString PhonebookLink::numberProblem(const QString &number)
{
    static const QRegularExpression re(QStringLiteral("^\\+?[0-9*#]+$"));
    return re.match(number).hasMatch() ? QString() : writeError();
}

QByteArray PhonebookLink::writeCommand(const Write &w, bool ucs2Charset)
{
    const MobilePhonebook::Entry &e = w.entry;
    if (e.position <= 0)
        return {};
    const QByteArray head = "AT+CPBW=" + QByteArray::number(e.position);
    if (w.action == Write::Action::Delete)
        return head;
    if (!numberProblem(e.mobileNo).isEmpty())
        return {};
    QByteArray name;
    if (ucs2Charset) {
        name = Ucs2Text::ucs2Hex(e.customName).toLatin1();
    } else {
        // Text goes inside quotes on the command line: a quote or a line end would end the command early.
        for (const QChar c : e.customName)
            if (c.unicode() < 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\\'))
                return {};
        name = e.customName.toLatin1();
    }
    const int type = e.mobileNo.startsWith(QLatin1Char('+')) ? 145 : 129;
    return head + ",\"" + e.mobileNo.toLatin1() + "\"," + QByteArray::number(type) + ",\"" + name + '"';
}

PhonebookLink::Download PhonebookLink::fetch(AtChannel &phone, const PhoneHold &hold, const QString &storage,
                                             const Options &options, const Progress &progress)
{
    Download d;
    const auto fail = [&d](const AtReply &reply, const QString &why) {
        d.error = lineLost(reply) ? reply.message : why;
        return d;
    };
    if (!MobilePhonebook::isStorage(storage)) {
        d.error = QStringLiteral("号码簿只能是SM或ME：%1").arg(storage);
        return d;
    }
    AtReply r = phone.execute("AT+CPBS=\"" + storage.toLatin1() + '"', kCommandMs, &hold);
    if (!r.ok())
        return fail(r, QStringLiteral("手机不能选择号码簿%1。").arg(storage));

    r = phone.execute("AT+CPBS?", kCommandMs, &hold);
    static const QRegularExpression usedRe(QStringLiteral("\\+CPBS:\\s?\"\\w+\",\\s?(\\d+),\\s?\\d+"));
    const QRegularExpressionMatch used = usedRe.match(r.lineStartingWith(QStringLiteral("+CPBS:")));
    if (!r.ok() || !used.hasMatch())
        return fail(r, QStringLiteral("读不到号码簿的记录数。"));
    d.used = used.captured(1).toInt();

    r = phone.execute("AT+CPBR=?", kCommandMs, &hold);
    static const QRegularExpression rangeRe(QStringLiteral("\\+CPBR:\\s?\\((\\d+)-(\\d+)\\)"));
    const QRegularExpressionMatch range = rangeRe.match(r.lineStartingWith(QStringLiteral("+CPBR:")));
    if (!r.ok() || !range.hasMatch())
        return fail(r, QStringLiteral("读不到号码簿的位置范围。"));
    const int first = range.captured(1).toInt();
    const int last = range.captured(2).toInt();

    if (progress)
        progress(0, d.used);
    int misses = 0;
    bool done = d.read >= d.used;
    // The rule of the position-by-position read: an entry resets the misses, a position without one adds a
    // miss; the read ends when all used entries are in or after more than ten misses in a row.
    const auto consider = [&](const std::optional<MobilePhonebook::Entry> &entry) {
        if (entry) {
            d.entries.append(*entry);
            ++d.read;
            misses = 0;
        } else if (++misses > kMaxMisses) {
            d.stopped = d.read < d.used;
            done = true;
        }
        if (d.read >= d.used)
            done = true;
    };
    const auto entriesOf = [&](const AtReply &reply, int from, int to) {
        QMap<int, MobilePhonebook::Entry> found;
        for (const QString &line : reply.lines)
            if (const auto e = parseEntry(line, options, storage); e && e->position >= from && e->position <= to)
                found.insert(e->position, *e);
        return found;
    };
    bool ranges = true; // until a phone that refused a range shows entries in it
    for (int from = first; from <= last && !done; from += kBatch) {
        const int to = qMin(last, from + kBatch - 1);
        if (ranges) {
            r = phone.execute("AT+CPBR=" + QByteArray::number(from) + ',' + QByteArray::number(to), kBatchMs, &hold);
            if (lineLost(r))
                return fail(r, {});
        }
        if (ranges && r.ok()) {
            const QMap<int, MobilePhonebook::Entry> found = entriesOf(r, from, to);
            for (int i = from; i <= to && !done; ++i)
                consider(found.contains(i) ? std::optional(found.value(i)) : std::nullopt);
        } else {
            // Phones that refuse a range (or a range without entries) are asked one position at a time.
            for (int i = from; i <= to && !done; ++i) {
                r = phone.execute("AT+CPBR=" + QByteArray::number(i), kCommandMs, &hold);
                if (lineLost(r))
                    return fail(r, {});
                QMap<int, MobilePhonebook::Entry> found;
                if (r.ok())
                    found = entriesOf(r, i, i);
                if (!found.isEmpty())
                    ranges = false;
                consider(found.contains(i) ? std::optional(found.value(i)) : std::nullopt);
            }
        }
        if (progress)
            progress(d.read, d.used);
    }
    if (d.read < d.used)
        d.stopped = true;
    // Nothing read of a storage that has entries is no copy at all: the previous one stays.
    d.ok = d.read > 0 || d.used == 0;
    if (!d.ok)
        d.error = d.shortfall();
    return d;
}

PhonebookLink::Download PhonebookLink::download(AtChannel &phone, const PhoneHold &hold, const QString &storage,
                                                const Options &options, const Progress &progress)
{
    Download d = fetch(phone, hold, storage, options, progress);
    if (d.ok)
        MobilePhonebook::replace(d.entries);
    return d;
}

PhonebookLink::WriteResult PhonebookLink::write(AtChannel &phone, const PhoneHold &hold, const Write &w,
                                                bool ucs2Charset)
{
    const QByteArray command = writeCommand(w, ucs2Charset);
    if (command.isEmpty())
        return {false, writeError()};
    // The entry's own storage: the phone may have another one selected since the download.
    AtReply r = phone.execute("AT+CPBS=\"" + w.entry.storage.toLatin1() + '"', kCommandMs, &hold);
    if (r.ok())
        r = phone.execute(command, kWriteMs, &hold);
    if (!r.ok())
        return {false, lineLost(r) ? r.message : writeError()};
    try {
        if (w.action == Write::Action::Delete) {
            MobilePhonebook::remove(w.entry.storage, w.entry.position);
        } else {
            MobilePhonebook::Entry e = w.entry;
            e.mobileType = PhoneNumber::carrier(e.mobileNo);
            MobilePhonebook::update(e);
        }
    } catch (const DbError &e) {
        return {false, QStringLiteral("手机已保存，但电话簿副本没有更新：") + e.message()};
    }
    return {true, {}};
}

void PhonebookLink::startDownload(QObject *context, const QString &storage, Progress progress,
                                  std::function<void(const Download &)> done)
{
    DeviceHub &hub = DeviceHub::instance();
    const Options options{hub.state().ucs2Charset, MobilePhonebook::garbledNames()};
    const QPointer<QObject> target(context);
    // Progress goes back through the hub, which lives on the user-interface thread, so the check of target and
    // the call happen there.
    const Progress report = [&hub, target, progress](int read, int used) {
        QMetaObject::invokeMethod(
            &hub,
            [target, progress, read, used] {
                if (target && progress)
                    progress(read, used);
            },
            Qt::QueuedConnection);
    };
    hub.runInBackground(
        [&hub, storage, options, report] {
            Download d;
            PhoneHold hold = hub.phone()->tryHold(QStringLiteral("读取电话簿"));
            if (!hold.isHeld()) {
                d.error = hub.phone()->busyMessage();
                return QVariant::fromValue(d);
            }
            try {
                d = download(*hub.phone(), hold, storage, options, report);
            } catch (const DbError &e) {
                d.ok = false;
                d.error = e.message();
            }
            return QVariant::fromValue(d);
        },
        context, [done](const QVariant &v) { done(v.value<Download>()); });
}

void PhonebookLink::startWrites(QObject *context, const QList<Write> &writes,
                                std::function<void(const QList<WriteResult> &)> done)
{
    DeviceHub &hub = DeviceHub::instance();
    const bool ucs2 = hub.state().ucs2Charset;
    hub.runInBackground(
        [&hub, writes, ucs2] {
            QList<WriteResult> results;
            PhoneHold hold = hub.phone()->tryHold(QStringLiteral("修改电话簿"));
            for (const Write &w : writes)
                results.append(hold.isHeld() ? write(*hub.phone(), hold, w, ucs2)
                                             : WriteResult{false, hub.phone()->busyMessage()});
            return QVariant::fromValue(results);
        },
        context, [done](const QVariant &v) { done(v.value<QList<WriteResult>>()); });
}
