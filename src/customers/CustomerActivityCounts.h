#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// How many messages, mails and calls a customer has, for the editor's buttons. The tables belong to the
// subsystems above customers (telephony, calls, mail), so each registers its counters when the program
// starts; a counter nobody registered is unknown and its button keeps its plain caption. Header-only, so
// that a subsystem can fill it without linking the customers library.
class CustomerActivityCounts
{
public:
    // Counters throw DbError like any query; mobile may be empty.
    using Counter = std::function<qint64(qint64 customId, const QString &mobile)>;

    // The counters the editor shows.
    static inline const QString SmsSent = QStringLiteral("smsSent");
    static inline const QString SmsReceived = QStringLiteral("smsReceived");
    static inline const QString MailsSent = QStringLiteral("mailsSent");
    static inline const QString Calls = QStringLiteral("calls");

    // Replaces the counter of that name; an empty function removes it.
    static void add(const QString &name, Counter counter)
    {
        if (counter)
            counters().insert(name, std::move(counter));
        else
            counters().remove(name);
    }
    static std::optional<qint64> count(const QString &name, qint64 customId, const QString &mobile)
    {
        const auto it = counters().constFind(name);
        if (it == counters().cend())
            return std::nullopt;
        return it.value()(customId, mobile);
    }
    static void clear() { counters().clear(); }

private:
    static QHash<QString, Counter> &counters()
    {
        static QHash<QString, Counter> all;
        return all;
    }
};
