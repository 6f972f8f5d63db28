/*
 * Keeps the outgoing SMS queue in the database: Ready_sms holds waiting messages, and a row in
 * S_SmsSending marks one that a sender has claimed but not yet settled. Messages enter through
 * enqueue or enqueueStaged, which refuse bad numbers and empty texts, then raise the shared add
 * flag and signal the Notifier. A sender picks a row with nextSendable and takes it with claim.
 * After sending it calls settle, which logs through SmsLog and removes both rows, or release to
 * put the row back. Claims that outlive their sender appear in unknownState and are closed with
 * settleUnknown.
 */
#include "telephony/SmsQueue.h"
#include "telephony/SmsLog.h"

#include "common/Dates.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <algorithm>
#include <atomic>

namespace SmsQueue {
namespace {

// Raised by setAddFlag and cleared by takeAddFlag. The exchange merges several raises between two
// takes into one, and a raise after a take stays set for the next.
std::atomic<bool> g_addFlag{false};

// Appended after a WHERE clause to drop every claimed row. It names Ready_sms unaliased, so it
// fits only queries whose FROM is Ready_sms itself.
const QString kNotClaimed = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM S_SmsSending c WHERE c.ReadySmsId = "
                                           "Ready_sms.ReadySmsId)");

// Reads by column name, so the query must select all six columns, as SELECT * and r.* do.
QueuedSms readRow(const QSqlQuery &q)
{
    QueuedSms s;
    s.id = q.value(QStringLiteral("ReadySmsId")).toLongLong();
    s.smsInfo = q.value(QStringLiteral("SmsInfo")).toString();
    s.mobileNo = q.value(QStringLiteral("MobileNo")).toString();
    s.nodeName = q.value(QStringLiteral("NodeName")).toString();
    s.customName = q.value(QStringLiteral("CustomName")).toString();
    s.mobileType = q.value(QStringLiteral("MobileType")).toString();
    return s;
}

// A null QString is bound as an empty string, so the optional columns receive '' instead of a null
// value.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

// The stored MobileType values for the two carriers; All gives an empty string, and
// carrierFilterValues never asks for it.
QString carrierText(Carrier c)
{
    switch (c) {
    case Carrier::Unicom:
        return QStringLiteral("联通");
    case Carrier::Mobile:
        return QStringLiteral("移动");
    case Carrier::All:
        break;
    }
    return {};
}

} // namespace

QString EnqueueResult::message() const
{
    // With no refusals the message is empty. At most 20 refusals are listed, then "……" when there
    // are more; trimmed drops the leading blank of a row with no name.
    if (rejected.isEmpty())
        return {};
    QStringList lines;
    lines << QStringLiteral("以下%1条短信没有加入待发列表：").arg(rejected.size());
    const int shown = qMin<int>(int(rejected.size()), 20);
    for (int i = 0; i < shown; ++i) {
        const Rejected &r = rejected[i];
        lines << QStringLiteral("%1 %2：%3").arg(r.customName, r.mobileNo, r.reason).trimmed();
    }
    if (rejected.size() > shown)
        lines << QStringLiteral("……");
    return lines.join(QLatin1Char('\n'));
}

// The value written to WhoSend for every queued row.
QString sendLabel()
{
    return QStringLiteral("默认");
}

QString numberProblem(const QString &mobileNo)
{
    // Works on the trimmed number. A '+' is allowed only as the first character and is not
    // counted, so "+86138" has 5 digits; 3 to 20 digits are accepted.
    const QString n = mobileNo.trimmed();
    if (n.isEmpty())
        return QStringLiteral("手机号码为空。");
    int digits = 0;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (c == QLatin1Char('+') && i == 0)
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("手机号码只能由数字组成（可以以+开头）。");
        ++digits;
    }
    if (digits < 3)
        return QStringLiteral("手机号码太短。");
    if (digits > 20)
        return QStringLiteral("手机号码太长。");
    return {};
}

QString textProblem(const QString &smsInfo)
{
    // Only an empty text is refused; a text of blanks passes.
    return smsInfo.isEmpty() ? QStringLiteral("短信内容为空。") : QString();
}

void ensureTables()
{
    // Remembered per thread and per database file, so each thread checks again after the file
    // changes. It is set only after any change commits, so a call left by an exception checks
    // again next time.
    static thread_local QString checkedFile;
    QSqlDatabase db = Db::connection();
    if (checkedFile == Db::databaseFile())
        return;
    const Dialect &dialect = Db::dialect(db);
    // The log keeps the whole text, so a resend from the log never sends a cut message. SQLite keeps any
    // length in a VARCHAR column already; a server's column must become unlimited text.
    if (&dialect == &Dialect::sqlite()) {
        checkedFile = Db::databaseFile();
        return;
    }
    ColumnDef memo;
    memo.name = QStringLiteral("SmsInfo");
    memo.type = ColType::Memo;
    // The declared type is compared in upper case; only a mismatch changes the column, inside its
    // own transaction.
    const QString wanted = dialect.columnType(memo).toUpper();
    if (dialect.declaredType(db, QStringLiteral("S_SmsLog"), memo.name) != wanted) {
        Transaction tx(db);
        dialect.changeColumnType(db, QStringLiteral("S_SmsLog"), memo.name, memo);
        tx.commit();
    }
    checkedFile = Db::databaseFile();
}

// Commits before raising the flag, so a listener woken by queueChanged already sees the new rows;
// nothing is signalled when every message was refused.
EnqueueResult enqueue(const QList<NewSms> &messages)
{
    EnqueueResult result;
    {
        Transaction tx;
        result = enqueue(tx, messages);
        tx.commit();
    }
    if (result.queued > 0)
        setAddFlag();
    return result;
}

// Works in the caller's transaction and neither commits nor raises the flag. A refused message is
// recorded and skipped. A failed insert throws DbError, leaving the earlier inserts inside the
// caller's transaction.
EnqueueResult enqueue(Transaction &tx, const QList<NewSms> &messages)
{
    EnqueueResult result;
    QSqlQuery insert(tx.database());
    insert.prepare(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, "
                                  "priorType, WhoSend) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const NewSms &m : messages) {
        QString why = numberProblem(m.mobileNo);
        if (why.isEmpty())
            why = textProblem(m.smsInfo);
        if (!why.isEmpty()) {
            result.rejected.append({m.mobileNo, m.customName, why});
            continue;
        }
        insert.addBindValue(m.smsInfo);
        insert.addBindValue(m.mobileNo.trimmed());
        insert.addBindValue(text(m.nodeName));
        insert.addBindValue(text(m.customName));
        insert.addBindValue(text(m.mobileType));
        // priorType is 0 for a single message and an integer NULL otherwise.
        insert.addBindValue(m.single ? QVariant(0) : QVariant(QMetaType(QMetaType::Int)));
        insert.addBindValue(sendLabel());
        if (!insert.exec())
            throw DbError(insert.lastError().text(), insert.lastQuery());
        ++result.queued;
    }
    return result;
}

// Works in one transaction. Refused staging rows of this owner are reported and deleted, the rest
// are copied in staging order, and the owner's staging rows are then cleared.
EnqueueResult enqueueStaged(const QString &owner)
{
    ensureTables();
    EnqueueResult result;
    QSqlDatabase db = Db::connection();
    const QString mine = QStringLiteral(" WHERE %1 = ?").arg(SchemaDefs::stagingOwnerColumn());
    {
        Transaction tx(db);
        // Only the numbers are read back for the check (the texts stay in the database); the few refused rows
        // are then read whole for the message and deleted.
        QList<qint64> bad;
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT TempReadySmsID, MobileNo FROM Temp_Ready_sms") + mine, {owner}, db);
        while (q.next())
            if (!numberProblem(q.value(1).toString()).isEmpty())
                bad.append(q.value(0).toLongLong());
        q = Sql::exec(QStringLiteral("SELECT TempReadySmsID FROM Temp_Ready_sms") + mine +
                          QStringLiteral(" AND (SmsInfo IS NULL OR SmsInfo = '')"),
                      {owner}, db);
        while (q.next())
            bad.append(q.value(0).toLongLong());
        q.finish();
        // A row with both a bad number and an empty text is found by both queries; sort and unique
        // leave one id each, so it is reported and deleted once.
        std::sort(bad.begin(), bad.end());
        bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
        if (!bad.isEmpty()) {
            QSqlQuery row(db), del(db);
            row.setForwardOnly(true);
            row.prepare(
                QStringLiteral("SELECT MobileNo, CustomName, SmsInfo FROM Temp_Ready_sms WHERE TempReadySmsID = ?"));
            del.prepare(QStringLiteral("DELETE FROM Temp_Ready_sms WHERE TempReadySmsID = ?"));
            for (const qint64 id : bad) {
                row.addBindValue(id);
                if (!row.exec())
                    throw DbError(row.lastError().text(), row.lastQuery());
                // A row that is gone gives no report, but its delete still runs. The reason is
                // recomputed number first, the same order as enqueue.
                if (row.next()) {
                    const QString number = row.value(0).toString();
                    QString why = numberProblem(number);
                    if (why.isEmpty())
                        why = textProblem(row.value(2).toString());
                    result.rejected.append({number, row.value(1).toString(), why});
                }
                row.finish();
                del.addBindValue(id);
                if (!del.exec())
                    throw DbError(del.lastError().text(), del.lastQuery());
            }
        }
        // The copy runs after the deletes, so refused rows never reach Ready_sms. ORDER BY gives
        // the new ReadySmsId values the staging order, and the bound values follow the
        // placeholders: label, then owner.
        result.queued = Sql::run(
            QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend) "
                           "SELECT SmsInfo, trim(MobileNo), NodeName, CustomName, MobileType, ? FROM Temp_Ready_sms") +
                mine + QStringLiteral(" ORDER BY TempReadySmsID"),
            {sendLabel(), owner}, db);
        // SQLite empties a whole table far faster than it deletes its rows one by one, and holds the write lock
        // here, so no one else's rows can arrive between the look and the delete.
        const bool onlyMine =
            &Db::dialect(db) == &Dialect::sqlite() &&
            Sql::count(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Temp_Ready_sms WHERE %1 IS NULL OR %1 <> ? "
                                      "LIMIT 1) x")
                           .arg(SchemaDefs::stagingOwnerColumn()),
                       {owner}, db) == 0;
        // onlyMine holds only on SQLite when no staging row has another or a null owner; then the
        // whole table is emptied, otherwise only this owner's rows are deleted.
        Sql::run(QStringLiteral("DELETE FROM Temp_Ready_sms") + (onlyMine ? QString() : mine),
                 onlyMine ? QVariantList() : QVariantList{owner}, db);
        tx.commit();
    }
    if (result.queued > 0)
        setAddFlag();
    return result;
}

void setAddFlag()
{
    // Set before emitting, so a slot that calls addFlag or takeAddFlag already sees it.
    g_addFlag = true;
    emit Notifier::instance().queueChanged();
}

bool takeAddFlag()
{
    return g_addFlag.exchange(false);
}
bool addFlag()
{
    return g_addFlag;
}

Notifier &Notifier::instance()
{
    // Created on first use and shared by the whole process.
    static Notifier n;
    return n;
}

// Must be paired with carrierFilterValues: the one placeholder here matches the one value there,
// and All adds neither.
QString carrierFilterSql(Carrier carrier)
{
    return carrier == Carrier::All ? QString() : QStringLiteral(" AND MobileType = ?");
}

QVariantList carrierFilterValues(Carrier carrier)
{
    return carrier == Carrier::All ? QVariantList() : QVariantList{carrierText(carrier)};
}

// Keeps the highest id of each (MobileNo, SmsInfo) group and never deletes a claimed row; returns
// the number deleted.
int removeExactDuplicates()
{
    ensureTables();
    return Sql::run(QStringLiteral(
        "DELETE FROM Ready_sms WHERE ReadySmsId NOT IN (SELECT MAX(ReadySmsId) FROM Ready_sms GROUP BY MobileNo, "
        "SmsInfo) AND ReadySmsId NOT IN (SELECT ReadySmsId FROM S_SmsSending)"));
}

// Ids of every row but the newest for its number, ascending. Unlike removeRepeatedNumbers, it
// includes claimed rows.
QList<qint64> repeatedIds()
{
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT ReadySmsId FROM Ready_sms WHERE ReadySmsId NOT IN "
                                 "(SELECT MAX(ReadySmsId) FROM Ready_sms GROUP BY MobileNo) ORDER BY ReadySmsId"));
    QList<qint64> out;
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

int removeRepeatedNumbers()
{
    ensureTables();
    return Sql::run(QStringLiteral(
        "DELETE FROM Ready_sms WHERE ReadySmsId NOT IN (SELECT MAX(ReadySmsId) FROM Ready_sms GROUP BY MobileNo) "
        "AND ReadySmsId NOT IN (SELECT ReadySmsId FROM S_SmsSending)"));
}

// Waiting rows and all claims go in one transaction; the count returned is of Ready_sms rows only.
int removeAll()
{
    ensureTables();
    Transaction tx;
    const int n = Sql::run(QStringLiteral("DELETE FROM Ready_sms"));
    Sql::run(QStringLiteral("DELETE FROM S_SmsSending"));
    tx.commit();
    return n;
}

// Each id also loses its claim. Ids with no row add 0, so the result can be below ids.size().
int remove(const QList<qint64> &ids)
{
    ensureTables();
    Transaction tx;
    int n = 0;
    for (const qint64 id : ids) {
        n += Sql::run(QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ?"), {id});
        Sql::run(QStringLiteral("DELETE FROM S_SmsSending WHERE ReadySmsId = ?"), {id});
    }
    tx.commit();
    return n;
}

// True when a row with that id was updated; the new text is not checked against textProblem.
bool updateText(qint64 id, const QString &smsInfo)
{
    return Sql::run(QStringLiteral("UPDATE Ready_sms SET SmsInfo = ? WHERE ReadySmsId = ?"), {smsInfo, id}) > 0;
}

// Counts claimed rows too; sendableCount leaves them out.
qint64 count(Carrier carrier)
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM Ready_sms WHERE 1 = 1") + carrierFilterSql(carrier),
                      carrierFilterValues(carrier));
}

qint64 sendableCount(Carrier carrier)
{
    ensureTables();
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM Ready_sms WHERE 1 = 1") + carrierFilterSql(carrier) +
                          kNotClaimed,
                      carrierFilterValues(carrier));
}

std::optional<QueuedSms> load(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM Ready_sms WHERE ReadySmsId = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

// Lowest unclaimed id for the carrier, without claiming it. Another sender may take it first, so a
// false from claim means looking again.
std::optional<QueuedSms> nextSendable(Carrier carrier)
{
    ensureTables();
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM Ready_sms WHERE 1 = 1") + carrierFilterSql(carrier) +
                                kNotClaimed + QStringLiteral(" ORDER BY ReadySmsId LIMIT 1"),
                            carrierFilterValues(carrier));
    if (!q.next())
        return std::nullopt;
    return readRow(q);
}

bool claim(qint64 id)
{
    ensureTables();
    Transaction tx;
    int n = 0;
    try {
        // The INSERT ... SELECT adds nothing when the queue row is gone or already claimed, so n
        // stays 0 and claim returns false.
        n = Sql::run(QStringLiteral("INSERT INTO S_SmsSending (ReadySmsId) SELECT ReadySmsId FROM Ready_sms "
                                    "WHERE ReadySmsId = ?") +
                         kNotClaimed,
                     {id});
    } catch (const DbError &) {
        // Another sender claimed it between our read and the insert (the key refuses a second claim).
        if (isClaimed(id))
            return false;
        // Any other database error propagates without committing tx.
        throw;
    }
    tx.commit();
    return n == 1;
}

// Makes a claimed row sendable again, without logging anything.
void release(qint64 id)
{
    ensureTables();
    Sql::run(QStringLiteral("DELETE FROM S_SmsSending WHERE ReadySmsId = ?"), {id});
}

bool isClaimed(qint64 id)
{
    ensureTables();
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsSending WHERE ReadySmsId = ?"), {id}) > 0;
}

QList<QueuedSms> unknownState()
{
    ensureTables();
    // Claims whose row is gone were settled by hand.
    Sql::run(QStringLiteral("DELETE FROM S_SmsSending WHERE NOT EXISTS "
                            "(SELECT 1 FROM Ready_sms r WHERE r.ReadySmsId = S_SmsSending.ReadySmsId)"));
    // Runs after the orphan claims are deleted, so each returned row is in both tables, ascending
    // by id.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT r.* FROM Ready_sms r, S_SmsSending c WHERE r.ReadySmsId = "
                                           "c.ReadySmsId ORDER BY r.ReadySmsId"));
    QList<QueuedSms> out;
    while (q.next())
        out.append(readRow(q));
    return out;
}

bool settle(const QueuedSms &sms, const Outcome &outcome, const QDate &today)
{
    ensureTables();
    Transaction tx;
    // The claim goes first: when it is already gone the operator settled the row meanwhile, and logging it here
    // would record the one message twice. A second settler waits on the delete and then finds nothing.
    if (Sql::run(QStringLiteral("DELETE FROM S_SmsSending WHERE ReadySmsId = ?"), {sms.id}) != 1) {
        tx.commit();
        return false;
    }
    // Reached only when this call removed the claim, so each claimed message is logged once. The
    // customer's dates change only for a successful send to a non-empty number.
    SmsLog::record(sms, outcome.ok, outcome.seconds);
    Sql::run(QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ?"), {sms.id});
    if (outcome.ok && !sms.mobileNo.isEmpty()) {
        const QString day = Dates::toStorage(today);
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ?, alarmDate = ? WHERE mobileNo = ?"),
                 {day, day, sms.mobileNo});
    }
    tx.commit();
    return true;
}

bool settleUnknown(qint64 id, bool sent, const QDate &today)
{
    ensureTables();
    Transaction tx;
    // Read under the transaction, so a row a sender settles meanwhile is not logged a second time.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT r.* FROM Ready_sms r, S_SmsSending c WHERE r.ReadySmsId = ? AND "
                                           "c.ReadySmsId = r.ReadySmsId"),
                            {id});
    // Returns false without committing when the row is not claimed or no longer queued.
    if (!q.next())
        return false;
    const QueuedSms sms = readRow(q);
    q.finish();
    // On a server the sender may still settle the row between the read and here; whoever drops the claim wins.
    if (sent ? !settle(sms, {true, 0}, today)
             : Sql::run(QStringLiteral("DELETE FROM S_SmsSending WHERE ReadySmsId = ?"), {id}) != 1)
        return false;
    tx.commit();
    return true;
}

void showWaiting(PagedQueryModel &model)
{
    // The State column is computed per row and shows the unknown-state text for claimed rows, the
    // same rows unknownState lists.
    model.setSource(
        QStringLiteral("Ready_sms"), QStringLiteral("ReadySmsId"),
        {{QStringLiteral("ReadySmsId"), QStringLiteral("ReadySmsId"), QStringLiteral("序号")},
         {QStringLiteral("CustomName"), QStringLiteral("CustomName"), QStringLiteral("姓名")},
         {QStringLiteral("MobileNo"), QStringLiteral("MobileNo"), QStringLiteral("手机号码")},
         {QStringLiteral("MobileType"), QStringLiteral("MobileType"), QStringLiteral("类型")},
         {QStringLiteral("SmsInfo"), QStringLiteral("SmsInfo"), QStringLiteral("短信内容")},
         {QStringLiteral("NodeName"), QStringLiteral("NodeName"), QStringLiteral("分类")},
         {QStringLiteral("State"),
          QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM S_SmsSending c WHERE c.ReadySmsId = Ready_sms.ReadySmsId) "
                         "THEN '发送状态未知' ELSE '' END"),
          QStringLiteral("状态")}});
}

} // namespace SmsQueue
