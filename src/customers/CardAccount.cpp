/*
 * Reads and writes the card fields of S_CustomInfo (number in MyField12, balance, uses, kind in
 * AlarmContent, end date) and records changes in S_MoneyLog. Money is handled as whole fen inside
 * and converted with Money only at the SQL boundary. apply updates one customer's balance and
 * writes its log rows in a single transaction. writeColumns and logEdit each do one step of a
 * general edit and open no transaction of their own. Card numbers are matched trimmed and
 * case-insensitively.
 */
#include "CardAccount.h"
#include "common/Clock.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CustomerRules.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

namespace CardAccount {

namespace {

// Gives n placeholders for n columns; for n = 3 the result is "?,?,?".
QString marks(qsizetype n)
{
    return QStringLiteral("?,").repeated(n).chopped(1);
}

void insertLog(const QStringList &cols, const QVariantList &values)
{
    Sql::run(
        QStringLiteral("INSERT INTO S_MoneyLog(%1) VALUES(%2)").arg(cols.join(QLatin1Char(',')), marks(cols.size())),
        values);
}

void writeLog(qint64 customId, int flag, const QString &time, qint64 oldFen, qint64 newFen, qint64 oldUses,
              qint64 newUses, int oldKind = -1, int newKind = -1)
{
    // A kind of -1 is written as a null of int type, not as 0, so a log row without a kind change
    // carries no kind.
    const auto kind = [](int k) { return k < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(k); };
    insertLog({QStringLiteral("LogFlag"), QStringLiteral("LogTime"), QStringLiteral("OldMoney"),
               QStringLiteral("NewMoney"), QStringLiteral("OldCounter"), QStringLiteral("NewCounter"),
               QStringLiteral("CustomID"), QStringLiteral("OldCardType"), QStringLiteral("newCardType")},
              {flag, time, Money::fromFen(oldFen), Money::fromFen(newFen), oldUses, newUses, customId, kind(oldKind),
               kind(newKind)});
}

// The card items of a loaded record, as the log compares them.
struct Items {
    int kind = 0;
    qint64 moneyFen = 0;
    qint64 pointFen = 0;
    qint64 count = 0;
    // Holds the date in storage format, or is empty when the record has no date it can parse.
    QString endDate;
    // Holds the same date as the value to bind, or a typed null text when there is none.
    QVariant endDateValue;
};

QVariant valueOf(const QVariantMap &row, const QString &column)
{
    // The row keys may be spelled in any case. A missing column gives an invalid QVariant, which
    // turns into 0 or empty below.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

Items itemsOf(const QVariantMap &row)
{
    Items c;
    c.kind = CustomerRules::cardKindCode(valueOf(row, QStringLiteral("AlarmContent")).toString());
    c.moneyFen = Money::toFen(valueOf(row, QStringLiteral("RemainMoney")).toDouble());
    c.pointFen = Money::toFen(valueOf(row, QStringLiteral("NowPoint")).toDouble());
    c.count = valueOf(row, QStringLiteral("RemainCount")).toLongLong();
    // An empty or unparseable end date becomes empty, so two blank dates compare equal in logEdit.
    const QDate end = Dates::parseDate(valueOf(row, QStringLiteral("endDate")).toString());
    c.endDate = end.isValid() ? Dates::toStorage(end) : QString();
    c.endDateValue = end.isValid() ? QVariant(c.endDate) : Sql::nullText();
    return c;
}

} // namespace

QString cardNoColumn()
{
    return QStringLiteral("MyField12");
}

const QStringList &columns()
{
    static const QStringList cols{cardNoColumn(), QStringLiteral("RemainMoney"), QStringLiteral("RemainCount"),
                                  QStringLiteral("AlarmContent"), QStringLiteral("endDate")};
    return cols;
}

bool isCardColumn(const QString &column)
{
    return columns().contains(column, Qt::CaseInsensitive);
}

Balance balance(qint64 customId)
{
    Balance b;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT RemainMoney, RemainCount FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    // When no row exists, found stays false and the amounts stay 0.
    if (q.next()) {
        b.found = true;
        b.fen = Money::toFen(q.value(0).toDouble());
        b.uses = q.value(1).toLongLong();
    }
    return b;
}

Holder holder(qint64 customId)
{
    Holder h;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomNo, CustomName, mobileNo, MyField12, RemainMoney, RemainCount "
                                           "FROM S_CustomInfo WHERE CustomId = ?"),
                            {customId});
    if (q.next()) {
        h.found = true;
        h.customNo = q.value(0).toString();
        h.customName = q.value(1).toString();
        h.mobile = q.value(2).toString();
        h.cardNo = q.value(3).toString().trimmed();
        h.fen = Money::toFen(q.value(4).toDouble());
        h.uses = q.value(5).toLongLong();
    }
    return h;
}

QString cardNo(qint64 customId)
{
    return Sql::scalar(QStringLiteral("SELECT MyField12 FROM S_CustomInfo WHERE CustomId = ?"), {customId})
        .toString()
        .trimmed();
}

QList<qint64> holdersOf(const QString &number)
{
    QList<qint64> ids;
    // An empty number matches no one, rather than every customer whose card field is empty.
    const QString n = number.trimmed();
    if (n.isEmpty())
        return ids;
    // Matches on UPPER(TRIM()), so a stored " ab12 " is found by "AB12". Several customers can
    // hold the same number.
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE UPPER(TRIM(MyField12)) = ? ORDER BY CustomId"),
        {n.toUpper()});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

void apply(const Change &c)
{
    // The transaction covers the read, the update and both log rows, so they are kept or dropped
    // together.
    Transaction tx;
    const Balance record = balance(c.customId);
    if (!record.found)
        throw DbError(QStringLiteral("客户不存在。"));
    const QString time =
        (c.when.isValid() ? c.when : Clock::current().now()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int changed;
    int oldKind = -1, newKind = -1;
    // Cancelling frees the number by blanking MyField12.
    if (c.flag == Cancelled) {
        // The card goes out of use: its number is freed for another customer and a kind that needs a card
        // falls back to none.
        oldKind = CustomerRules::cardKindCode(
            Sql::scalar(QStringLiteral("SELECT AlarmContent FROM S_CustomInfo WHERE CustomId = ?"), {c.customId})
                .toString());
        // Kinds 1 to 3 fall back to 0 and any other kind is kept; for example, 2 becomes 0 and 4
        // stays 4.
        newKind = oldKind >= 1 && oldKind <= 3 ? 0 : oldKind;
        changed = Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ?, MyField12 = ?, "
                                          "AlarmContent = ? WHERE CustomId = ?"),
                           {Money::fromFen(c.newFen), c.newUses, QString(QLatin1String("")),
                            CustomerRules::cardKinds().at(newKind), c.customId});
    } else if (c.flag == TopUp || c.flag == TopUpDebit) {
        // An absent or invalid expiry stores a null, which clears the end date.
        const QVariant end = c.expiry && c.expiry->isValid()
                                 ? QVariant(c.expiry->toString(QStringLiteral("yyyy-MM-dd")))
                                 : Sql::nullText();
        changed = Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ?, MyField12 = ?, "
                                          "endDate = ? WHERE CustomId = ?"),
                           {Money::fromFen(c.newFen), c.newUses, c.cardNo, end, c.customId});
    } else {
        // Any other flag changes only the balance and the uses.
        changed =
            Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ? WHERE CustomId = ?"),
                     {Money::fromFen(c.newFen), c.newUses, c.customId});
    }
    // A row that disappeared between the read and the update throws before commit.
    if (changed != 1)
        throw DbError(QStringLiteral("客户不存在。"));
    // When the stored values differ from the old values the caller assumed, an Edited row first
    // bridges the gap. For example, stored 100.00, caller's old 90.00 and new 120.00 log Edited
    // 100→90 and then the flag's row 90→120.
    if (record.fen != c.oldFen || record.uses != c.oldUses)
        writeLog(c.customId, Edited, time, record.fen, c.oldFen, record.uses, c.oldUses);
    writeLog(c.customId, c.flag, time, c.oldFen, c.newFen, c.oldUses, c.newUses, oldKind, newKind);
    tx.commit();
}

void writeColumns(qint64 customId, const QVariantMap &storedValues)
{
    QStringList assigns;
    QVariantList values;
    for (auto it = storedValues.begin(); it != storedValues.end(); ++it) {
        // Only the known card columns reach the SQL text.
        QString column;
        for (const QString &c : columns())
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                column = c;
        if (column.isEmpty())
            throw DbError(QStringLiteral("未知字段：") + it.key());
        assigns << column + QStringLiteral(" = ?");
        values << it.value();
    }
    // An empty map runs no statement.
    if (assigns.isEmpty())
        return;
    values << customId;
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET %1 WHERE CustomId = ?").arg(assigns.join(QLatin1Char(','))),
             values);
}

bool logEdit(qint64 customId, const QVariantMap &beforeRow, const QVariantMap &afterRow)
{
    // Only the items that differ add a pair of old and new columns.
    const Items before = itemsOf(beforeRow), after = itemsOf(afterRow);
    QStringList cols{QStringLiteral("LogFlag"), QStringLiteral("LogTime"), QStringLiteral("CustomID")};
    QVariantList values{Edited, Dates::toStorage(Clock::current().now()), customId};
    auto add = [&](const char *oldCol, const char *newCol, const QVariant &o, const QVariant &n) {
        cols << QLatin1String(oldCol) << QLatin1String(newCol);
        values << o << n;
    };
    if (before.kind != after.kind)
        add("OldCardType", "NewCardType", before.kind, after.kind);
    if (before.moneyFen != after.moneyFen)
        add("OldMoney", "NewMoney", Money::fromFen(before.moneyFen), Money::fromFen(after.moneyFen));
    if (before.pointFen != after.pointFen)
        add("OldPoint", "NewPoint", Money::fromFen(before.pointFen), Money::fromFen(after.pointFen));
    if (before.count != after.count)
        add("OldCounter", "NewCounter", before.count, after.count);
    if (before.endDate != after.endDate)
        add("OldEndDate", "NewEndDate", before.endDateValue, after.endDateValue);
    // Only the three fixed columns are present, so nothing differs and no row is written.
    if (cols.size() == 3)
        return false;
    insertLog(cols, values);
    return true;
}

void removeLogRows(const QList<qint64> &logIds)
{
    // Each id is deleted in its own statement, but inside one transaction, so all of them go or
    // none.
    Transaction tx;
    for (qint64 id : logIds)
        Sql::run(QStringLiteral("DELETE FROM S_MoneyLog WHERE MoneyLogId = ?"), {id});
    tx.commit();
}

} // namespace CardAccount
