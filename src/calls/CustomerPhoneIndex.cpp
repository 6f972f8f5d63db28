/*
 * Keeps a table of normalised phone entries per customer and answers caller lookups from it.
 * entriesFor turns a customer's mobile and telephone fields into kind-tagged entries. refresh
 * rebuilds those entries for every customer queued in S_CustomPhoneDirty, in chunked transactions,
 * and CatchUp runs it on a background thread. find first refreshes, unless a catch-up is running
 * (tracked by the shared counter g_catchingUp). It then queries S_CustomPhone according to the
 * caller's kind, and for keys of five or more characters falls back to the customer text search
 * when the index finds nobody.
 */
#include "CustomerPhoneIndex.h"

#include "CallSchema.h"

#include "customers/CustomerSearch.h"

#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

namespace CustomerPhoneIndex {

namespace {

// Appends the entries of one number text, skipping any entry already in out. Equality compares
// phone and kind, so one phone may appear under two kinds. Nothing is added when split's number
// part is shorter than three characters. If split gives a long-distance number with area code 0512
// and local part 6543210, the whole number goes in as 'F' and 6543210 as 'L'. Without a recognised
// area code only the 'F' entry is added.
void addNumber(QList<Entry> &out, const QString &text, const CityTable &cities)
{
    const PhoneNumber::Parts p = PhoneNumber::split(text, cities);
    if (p.number.size() < 3)
        return;
    const auto add = [&](const QString &phone, char kind) {
        const Entry e{phone, kind};
        if (!phone.isEmpty() && !out.contains(e))
            out.append(e);
    };
    switch (p.kind) {
    case PhoneNumber::Kind::Mobile:
        add(p.mobileNumber, 'F');
        break;
    case PhoneNumber::Kind::LongDistance:
        add(p.number, 'F');
        if (!p.areaCode.isEmpty())
            add(p.localNumber, 'L');
        break;
    case PhoneNumber::Kind::Other:
        add(p.number, 'B');
        break;
    }
}

} // namespace

// Mobile entries come first, then those found in the telephone text in order of appearance. A
// blank mobile field adds nothing.
QList<Entry> entriesFor(const QString &mobile, const QString &telephone, const CityTable &cities)
{
    QList<Entry> out;
    if (!mobile.trimmed().isEmpty())
        addNumber(out, mobile, cities);
    // A telephone field may hold several numbers with words around them ("0512-6543210 转 8, 手机 139...").
    static const QRegularExpression number(QStringLiteral(
        "\\+?[0-9\\x{FF10}-\\x{FF19}][0-9\\x{FF10}-\\x{FF19}\\-()\\x{FF08}\\x{FF09} ]*[0-9\\x{FF10}-\\x{FF19}]"));
    // Each match must start with an optional "+" and a digit (ASCII or full-width) and end with a
    // digit, so it is at least two digits long. In "0512-6543210 转 8" only "0512-6543210" matches;
    // the lone "8" does not.
    for (auto it = number.globalMatch(telephone); it.hasNext();)
        addNumber(out, it.next().captured(), cities);
    return out;
}

namespace {
// Number of catch-up threads running; find skips its own refresh while it is above zero.
std::atomic_int g_catchingUp{0};
// Customers re-indexed per transaction; a chunk with fewer rows than this means the dirty queue is
// drained.
constexpr int kChunk = 2000;
} // namespace

// Each pass reads up to kChunk dirty ids, left-joined to S_CustomInfo so that an id with no
// customer row still comes back. For each id it deletes the old entries and the dirty mark, then
// inserts fresh entries. Everything is committed together at the end of the pass. With 4500 dirty
// customers the passes handle 2000, 2000 and 500 rows and the result is 4500. With exactly 4000, a
// third pass reads 0 rows and stops. A DbError leaves before tx.commit(), so that chunk is not
// committed.
int refresh(QSqlDatabase db, const CityTable &cities, const std::atomic_bool *stop)
{
    CallSchema::ensure(db);
    int done = 0;
    while (!(stop && *stop)) {
        Transaction tx(db);
        QSqlQuery rows =
            Sql::exec(QStringLiteral("SELECT d.CustomId, c.mobileNo, c.ContactTel FROM "
                                     "(SELECT CustomId FROM S_CustomPhoneDirty ORDER BY CustomId LIMIT ?) d "
                                     "LEFT JOIN S_CustomInfo c ON c.CustomId = d.CustomId"),
                      {kChunk}, db);
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM S_CustomPhone WHERE CustomId = ?"));
        QSqlQuery clean(db);
        clean.prepare(QStringLiteral("DELETE FROM S_CustomPhoneDirty WHERE CustomId = ?"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO S_CustomPhone(CustomId, Phone, PhoneKind) VALUES (?, ?, ?)"));
        const auto run = [](QSqlQuery &q) {
            if (!q.exec())
                throw DbError(q.lastError().text(), q.lastQuery());
        };
        int chunk = 0;
        while (rows.next()) {
            const qint64 id = rows.value(0).toLongLong();
            remove.addBindValue(id);
            run(remove);
            clean.addBindValue(id);
            run(clean);
            // A missing customer, or one with both fields null, only loses its entries.
            if (!rows.value(1).isNull() || !rows.value(2).isNull()) {
                for (const Entry &e : entriesFor(rows.value(1).toString(), rows.value(2).toString(), cities)) {
                    insert.addBindValue(id);
                    insert.addBindValue(e.phone);
                    // PhoneKind is stored as a one-character string.
                    insert.addBindValue(QString(QLatin1Char(e.kind)));
                    run(insert);
                }
            }
            ++chunk;
        }
        tx.commit();
        done += chunk;
        if (chunk < kChunk)
            break;
    }
    return done;
}

CatchUp::CatchUp() = default;

CatchUp::~CatchUp()
{
    stop();
}

// Does nothing while a thread is running. The schema is ensured on the calling thread before the
// worker starts. The counter is raised before the thread starts, so find stops refreshing at once.
// A finished previous thread object is deleted here. Up to five refresh attempts are made; chunks
// committed by a failed attempt stay done, so a retry only sees the customers still marked dirty.
void CatchUp::start()
{
    if (running())
        return;
    CallSchema::ensure(Db::connection());
    m_stop = false;
    delete m_thread;
    ++g_catchingUp;
    m_thread = QThread::create([this] {
        // A window's write between this chunk's read and its first write spoils the chunk (SQLite keeps
        // the reader's snapshot); the chunk is simply done again.
        for (int attempt = 0; attempt < 5 && !m_stop; ++attempt) {
            try {
                refresh(Db::connection(), CityTable::shipped(), &m_stop);
                break;
            } catch (const DbError &e) {
                qWarning("phone index catch-up: %s", qPrintable(e.message()));
            }
        }
        // The worker closes its own connection before lowering the counter.
        Db::closeConnection();
        --g_catchingUp;
    });
    m_thread->setObjectName(QStringLiteral("phone-index"));
    m_thread->start(QThread::LowPriority);
}

// refresh checks m_stop only between chunks, so wait() can last one chunk. The destructor calls
// this, so the thread never outlives the m_stop it reads.
void CatchUp::stop()
{
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool CatchUp::running() const
{
    return m_thread && m_thread->isRunning();
}

// The refresh before the query lets a just-edited customer be found. A LongDistance caller also
// matches customers who wrote only the local part ('B'). An Other caller matches both 'B' and 'L'
// entries, which is why the query uses DISTINCT.
QList<qint64> find(const PhoneNumber::Parts &caller, int limit, QSqlDatabase db, const CityTable &cities)
{
    // While a catch-up runs it holds the changed customers; a call does not wait for it.
    if (g_catchingUp == 0)
        refresh(db, cities);
    if (caller.searchKey.isEmpty())
        return {};
    QString where;
    QVariantList values;
    switch (caller.kind) {
    case PhoneNumber::Kind::Mobile:
        where = QStringLiteral("Phone = ? AND PhoneKind = 'F'");
        values = {caller.mobileNumber};
        break;
    case PhoneNumber::Kind::LongDistance:
        // The whole number, or the local part of it written without an area code.
        where = QStringLiteral("(Phone = ? AND PhoneKind = 'F')");
        values = {caller.number};
        if (!caller.areaCode.isEmpty()) {
            where += QStringLiteral(" OR (Phone = ? AND PhoneKind = 'B')");
            values << caller.localNumber;
        }
        break;
    case PhoneNumber::Kind::Other:
        // A local call: numbers written without an area code and local parts of long-distance numbers.
        where = QStringLiteral("Phone = ? AND PhoneKind IN ('B', 'L')");
        values = {caller.number};
        break;
    }
    // limit is bound last, to the final "?" of the query.
    values << limit;
    QList<qint64> ids;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT DISTINCT CustomId FROM S_CustomPhone WHERE ") + where +
                                QStringLiteral(" ORDER BY CustomId LIMIT ?"),
                            values, db);
    while (q.next())
        ids.append(q.value(0).toLongLong());
    // The fallback runs only when the index found nobody and the key has at least five characters;
    // a four-character key returns empty.
    if (!ids.isEmpty() || caller.searchKey.size() < 5)
        return ids;
    // Last resort: the number written inside other text in the fields, through the customer search's substring
    // index, so a stranger's call does not scan every customer.
    CustomerSearch::Criteria criteria;
    criteria.set(CustomerSearch::Text::Phone, caller.searchKey);
    // The built condition may refer to the category table, hence the join on S_ClassType as t.
    const CustomerSearch::Where w = CustomerSearch::build(criteria, db);
    QVariantList bound = w.values;
    bound << limit;
    q = Sql::exec(
        QStringLiteral("SELECT c.CustomId FROM S_CustomInfo c LEFT JOIN S_ClassType t ON c.nodeId = t.ClassId "
                       "WHERE ") +
            w.sql + QStringLiteral(" ORDER BY c.CustomId LIMIT ?"),
        bound, db);
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

} // namespace CustomerPhoneIndex
