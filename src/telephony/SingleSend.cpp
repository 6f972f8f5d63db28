/*
 * Implements the single-send window's handling of a number field with ";"-separated numbers.
 * numbers splits the field, lookUp finds each number's customer and carrier, and shown lays the
 * results out for display. problem and queue check the message and write it. queue checks every
 * number and the text first, and only then looks the numbers up and passes SmsQueue one row per
 * number, so a refusal writes nothing.
 */
#include "telephony/SingleSend.h"

#include "common/PhoneNumber.h"
#include "customers/CustomerRepository.h"

namespace SingleSend {
namespace {

QString piece(QString value)
{
    // Removing ";" keeps one value from turning into two pieces when shown joins the values with
    // ";".
    return value.remove(QLatin1Char(';'));
}

} // namespace

QStringList numbers(const QString &field)
{
    QStringList out;
    for (const QString &raw : field.split(QLatin1Char(';'))) {
        const QString n = raw.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

QString withNumber(const QString &field, const QString &number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return field;
    QString out = field.trimmed();
    // A separator is added only to a non-empty field that does not already end in one. For
    // example, "a" gives "a;b", "a;" gives "a;b" and an empty field gives "b".
    if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out + n;
}

Recipient lookUp(const QString &number)
{
    Recipient r;
    r.mobileNo = number.trimmed();
    // A number that no customer owns keeps an empty category and name, and only the carrier is
    // filled in below.
    if (const auto owner = CustomerRepository::ownerOfMobile(r.mobileNo)) {
        r.nodeName = owner->nodeName;
        r.customName = owner->customName;
        r.mobileType = owner->mobileType.trimmed();
    }
    // The one carrier table serves every window, so a number shows the same carrier here as in the customer
    // editor and the queue.
    if (r.mobileType.isEmpty())
        r.mobileType = PhoneNumber::carrier(r.mobileNo);
    return r;
}

QList<Recipient> lookUpAll(const QString &field)
{
    QList<Recipient> out;
    for (const QString &n : numbers(field))
        out << lookUp(n);
    return out;
}

Shown shown(const QList<Recipient> &recipients)
{
    QStringList categories, names, carriers;
    for (const Recipient &r : recipients) {
        categories << piece(r.nodeName);
        names << piece(r.customName);
        carriers << piece(r.mobileType);
    }
    return {categories.join(QLatin1Char(';')), names.join(QLatin1Char(';')), carriers.join(QLatin1Char(';'))};
}

QString problem(const QString &field, const QString &text)
{
    const QStringList list = numbers(field);
    if (list.isEmpty())
        return QStringLiteral("请填写手机号码。");
    if (text.isEmpty())
        return QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。");
    // Checked before anything is written: a message to several numbers goes to all of them or to none.
    for (const QString &n : list)
        if (!SmsQueue::numberProblem(n).isEmpty())
            return QStringLiteral("手机号码必须为11位数字:") + n;
    return {};
}

SmsQueue::EnqueueResult queue(const QString &field, const QString &text)
{
    // A refused number stops the whole message, never only its own row.
    SmsQueue::EnqueueResult refused;
    for (const QString &n : numbers(field)) {
        // The text is judged only for a number with no problem of its own, so each refused number
        // carries exactly one reason.
        QString why = SmsQueue::numberProblem(n);
        if (why.isEmpty())
            why = SmsQueue::textProblem(text);
        if (!why.isEmpty())
            refused.rejected.append({n, QString(), why});
    }
    // Any rejection returns before the lookups, so the database is not read or written for a
    // refused message.
    if (!refused.rejected.isEmpty())
        return refused;
    QList<SmsQueue::NewSms> rows;
    // lookUpAll splits the field again with the same rules as above, so the rows line up with the
    // numbers just checked.
    for (const Recipient &r : lookUpAll(field)) {
        SmsQueue::NewSms m;
        m.smsInfo = text;
        m.mobileNo = r.mobileNo;
        m.nodeName = r.nodeName;
        m.customName = r.customName;
        m.mobileType = r.mobileType;
        m.single = true;
        rows << m;
    }
    // All rows go to enqueue in a single call. A number that passed here may still be refused
    // there and reported in its result.
    return SmsQueue::enqueue(rows);
}

} // namespace SingleSend
