/*
 * Converts between a stored customer row and the editor's texts, and builds the save request from
 * an edited draft. Every direction walks the CustomerFields table, whose entries carry a column, a
 * kind, a label and a pointer to the CustomerDraft member, so fromRow, text, setText and
 * saveRequest reach the fields the same way. fromRow formats dates and money for display;
 * saveRequest parses them back and relies on CustomerEditRules::firstBadValue having passed, as it
 * reports no bad text itself.
 */
#include "CustomerDraft.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CustomerFields.h"
#include "customers/CustomerRules.h"

using CustomerFields::Kind;

CustomerDraft CustomerDraft::fromRow(const QVariantMap &row)
{
    // Keys are lowered, and each field's column is lowered at lookup, so the row's column case
    // does not matter.
    QVariantMap lower;
    for (auto it = row.begin(); it != row.end(); ++it)
        lower.insert(it.key().toLower(), it.value());
    CustomerDraft d;
    d.customId = lower.value(QStringLiteral("customid")).toLongLong();
    d.nodeId = lower.value(QStringLiteral("nodeid")).toLongLong();
    for (const CustomerFields::Field &f : CustomerFields::all()) {
        const QVariant v = lower.value(f.column.toLower());
        QString t;
        if (f.kind == Kind::Date) {
            const QDate date = Dates::parseDate(v.toString());
            // A date that does not parse shows as an empty box.
            t = date.isValid() ? Dates::display(date) : QString();
        } else if (f.kind == Kind::Money) {
            // NULL money shows empty; otherwise the value goes through fen before formatting.
            t = v.isNull() ? QString() : Money::format(Money::toFen(v.toDouble()));
        } else {
            t = v.toString();
        }
        // The pointer to member writes the text into the draft field this entry describes.
        d.*f.member = t;
    }
    // The older birthday flag shows as a solar reminder.
    if (d.birthdayReminder.isEmpty())
        d.birthdayReminder =
            lower.value(QStringLiteral("birthalarm")).toBool() ? QStringLiteral("公历提醒") : QStringLiteral("不提醒");
    if (d.cardKind.isEmpty())
        d.cardKind = CustomerRules::cardKinds().first();
    return d;
}

QString CustomerDraft::text(const QString &column) const
{
    const CustomerFields::Field *f = CustomerFields::find(column);
    return f ? this->*f->member : QString();
}

void CustomerDraft::setText(const QString &column, const QString &text)
{
    if (const CustomerFields::Field *f = CustomerFields::find(column))
        this->*f->member = text;
}

CustomerRepository::SaveRequest CustomerDraft::saveRequest(const CustomerDraft &loaded, const Marks &marks) const
{
    CustomerRepository::SaveRequest r;
    r.customId = customId;
    for (const CustomerFields::Field &f : CustomerFields::all()) {
        const QString t = this->*f.member;
        // An existing customer skips fields equal to the loaded text; a new one skips empty
        // fields.
        if (customId && t == loaded.*f.member)
            continue;
        if (!customId && t.isEmpty())
            continue;
        const QString trimmed = t.trimmed();
        QVariant v;
        switch (f.kind) {
        case Kind::Date:
            v = Dates::parseDate(trimmed);
            break;
        case Kind::Money:
            // Money is parsed to fen and turned back into the stored form; an empty box becomes
            // NULL.
            v = trimmed.isEmpty() ? QVariant() : QVariant(Money::fromFen(Money::parse(trimmed).value_or(0)));
            break;
        case Kind::Number:
            // The days ahead are a text column.
            if (f.member == &CustomerDraft::reminderDaysAhead)
                v = trimmed;
            else
                v = trimmed.isEmpty() ? QVariant() : QVariant(trimmed.toLongLong());
            break;
        default:
            // Plain text fields are stored as typed, untrimmed.
            v = t;
        }
        r.changes.insert(f.column, v);
    }
    // A new customer always gets its category; an existing one only when it moved.
    if (!customId || nodeId != loaded.nodeId)
        r.changes.insert(QStringLiteral("nodeId"), nodeId);
    // The mobile counts as changed on a mark, on a difference from the loaded text, or, for a new
    // customer, when it is filled in.
    r.mobileChanged = marks.mobile || (customId && mobile != loaded.mobile) || (!customId && !mobile.isEmpty());
    r.telChanged = marks.telephone || telephone != loaded.telephone;
    // Any of birthday, reminder kind or days ahead changes the reminder.
    r.birthdayReminderChanged = marks.birthday || birthday != loaded.birthday ||
                                birthdayReminder != loaded.birthdayReminder ||
                                reminderDaysAhead != loaded.reminderDaysAhead;
    r.expiryChanged = marks.expiry || serviceTo != loaded.serviceTo;
    return r;
}
