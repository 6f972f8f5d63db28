// The storing side of the received messages: one message, or one part of a long one, written by the download in
// the caller's transaction.
#include "telephony/ReceivedSms.h"

#include "common/Dates.h"
#include "customers/CustomerRepository.h"
#include "data/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace ReceivedSms {
namespace {

// Fills the sender's directory, name and company when no customer owns the number; it is also
// carrierOf's fallback.
const QString Unknown = QStringLiteral("未知");
// Parts further apart than this belong to different messages that happen to share a reference.
constexpr qint64 kPartWindowSeconds = 24 * 3600;

// The customer details copied into a row when it is inserted.
struct Sender {
    QString mobileType, nodeName, customName, customCompany;
};

Sender senderOf(const QString &number)
{
    Sender s;
    const auto owner = CustomerRepository::ownerOfMobile(number);
    // No owner: the carrier is guessed from the number, and the other three fields become 未知.
    if (!owner) {
        s.mobileType = carrierOf(number);
        s.nodeName = s.customName = s.customCompany = Unknown;
        return s;
    }
    s.customName = owner->customName;
    // An owner with no directory shows 未知, and a blank mobile type falls back to the carrier
    // guessed from the number.
    s.nodeName = owner->nodeName.isEmpty() ? Unknown : owner->nodeName;
    s.mobileType = owner->mobileType.trimmed().isEmpty() ? carrierOf(number) : owner->mobileType;
    // The company comes from the full customer record, which costs one more query for each owned
    // sender.
    s.customCompany = CustomerRepository::load(owner->customId).value(QStringLiteral("CustomCompany")).toString();
    return s;
}

// Inserts the row unread (isRead 0). The returned Row is built from the inputs rather than read
// back, so its read flag stays false.
Row insertRow(const QString &number, const QDateTime &time, const QString &text)
{
    const Sender s = senderOf(number);
    QSqlQuery q =
        Sql::exec(QStringLiteral("INSERT INTO Receive_sms(MobileNo, sms_time, sms_content, MobileType, "
                                 "nodeName, CustomName, CustomCompany, isRead) VALUES(?, ?, ?, ?, ?, ?, ?, 0)"),
                  {number, Dates::toStorage(time), text, s.mobileType, s.nodeName, s.customName, s.customCompany});
    Row r;
    r.id = Sql::lastInsertId(q);
    r.mobileNo = number;
    r.time = time;
    r.content = text;
    r.mobileType = s.mobileType;
    r.nodeName = s.nodeName;
    r.customName = s.customName;
    r.customCompany = s.customCompany;
    return r;
}

// Unlike row(), a missing id gives a Row with id 0 rather than nothing.
Row readRow(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT sms_id, MobileNo, sms_time, sms_content, MobileType, nodeName, "
                                           "CustomName, CustomCompany, isRead FROM Receive_sms WHERE sms_id = ?"),
                            {id});
    Row r;
    if (!q.next())
        return r;
    r.id = q.value(0).toLongLong();
    r.mobileNo = q.value(1).toString();
    r.time = Dates::parseDateTime(q.value(2).toString());
    r.content = q.value(3).toString();
    r.mobileType = q.value(4).toString();
    r.nodeName = q.value(5).toString();
    r.customName = q.value(6).toString();
    r.customCompany = q.value(7).toString();
    r.read = q.value(8).toInt() != 0;
    return r;
}

Stored storeWhole(const QString &number, const QDateTime &time, const QString &text)
{
    // The same sender, second and text: this message was stored before.
    const QVariant id = Sql::scalar(
        QStringLiteral("SELECT sms_id FROM Receive_sms WHERE MobileNo = ? AND sms_time = ? AND sms_content = ?"),
        {number, Dates::toStorage(time), text});
    // A duplicate returns the row as it is now, which may already be marked read.
    if (id.isValid())
        return {Stored::Outcome::Duplicate, readRow(id.toLongLong())};
    return {Stored::Outcome::New, insertRow(number, time, text)};
}

// An open long message: its Receive_sms id and the times of its earliest and latest stored parts.
struct Group {
    qint64 smsId = 0;
    QDateTime first, last;
};

// The message this part belongs to: same sender, reference and count, still missing parts, this part not yet
// among them, and its parts within a day of this one. The nearest in time when several qualify.
std::optional<Group> openGroup(const QString &number, const Incoming &m, const QDateTime &time)
{
    // One line per message that has parts from this sender, reference and count. It holds the
    // number of distinct parts, the span of their times, and how many rows carry this part number.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT sms_id, COUNT(DISTINCT PartNo), MIN(sms_time), MAX(sms_time), "
                                           "SUM(CASE WHEN PartNo = ? THEN 1 ELSE 0 END) FROM S_SmsPart "
                                           "WHERE MobileNo = ? AND SmsRef = ? AND PartCount = ? GROUP BY sms_id"),
                            {m.part, number, m.reference, m.count});
    std::optional<Group> best;
    qint64 bestDistance = 0;
    while (q.next()) {
        // Skips messages that are already complete or already hold this part number. Example: with
        // count 3 and parts {1,2}, part 3 joins; a second part 2 with different text finds no
        // group here and starts a new message.
        if (q.value(1).toInt() >= m.count || q.value(4).toInt() > 0)
            continue;
        Group g{q.value(0).toLongLong(), Dates::parseDateTime(q.value(2).toString()),
                Dates::parseDateTime(q.value(3).toString())};
        // The distance is to the farther end of the group, so every part stays within a day of the
        // new one. Example: parts at 10:00 and 11:00 and a new part at 12:00 give 7200 seconds.
        const qint64 distance = qMax(qAbs(g.first.secsTo(time)), qAbs(g.last.secsTo(time)));
        if (distance > kPartWindowSeconds)
            continue;
        // On a tie, the first group listed is kept.
        if (!best || distance < bestDistance) {
            best = g;
            bestDistance = distance;
        }
    }
    return best;
}

// The row's text and time from the parts that came: the whole text when all are there, else the mark and the
// parts with "……" where parts are missing. The time is that of the earliest part.
struct Joined {
    QString text;
    QDateTime time;
    bool complete = false;
};

Joined join(qint64 smsId, int count)
{
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT PartNo, sms_content, sms_time FROM S_SmsPart WHERE sms_id = ? ORDER BY PartNo, "
                       "PartId"),
        {smsId});
    // One slot for each part number; slots left empty are the missing parts.
    QList<std::optional<QString>> parts(count);
    Joined j;
    int received = 0;
    while (q.next()) {
        const int no = q.value(0).toInt();
        const QDateTime t = Dates::parseDateTime(q.value(2).toString());
        // The message time is the earliest valid time of all the rows, including rows skipped
        // below.
        if (t.isValid() && (!j.time.isValid() || t < j.time))
            j.time = t;
        // Part numbers outside 1..count, and second copies of a number, are skipped; the ORDER BY
        // keeps the copy with the lowest PartId.
        if (no < 1 || no > count || parts[no - 1])
            continue;
        parts[no - 1] = q.value(1).toString();
        ++received;
    }
    j.complete = received == count;
    // One "……" for each run of missing parts.
    QString body;
    // Example with count 4 and parts 1 and 4: body is part 1, then "……", then part 4. The text
    // then gets "（不完整 2/4）" in front.
    bool gap = false;
    for (const auto &p : parts) {
        if (p)
            body += *p;
        else if (!gap)
            body += QStringLiteral("……");
        gap = !p;
    }
    j.text = j.complete ? body : incompleteMark(received, count) + body;
    return j;
}

Stored storePart(const QString &number, const QDateTime &time, const Incoming &m)
{
    const QString stamp = Dates::toStorage(time);
    // A part counts as a repeat only if everything matches, time and text included; the same part
    // number with different text is stored as a new part.
    const QVariant seen = Sql::scalar(QStringLiteral("SELECT sms_id FROM S_SmsPart WHERE MobileNo = ? AND SmsRef = ? "
                                                     "AND PartCount = ? AND PartNo = ? AND sms_time = ? AND "
                                                     "sms_content = ?"),
                                      {number, m.reference, m.count, m.part, stamp, m.text});
    if (seen.isValid())
        return {Stored::Outcome::Duplicate, readRow(seen.toLongLong())};

    qint64 smsId = 0;
    if (const std::optional<Group> g = openGroup(number, m, time)) {
        smsId = g->smsId;
        // The operator may have deleted the row of an incomplete message: the parts get a new one.
        if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms WHERE sms_id = ?"), {smsId}) == 0) {
            // The replacement row starts with empty text, and the update below fills it.
            const qint64 fresh = insertRow(number, time, QString()).id;
            // Moves all the group's parts to the new id, so join finds them together.
            Sql::run(QStringLiteral("UPDATE S_SmsPart SET sms_id = ? WHERE sms_id = ?"), {fresh, smsId});
            smsId = fresh;
        }
    } else {
        // No open group: a new row with empty text, which the update below fills.
        smsId = insertRow(number, time, QString()).id;
    }
    Sql::run(QStringLiteral("INSERT INTO S_SmsPart(sms_id, MobileNo, SmsRef, PartCount, PartNo, sms_time, "
                            "sms_content) VALUES(?, ?, ?, ?, ?, ?, ?)"),
             {smsId, number, m.reference, m.count, m.part, stamp, m.text});
    // join reads back every part of the row, including the one just inserted.
    const Joined j = join(smsId, m.count);
    // New text for the operator: shown unread again.
    Sql::run(QStringLiteral("UPDATE Receive_sms SET sms_content = ?, sms_time = ?, isRead = 0 WHERE sms_id = ?"),
             {j.text, Dates::toStorage(j.time.isValid() ? j.time : time), smsId});
    // Reads the row again, so the caller gets it as updated.
    return {j.complete ? Stored::Outcome::Completed : Stored::Outcome::PartKept, readRow(smsId)};
}

} // namespace

QString storedNumber(const QString &listed)
{
    const QString n = listed.trimmed();
    if (n.startsWith(QLatin1String("+86")))
        return n.mid(3);
    // A 13-character text starting with 86 loses those two characters and keeps 11. A shorter one
    // starting with 86 is kept whole.
    if (n.size() == 13 && n.startsWith(QLatin1String("86")))
        return n.mid(2);
    return n;
}

QString carrierOf(const QString &number)
{
    bool digits = false;
    const int p = number.left(3).toInt(&digits);
    // Besides the digit check, the number needs at least three characters and must start with a
    // digit.
    if (!digits || number.size() < 3 || !number.at(0).isDigit())
        return Unknown;
    // Later rules win, in this order.
    QString c = Unknown;
    // Example: 158 matches only the 移动 rule; a prefix that no rule lists stays 未知.
    if (p == 130 || p == 131 || p == 132 || p == 156)
        c = QStringLiteral("联通");
    if (p >= 134 && p <= 139)
        c = QStringLiteral("移动");
    if ((p >= 150 && p <= 153) || p == 158)
        c = QStringLiteral("移动");
    if (p == 133 || p == 189)
        c = QStringLiteral("电信");
    if (p == 106)
        c = QStringLiteral("小灵通");
    return c;
}

QDateTime smsTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const int yy = m.captured(1).toInt();
    // Two-digit years 80 to 99 become 19YY, and 00 to 79 become 20YY.
    const QDate date(yy >= 80 ? 1900 + yy : 2000 + yy, m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Fields out of range, such as month 13 or hour 25, give an invalid result.
    if (!date.isValid() || !time.isValid())
        return {};
    // Built in local time; the text carries no zone.
    return QDateTime(date, time);
}

QString incompleteMark(int received, int count)
{
    return QStringLiteral("（不完整 %1/%2）").arg(received).arg(count);
}

Stored store(const Incoming &message)
{
    const QString number = storedNumber(message.number);
    const QDateTime time = smsTime(message.time);
    if (!time.isValid())
        return {Stored::Outcome::BadTime, {}};
    // Only a count above 1 with the part in range goes to the part store. A count of 0 or 1, or a
    // part number out of range, stores the text as a whole message.
    if (message.count > 1 && message.part >= 1 && message.part <= message.count)
        return storePart(number, time, message);
    return storeWhole(number, time, message.text);
}

} // namespace ReceivedSms
