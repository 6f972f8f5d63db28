#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// Reads and writes S_CustomInfo rows and everything a save or delete touches with them: received SMS and
// call records linked by number, the card log, the birthday and expiry reminders.
class CustomerRepository
{
public:
    struct SaveRequest {
        qint64 customId = 0; // 0: a new customer
        QVariantMap changes; // column -> value; only what the editor changed (a QDate or empty QVariant for dates)
        bool mobileChanged = false;
        bool telChanged = false;
        bool birthdayReminderChanged = false;
        bool expiryChanged = false;
    };
    struct SaveResult {
        qint64 customId = 0;
        bool cardLogged = false;
    };
    struct DeleteResult {
        QList<qint64> deleted;
        QStringList refusedNames; // customers with sales, left in place
    };

    // Every column of the row by its stored name; empty when there is no such customer.
    static QVariantMap load(qint64 customId);
    static bool exists(qint64 customId);

    // Writes the changed columns, the number links, the card log and the reminders in one transaction.
    // Throws DbError (nothing written) on failure, when the category is missing or when a text is longer
    // than its column holds (firstTooLong's message). NUL characters are left out of saved text.
    static SaveResult save(const SaveRequest &request);

    // The first changed text longer than its column's declared length, with a message naming the field;
    // the editor asks before it saves so that it can show the box.
    struct TooLong {
        QString column;
        QString message;
    };
    static std::optional<TooLong> firstTooLong(const QVariantMap &changes);

    // Deletes in one transaction; customers with sales (new or old style) are refused and named.
    static DeleteResult remove(const QList<qint64> &ids);
    // Names of the given customers whose card balance is not zero (the user is warned before a delete).
    static QStringList namesWithBalance(const QList<qint64> &ids);
    // Moves the customers into a category; returns how many rows moved.
    static int move(const QList<qint64> &ids, qint64 nodeId);
    // Sets the carrier of the given customers whose mobile number is longer than six characters and whose
    // stored carrier differs; returns how many changed.
    static int fillCarrier(const QList<qint64> &ids);

    // Duplicate checks of the editor (rows' CustomId). Typed text follows the search's rule (CustomerSearch):
    // NUL left out, nothing found for text longer than a search takes.
    static QList<qint64> idsWithMobileLike(const QString &mobile);
    // The customer whose mobile number is exactly this one (the first by key when several share it), with
    // the name of its category: what the SMS composers show and queue for a typed number.
    struct MobileOwner {
        qint64 customId = 0;
        QString customName;
        QString nodeName;
        QString mobileType;
    };
    static std::optional<MobileOwner> ownerOfMobile(const QString &mobile);
    // Every customer whose mobile number is exactly this one, by key (a received message's sender).
    static QList<qint64> idsWithMobile(const QString &mobile);
    static QList<qint64> idsWithName(const QString &name);
    // Customers whose number (CustomNo) is exactly this one, by key: the number is not unique.
    static QList<qint64> idsWithNumber(const QString &customNo);
    static QList<qint64> idsWithTelephoneLike(const QString &telephone);
    // Other customers of the same company, by key, so that namesakes are not hidden.
    static QList<QVariantMap> sameCompany(const QString &company, qint64 exceptId);
    // Companies whose name contains the text or is contained in it, by the same rule.
    static QStringList companiesLike(const QString &name);

    // Customers whose mobile number is shared with another customer.
    static QSet<qint64> idsWithSharedMobile();
    // Customers not contacted for more than days days (none when days < 1).
    static qint64 countNotContacted(int days, const QDate &today);
    // The stored-text bound used by the not-contacted rule: AlarmDate < bound.
    static QString notContactedBound(int days, const QDate &today);

    // Column names of S_CustomInfo as the database spells them.
    static const QStringList &columns();
    static QString canonicalColumn(const QString &name); // empty when unknown
};
