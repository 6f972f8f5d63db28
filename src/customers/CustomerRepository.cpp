/*
 * Reads and writes customer rows. save maps each changed key to the table's spelling and merges
 * the changes over the stored row, which it uses only to check the category. It fills defaults,
 * writes the plain columns itself and passes card columns to CardAccount. It then relinks SMS and
 * call records by number and raises reminders, all inside one Transaction that is committed last.
 * Deletes, moves and carrier fills bind ids in slices of kSlice, with all slices sharing one
 * transaction. The look-ups return ids or rows for the editor's duplicate checks, and column names
 * come from one list read from the database on first use.
 */
#include "CustomerRepository.h"
#include "common/Clock.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CardAccount.h"
#include "customers/CustomerFields.h"
#include "customers/CustomerReminders.h"
#include "customers/CustomerRules.h"
#include "customers/CustomerSearch.h"
#include "customers/ReminderSink.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlRecord>

namespace {

// The number of ids bound per statement: a list of 1201 ids runs as slices of 500, 500 and 201.
constexpr int kSlice = 500;

QString marks(qsizetype n)
{
    // Builds the placeholder list for n bound values: n = 3 gives "?,?,?,", and chopped(1) drops
    // the trailing comma.
    return QStringLiteral("?,").repeated(n).chopped(1);
}

// Calls f once per slice of at most kSlice ids, in list order, with each id wrapped in a QVariant
// for binding; an empty id list never calls f.
template <typename F> void forSlices(const QList<qint64> &ids, F f)
{
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        QVariantList values;
        for (qint64 id : ids.mid(from, kSlice))
            values << id;
        f(values);
    }
}

bool isDateColumn(const QString &column)
{
    static const QSet<QString> dates{
        QStringLiteral("custombirth"),  QStringLiteral("alarmdate"),     QStringLiteral("curdate"),
        QStringLiteral("begindate"),    QStringLiteral("enddate"),       QStringLiteral("lastsaledate"),
        QStringLiteral("lastsmsdate"),  QStringLiteral("lastemaildate"), QStringLiteral("lasttracedate"),
        QStringLiteral("lastdefdate1"), QStringLiteral("lastdefdate2"),  QStringLiteral("lastdefdate3")};
    // Lower-cases the name before the lookup, so "AlarmDate" and "alarmdate" are both date
    // columns.
    return dates.contains(column.toLower());
}

// Text as it is saved: a NUL would cut it short in other programs and has no place in a search.
QVariant withoutNul(const QVariant &value)
{
    // Rebuilds only strings that contain a NUL; any other type, or text without one, is returned
    // as it came.
    if (value.typeId() != QMetaType::QString || !value.toString().contains(QChar(u'\0')))
        return value;
    return value.toString().remove(QChar(u'\0'));
}

// The value as stored: dates as ISO text (null when empty), the null/space conventions of the record.
QVariant storedValue(const QString &column, const QVariant &raw)
{
    const QVariant value = withoutNul(raw);
    const QString lower = column.toLower();
    // A QDate or QDateTime goes through Dates::toStorage, and an invalid one becomes a null text.
    // Any other value is read as text, where blank means null, and text that Dates::parseDate
    // cannot read throws, which abandons the whole save.
    if (isDateColumn(column)) {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? QVariant(Dates::toStorage(value.toDate())) : Sql::nullText();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? QVariant(Dates::toStorage(value.toDateTime())) : Sql::nullText();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return Sql::nullText();
        const QDate d = Dates::parseDate(text);
        if (!d.isValid())
            throw DbError(QStringLiteral("日期格式不正确：") + text);
        return Dates::toStorage(d);
    }
    // An empty name or company is stored as null, while an empty userdeffield3 or postcode is
    // stored as a single space; every other column keeps its value.
    if (lower == QLatin1String("customname") || lower == QLatin1String("customcompany"))
        return value.toString().isEmpty() ? Sql::nullText() : value;
    if (lower == QLatin1String("userdeffield3") || lower == QLatin1String("postcode"))
        return value.toString().isEmpty() ? QVariant(QStringLiteral(" ")) : value;
    return value;
}

// Collects the first column of each result row as an id, in result order.
QList<qint64> idList(QSqlQuery q)
{
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// Keys are the field names as the driver reports them, so a SELECT * row uses the database's
// spelling of each column.
QVariantMap rowOf(const QSqlQuery &q)
{
    QVariantMap row;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i), q.value(i));
    return row;
}

} // namespace

const QStringList &CustomerRepository::columns()
{
    static QStringList cols;
    // The list is read from the schema once and cached for the process; an empty result is read
    // again on the next call.
    if (cols.isEmpty())
        cols = Db::dialect().columns(Db::connection(), QStringLiteral("S_CustomInfo"));
    return cols;
}

// Searches the cached list in order with a case-insensitive comparison and returns the stored
// spelling.
QString CustomerRepository::canonicalColumn(const QString &name)
{
    for (const QString &c : columns())
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QVariantMap CustomerRepository::load(qint64 customId)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    // Only the first matching row is read. No row gives an empty map, which save treats as a
    // deleted customer.
    return q.next() ? rowOf(q) : QVariantMap();
}

bool CustomerRepository::exists(qint64 customId)
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomId = ?"), {customId}) > 0;
}

std::optional<CustomerRepository::TooLong> CustomerRepository::firstTooLong(const QVariantMap &changes)
{
    // The lengths the database declares: the memo column, widened by an upgrade, has none.
    const QHash<QString, int> lengths = Db::dialect().textLengths(Db::connection(), QStringLiteral("S_CustomInfo"));
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // The keys of the lengths map are lower-case, so the change key is lowered to look it up.
        // A column with no declared length (value 0) or a date column is skipped.
        const int limit = lengths.value(it.key().toLower());
        if (limit <= 0 || isDateColumn(it.key()))
            continue;
        // Characters as the database counts them.
        const qsizetype length = withoutNul(it.value()).toString().toUcs4().size();
        if (length <= limit)
            continue;
        // The message names the field by its CustomerFields label when one is found, else by the
        // column name. Only the first over-long change in key order is reported; for example, a
        // limit of 20 with 21 code points gives a message carrying 20 and 21.
        const CustomerFields::Field *field = CustomerFields::find(it.key());
        return TooLong{it.key(), QStringLiteral("“%1”太长：最多%2个字，现在有%3个字。")
                                     .arg(field ? field->label : it.key())
                                     .arg(limit)
                                     .arg(length)};
    }
    return std::nullopt;
}

CustomerRepository::SaveResult CustomerRepository::save(const SaveRequest &request)
{
    // Column names are checked against the table, so only known identifiers reach the SQL text.
    QVariantMap changes;
    // Each key is mapped to the table's spelling. An unknown key, or CustomId, throws before
    // anything is read or written.
    for (auto it = request.changes.begin(); it != request.changes.end(); ++it) {
        const QString col = canonicalColumn(it.key());
        if (col.isEmpty() || col.compare(QLatin1String("CustomId"), Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("未知字段：") + it.key());
        changes.insert(col, it.value());
    }
    // This check runs before the transaction is opened, so an over-long text throws without a
    // query on the customer row.
    if (const auto tooLong = firstTooLong(changes))
        throw DbError(tooLong->message);
    // has and set go through canonicalColumn, so mixed-case literals such as "curDate" reach the
    // same key as the mapped changes.
    auto has = [&](const char *c) { return changes.contains(canonicalColumn(QLatin1String(c))); };
    auto set = [&](const char *c, const QVariant &v) { changes.insert(canonicalColumn(QLatin1String(c)), v); };

    // Every write below comes before tx.commit() at the end, so a throw anywhere in between skips
    // the commit.
    Transaction tx;
    // Any id of zero or below means an insert. A positive id whose row is gone throws instead of
    // inserting again.
    const bool isNew = request.customId <= 0;
    QVariantMap before = isNew ? QVariantMap() : load(request.customId);
    if (!isNew && before.isEmpty())
        throw DbError(QStringLiteral("该客户已被删除。"));

    // merged (the stored row overlaid with the changes) is used only for the category check; the
    // writes below use changes alone.
    QVariantMap merged = before;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        merged.insert(it.key(), it.value());

    const qint64 nodeId = merged.value(canonicalColumn(QStringLiteral("nodeId"))).toLongLong();
    // Throws for a missing or non-positive nodeId, and for one with no S_ClassType row, whether
    // the customer is new or existing.
    if (nodeId <= 0 || Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_ClassType WHERE ClassId = ?"), {nodeId}) == 0)
        throw DbError(QStringLiteral("请选择目录！"));

    // A new row gets today's curDate and empty userDefField3 and postCode unless the request gives
    // them; storedValue later turns those empties into a single space.
    if (isNew) {
        if (!has("curDate"))
            set("curDate", Clock::current().today());
        for (const char *c : {"userDefField3", "postCode"})
            if (!has(c))
                set(c, QString());
    }
    // Returns a column's value after this save: the change when there is one, else the stored
    // value, which is empty for a new row.
    const auto valueOf = [&](const char *c) {
        const QString col = canonicalColumn(QLatin1String(c));
        return changes.contains(col) ? changes.value(col) : before.value(col);
    };
    // Turns a date value into text only to test whether it is empty; an invalid QDate counts as
    // empty.
    auto dateText = [](const QVariant &v) {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QString();
        return v.toString().trimmed();
    };
    // AlarmDate is never left empty, even on an existing row that stored none: it falls back to
    // curDate, or to today when curDate is empty as well. For example, a new customer with no
    // dates gets curDate = today, and AlarmDate gets that curDate as ISO text.
    if (dateText(valueOf("AlarmDate")).isEmpty()) {
        const QString cur = dateText(valueOf("curDate"));
        set("AlarmDate", cur.isEmpty() ? QVariant(Clock::current().today()) : QVariant(cur));
    }

    QStringList cols;
    QVariantList values;
    QVariantMap cardValues; // written by the card's owner
    // Card columns are set aside for CardAccount::writeColumns, which runs after the row exists,
    // so a new customer's id is known by then. The other columns form the INSERT or UPDATE list,
    // and every value, card or not, is converted by storedValue.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (CardAccount::isCardColumn(it.key())) {
            cardValues.insert(it.key(), storedValue(it.key(), it.value()));
            continue;
        }
        cols << it.key();
        values << storedValue(it.key(), it.value());
    }

    qint64 id = request.customId;
    if (isNew) {
        // The new key comes from Sql::lastInsertId on this insert's query.
        QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo(%1) VALUES(%2)")
                                    .arg(cols.join(QLatin1Char(',')), marks(cols.size())),
                                values);
        id = Sql::lastInsertId(q);
    } else if (!cols.isEmpty()) {
        QStringList assigns;
        for (const QString &c : cols)
            assigns << c + QStringLiteral(" = ?");
        // The id is bound last to match the WHERE placeholder that follows the SET list.
        values << id;
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET %1 WHERE CustomId = ?").arg(assigns.join(QLatin1Char(','))),
                 values);
    }
    // Runs for new and existing customers alike, with an empty map when no card column changed.
    CardAccount::writeColumns(id, cardValues);

    // The row is reloaded so that the links and reminders see the stored values, including the
    // defaults and conversions made above.
    const QVariantMap after = load(id);
    const QString mobile = after.value(canonicalColumn(QStringLiteral("mobileNo"))).toString();
    const QString tel = after.value(canonicalColumn(QStringLiteral("ContactTel"))).toString();

    // Runs only when the editor flagged a mobile change and the saved number is not empty.
    // Received SMS from that number take the category name, name, company and carrier, and
    // unassigned call records (CustomId -1) whose userDefField5 equals the number are given this
    // customer.
    if (request.mobileChanged && !mobile.isEmpty()) {
        const QVariant nodeName =
            Sql::scalar(QStringLiteral("SELECT nodeName FROM S_ClassType WHERE ClassId = ?"), {nodeId});
        Sql::run(
            QStringLiteral("UPDATE Receive_sms SET nodeName = ?, CustomName = ?, CustomCompany = ?, MobileType = ? "
                           "WHERE MobileNo = ?"),
            {nodeName.toString(), after.value(QStringLiteral("CustomName")).toString(),
             after.value(QStringLiteral("CustomCompany")).toString(),
             after.value(QStringLiteral("MobileType")).toString(), mobile});
        Sql::run(QStringLiteral("UPDATE S_TelRecord SET CustomId = ? WHERE CustomId = -1 AND userDefField5 = ?"),
                 {id, mobile});
    }
    // Runs only for a flagged telephone change with a non-blank value. Backslash, percent and
    // underscore in the record's number are escaped, so the number matches literally as a
    // substring of the saved list: a record holding 5551234 matches a list "5551234,5559876".
    if (request.telChanged && !tel.trimmed().isEmpty()) {
        // A call from a fixed number belongs to the customer whose telephone list contains that number.
        Sql::run(QStringLiteral("UPDATE S_TelRecord SET CustomId = ? WHERE CustomId = -1 AND LENGTH(userDefField4) > 0 "
                                "AND ? LIKE '%' || REPLACE(REPLACE(REPLACE(userDefField4, '\\', '\\\\'), '%', '\\%'), "
                                "'_', '\\_') || '%' ESCAPE '\\'"),
                 {id, tel});
    }

    SaveResult result;
    result.customId = id;
    // cardLogged is whatever CardAccount::logEdit returns for the before/after pair; before is an
    // empty map for a new customer.
    result.cardLogged = CardAccount::logEdit(id, before, after);

    // Each reminder is sent only when its change was flagged, and it is built from the reloaded
    // row.
    if (request.birthdayReminderChanged)
        ReminderSink::current().DoMyEvent(CustomerReminders::birthday(id, after, Clock::current().today()));
    if (request.expiryChanged)
        ReminderSink::current().DoMyEvent(CustomerReminders::serviceExpiry(id, after));

    tx.commit();
    return result;
}

CustomerRepository::DeleteResult CustomerRepository::remove(const QList<qint64> &ids)
{
    DeleteResult result;
    Transaction tx;
    // Each slice is checked and deleted on its own, but all slices share one transaction,
    // committed after the last one.
    forSlices(ids, [&](const QVariantList &slice) {
        const QString in = marks(slice.size());
        // A customer with a row in S_SaleMaster or S_CustomSale is refused, and its name is
        // collected in query order.
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT CustomId, CustomName FROM S_CustomInfo WHERE CustomId IN (%1) AND "
                           "(EXISTS (SELECT 1 FROM S_SaleMaster s WHERE s.CustomID = S_CustomInfo.CustomId) "
                           "OR EXISTS (SELECT 1 FROM S_CustomSale o WHERE o.CustomId = S_CustomInfo.CustomId))")
                .arg(in),
            slice);
        QSet<qint64> refused;
        while (q.next()) {
            refused.insert(q.value(0).toLongLong());
            result.refusedNames << q.value(1).toString();
        }
        // The remaining ids keep the slice's order, in a typed list for the result and a QVariant
        // list for binding.
        QList<qint64> doomed;
        QVariantList doomedValues;
        for (const QVariant &v : slice) {
            if (!refused.contains(v.toLongLong())) {
                doomed << v.toLongLong();
                doomedValues << v;
            }
        }
        // A slice whose customers are all refused deletes nothing and removes no reminders.
        if (doomed.isEmpty())
            return;
        // Reminders are removed before the rows, inside the same transaction.
        ReminderSink::current().removeCustomerReminders(doomed);
        Sql::run(QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId IN (%1)").arg(marks(doomed.size())),
                 doomedValues);
        result.deleted += doomed;
    });
    tx.commit();
    return result;
}

QStringList CustomerRepository::namesWithBalance(const QList<qint64> &ids)
{
    QStringList names;
    // This is read-only and uses no transaction. A name is kept only when Money::toFen of the
    // balance is also non-zero, a second test after the SQL's <> 0.
    forSlices(ids, [&](const QVariantList &slice) {
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT CustomName, RemainMoney FROM S_CustomInfo WHERE CustomId IN (%1) "
                                     "AND RemainMoney IS NOT NULL AND RemainMoney <> 0")
                          .arg(marks(slice.size())),
                      slice);
        while (q.next())
            if (Money::toFen(q.value(1).toDouble()) != 0)
                names << q.value(0).toString();
    });
    return names;
}

int CustomerRepository::move(const QList<qint64> &ids, qint64 nodeId)
{
    int moved = 0;
    Transaction tx;
    forSlices(ids, [&](QVariantList slice) {
        const QString in = marks(slice.size());
        // The slice is taken by value so that nodeId can be put first, matching the SET
        // placeholder that comes before the IN list. moved sums what Sql::run returns for each
        // slice.
        slice.prepend(nodeId);
        moved += Sql::run(QStringLiteral("UPDATE S_CustomInfo SET nodeId = ? WHERE CustomId IN (%1)").arg(in), slice);
    });
    tx.commit();
    return moved;
}

int CustomerRepository::fillCarrier(const QList<qint64> &ids)
{
    int changed = 0;
    Transaction tx;
    forSlices(ids, [&](const QVariantList &slice) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomId, mobileNo, MobileType FROM S_CustomInfo "
                                               "WHERE CustomId IN (%1) AND LENGTH(mobileNo) > 6")
                                    .arg(marks(slice.size())),
                                slice);
        // Only mobile numbers longer than six characters are read. All updates of a slice are
        // gathered first and run after the SELECT has been read to the end.
        QList<QPair<qint64, QString>> updates;
        while (q.next()) {
            const QString carrier = CustomerRules::carrierOf(q.value(1).toString());
            // A row is updated only when the computed carrier text differs from the stored
            // MobileType.
            if (carrier != q.value(2).toString())
                updates.append({q.value(0).toLongLong(), carrier});
        }
        for (const auto &u : updates)
            changed += Sql::run(QStringLiteral("UPDATE S_CustomInfo SET MobileType = ? WHERE CustomId = ?"),
                                {u.second, u.first});
    });
    tx.commit();
    return changed;
}

namespace {

// Typed text as the look-ups below take it, by the search's rule; nothing when it is longer than a search
// takes, which no saved number or name can contain.
std::optional<QString> lookupText(const QString &typed)
{
    const QString text = CustomerSearch::cleaned(typed);
    // Length is counted in code points (toUcs4), matching how the columns are measured. Over-long
    // text gives nullopt, and every caller then returns nothing.
    if (text.toUcs4().size() > CustomerSearch::kMaxTextLength)
        return std::nullopt;
    return text;
}

} // namespace

QList<qint64> CustomerRepository::idsWithMobileLike(const QString &mobile)
{
    // Matches a substring through Sql::likeContains and the escape clause from Sql::likeEscape,
    // using the text as lookupText cleaned it.
    const auto text = lookupText(mobile);
    if (!text)
        return {};
    return idList(
        Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE mobileNo LIKE ?") + Sql::likeEscape(),
                  {Sql::likeContains(*text)}));
}

std::optional<CustomerRepository::MobileOwner> CustomerRepository::ownerOfMobile(const QString &mobile)
{
    // Matches the trimmed number exactly; blank input returns nothing without a query.
    const QString number = mobile.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT c.CustomId, c.CustomName, c.MobileType, t.nodeName FROM S_CustomInfo c "
                                 "LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId WHERE c.mobileNo = ? "
                                 "ORDER BY c.CustomId LIMIT 1"),
                  {number});
    // The LEFT JOIN keeps a customer whose category row is gone, with an empty nodeName; ORDER BY
    // CustomId with LIMIT 1 picks the lowest key among customers sharing the number.
    if (!q.next())
        return std::nullopt;
    MobileOwner owner;
    owner.customId = q.value(0).toLongLong();
    owner.customName = q.value(1).toString();
    owner.mobileType = q.value(2).toString();
    owner.nodeName = q.value(3).toString();
    return owner;
}

QList<qint64> CustomerRepository::idsWithMobile(const QString &mobile)
{
    const QString number = mobile.trimmed();
    if (number.isEmpty())
        return {};
    // Uses the same trimming and blank rule as ownerOfMobile, but returns every customer holding
    // the number.
    return idList(
        Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE mobileNo = ? ORDER BY CustomId"), {number}));
}

QList<qint64> CustomerRepository::idsWithName(const QString &name)
{
    // Matches exactly, without trimming. No ORDER BY is given, so the ids come in the order the
    // database returns them.
    return idList(Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomName = ?"), {name}));
}

QList<qint64> CustomerRepository::idsWithNumber(const QString &customNo)
{
    return idList(Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomNo = ? ORDER BY CustomId"),
                            {customNo}));
}

QList<qint64> CustomerRepository::idsWithTelephoneLike(const QString &telephone)
{
    const auto text = lookupText(telephone);
    if (!text)
        return {};
    // Uses the same rule as idsWithMobileLike, applied to ContactTel.
    return idList(
        Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE ContactTel LIKE ?") + Sql::likeEscape(),
                  {Sql::likeContains(*text)}));
}

QList<QVariantMap> CustomerRepository::sameCompany(const QString &company, qint64 exceptId)
{
    QList<QVariantMap> rows;
    // An empty company returns no rows, so customers with no company are never grouped together;
    // exceptId leaves out the customer being edited.
    if (company.isEmpty())
        return rows;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomCompany = ? AND CustomId <> ? "
                                           "ORDER BY CustomId"),
                            {company, exceptId});
    while (q.next())
        rows << rowOf(q);
    return rows;
}

QStringList CustomerRepository::companiesLike(const QString &name)
{
    QStringList out;
    const auto typed = lookupText(name);
    // Returns nothing for empty cleaned text or for text over the search limit.
    if (!typed || typed->isEmpty())
        return out;
    // The query binds three values in order: the substring pattern for stored names containing the
    // typed text, the typed length in code points, and the typed text for stored names it
    // contains, escaped as in the telephone match. For example, typed "Acme Trading Ltd" finds a
    // stored "Acme Trading" by the second branch.
    const QString &text = *typed;
    // A stored name can only be inside the typed one when it is no longer, and only such names become a
    // pattern: one over-long stored name would otherwise make the pattern too long for every look-up.
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT DISTINCT CustomCompany FROM S_CustomInfo WHERE LENGTH(CustomCompany) > 0 AND "
                       "(CustomCompany LIKE ? ESCAPE '\\' OR (LENGTH(CustomCompany) <= ? AND ? LIKE '%' || "
                       "REPLACE(REPLACE(REPLACE(CustomCompany, '\\', '\\\\'), '%', '\\%'), '_', '\\_') || '%' "
                       "ESCAPE '\\')) ORDER BY CustomCompany"),
        {Sql::likeContains(text), text.toUcs4().size(), text});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QSet<qint64> CustomerRepository::idsWithSharedMobile()
{
    QSet<qint64> ids;
    // The subquery groups non-empty mobile numbers held by two or more rows, and every row holding
    // one of them is returned, so two customers sharing a number give both ids.
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE mobileNo IN (SELECT mobileNo FROM "
                                 "S_CustomInfo WHERE LENGTH(mobileNo) > 0 GROUP BY mobileNo HAVING COUNT(*) > 1)"));
    while (q.next())
        ids.insert(q.value(0).toLongLong());
    return ids;
}

QString CustomerRepository::notContactedBound(int days, const QDate &today)
{
    // The bound is today minus days, as storage text. AlarmDate is compared as text, which orders
    // like dates for the ISO text storedValue writes; days = 30 gives the text of the date 30 days
    // before today.
    return Dates::toStorage(today.addDays(-days));
}

qint64 CustomerRepository::countNotContacted(int days, const QDate &today)
{
    // Zero or negative days count nothing without a query; AlarmDate > '' leaves out empty and
    // null dates.
    if (days < 1)
        return 0;
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE AlarmDate > '' AND AlarmDate < ?"),
                      {notContactedBound(days, today)});
}
