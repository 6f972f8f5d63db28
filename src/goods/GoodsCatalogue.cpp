/*
 * Reads and writes the goods table S_GoodsLib through the Sql helpers: loading, checking, adding,
 * changing and removing goods, stock and purchase-price updates, lookups by code or text, and the
 * set-up of the paged grids and their filters. A Goods carries its columns as named values. add()
 * writes only the columns a Goods holds, and update() writes only those that differ from the
 * loaded copy. add(), update() and updateAll() refuse stock and purchase-price edits when right L6
 * is forbidden. IntDef2 marks whether stock and sold quantity still follow from the bills alone:
 * add() sets it from the starting values, while update() and zeroMissingCounters() clear it.
 */
#include "GoodsCatalogue.h"

#include "GoodsRowRules.h"

#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/Money.h"
#include "common/Pinyin.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSet>
#include <QSqlError>
#include <algorithm>

namespace {

// found() reads the result by position, so this column order must match its indexes 0 to 8. The
// text ends in "WHERE " so the caller's condition follows directly.
const char kFoundColumns[] =
    "SELECT GoodsLibId, GoodsNo, GoodsName, GoodsBar, GoodsUnit, GoodsPrice, GoodsStock, GOODSPY, StrDef1 "
    "FROM S_GoodsLib WHERE ";

// The caller's values bind first and the limit binds last, matching the placeholder order. A limit
// of 0 or less is raised to 1, so such a call still returns up to one row.
QList<GoodsCatalogue::Found> found(const QString &where, const QVariantList &values, int limit)
{
    QList<GoodsCatalogue::Found> out;
    QSqlQuery q = Sql::exec(QLatin1String(kFoundColumns) + where + QStringLiteral(" ORDER BY GoodsLibId LIMIT ?"),
                            values + QVariantList{qMax(1, limit)});
    while (q.next()) {
        GoodsCatalogue::Found f;
        f.id = q.value(0).toLongLong();
        f.number = q.value(1).toString();
        f.name = q.value(2).toString();
        f.barcode = q.value(3).toString();
        f.unit = q.value(4).toString();
        f.price = q.value(5);
        f.stock = q.value(6);
        f.pinyin = q.value(7).toString();
        f.size = q.value(8).toString();
        out << f;
    }
    return out;
}

// SQLite compares text by code points, so a prefix is a key range that the column's plain index answers (LIKE
// 'x%' reaches it only under a case-insensitive collation). A server may sort by a language's rules, where the
// range would not hold every match: there the LIKE alone decides. The LIKE keeps the match exact.
bool prefixAsRange()
{
    return Db::dialect().name() == QLatin1String("sqlite");
}

QString prefixWhere(const QString &column)
{
    // With the range, the condition reads "col >= ? AND col < ? AND col LIKE ?" plus the escape
    // clause. prefixValues() must return its three values in that same order.
    const QString like = QStringLiteral("%1 LIKE ?").arg(column) + QLatin1String(Sql::likeEscape());
    return prefixAsRange() ? QStringLiteral("%1 >= ? AND %1 < ? AND ").arg(column) + like : like;
}

QVariantList prefixValues(const QString &prefix)
{
    if (!prefixAsRange())
        return {Sql::likeStartsWith(prefix)};
    // The first text after every one that starts with prefix: its last character raised by one.
    QString upper = prefix;
    // For "AB" the upper bound becomes "AC", so the range is "AB" up to but not including "AC".
    // Both callers return before reaching here when the trimmed prefix is empty, so back() always
    // has a character.
    upper[upper.size() - 1] = QChar(char16_t(upper.back().unicode() + 1));
    return {prefix, upper, Sql::likeStartsWith(prefix)};
}

// Null and empty text count as the same value, so clearing an already empty field is no change.
// Other values compare as text, so 5 and "5" are equal. Unlike blank(), spaces are not trimmed
// here.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = a.isNull() || a.toString().isEmpty();
    const bool bEmpty = b.isNull() || b.toString().isEmpty();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a.toString() == b.toString();
}

// Turns a value into what the statements bind. Invalid values and empty strings become
// Sql::nullText(), dates become yyyy-MM-dd and date-times become yyyy-MM-dd HH:mm:ss text.
// Everything else binds unchanged.
QVariant bindable(const QVariant &v)
{
    if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return Sql::nullText();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v;
}

// Spaces alone count as blank, so a name of "  " fails checkSave() and an add() counter of "  "
// becomes 0.
bool blank(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Right L6 hides purchase prices and stock (GoodsCatalogue::guardedColumns); a window that only masks them could
// still be bypassed, so the write itself is refused here.
void refuseUnderL6(const QString &column)
{
    // The throw ends the caller before it builds or runs its statement, so nothing from that save
    // reaches the table.
    if (DataModule::instance().isForbidden(QStringLiteral("L6")))
        throw DbError(QStringLiteral("您没有修改库存和进货价格的权限，%1 不能保存。").arg(column));
}

// A price as the grid shows it: two decimals at least, up to the six a goods may use ("3.00", "2.125").
QString priceText(double price)
{
    // Rounds to six places, then drops trailing zeros while more than two decimals remain. 3 gives
    // "3.000000" and then "3.00"; 2.125 stops at "2.125" because its last digit is 5.
    QString text = QString::number(price, 'f', 6);
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
}

} // namespace

// The order matters: byId() reads value i+1 in this order, and add() and changedColumns() walk it.
// A column not listed here, such as IntDef2, is never loaded or written through a Goods.
const QStringList &GoodsCatalogue::columns()
{
    static const QStringList list{
        QStringLiteral("GoodsTypeId"), QStringLiteral("GoodsNo"),     QStringLiteral("GoodsName"),
        QStringLiteral("GoodsBar"),    QStringLiteral("GoodsUnit"),   QStringLiteral("GoodsPrice"),
        QStringLiteral("GoodsStock"),  QStringLiteral("BuyNowPrice"), QStringLiteral("LastPrice"),
        QStringLiteral("SaleAmount"),  QStringLiteral("BeginUpDate"), QStringLiteral("GoodsPoint"),
        QStringLiteral("riskyStock"),  QStringLiteral("GoodsRemark"), QStringLiteral("GoodsPic"),
        QStringLiteral("StrDef1"),     QStringLiteral("StrDef2"),     QStringLiteral("StrDef3"),
        QStringLiteral("IntDef1"),     QStringLiteral("RealDef1"),    QStringLiteral("LastSaleDate"),
        QStringLiteral("GOODSPY")};
    return list;
}

// Name, unit and price stay unset, so checkSave() refuses the goods until they are filled. IntDef1
// 2 is the same default decimals() falls back to.
GoodsCatalogue::Goods GoodsCatalogue::newGoods(qint64 typeId, const QDate &today)
{
    Goods g;
    g.set(QStringLiteral("GoodsTypeId"), typeId);
    for (const char *zero : {"GoodsStock", "GoodsPoint", "SaleAmount", "LastPrice", "BuyNowPrice"})
        g.set(QLatin1String(zero), 0.0);
    g.set(QStringLiteral("riskyStock"), 1.0);
    g.set(QStringLiteral("IntDef1"), 2);
    g.set(QStringLiteral("BeginUpDate"), today.toString(Qt::ISODate));
    return g;
}

std::optional<GoodsCatalogue::Goods> GoodsCatalogue::byId(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT GoodsLibId, ") + columns().join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM S_GoodsLib WHERE GoodsLibId = ?"),
                            {id});
    if (!q.next())
        return std::nullopt;
    Goods g;
    g.id = q.value(0).toLongLong();
    for (int i = 0; i < columns().size(); ++i)
        g.set(columns().at(i), q.value(i + 1));
    // A null IntDef1 is read as 2, the same as newGoods() sets, so the editor always sees a
    // decimals value.
    if (g.value(QStringLiteral("IntDef1")).isNull())
        g.set(QStringLiteral("IntDef1"), 2);
    return g;
}

// Reports only the first missing field, in the order name, unit, retail price, category, together
// with the column it concerns.
std::optional<GoodsCatalogue::Refusal> GoodsCatalogue::checkSave(const Goods &goods)
{
    if (blank(goods.value(QStringLiteral("GoodsName"))))
        return Refusal{QStringLiteral("请填写产品名称！"), QStringLiteral("GoodsName")};
    if (blank(goods.value(QStringLiteral("GoodsUnit"))))
        return Refusal{QStringLiteral("请填写单位！"), QStringLiteral("GoodsUnit")};
    if (blank(goods.value(QStringLiteral("GoodsPrice"))))
        return Refusal{QStringLiteral("请填写零售单价！"), QStringLiteral("GoodsPrice")};
    // GoodsTypeId is not null in the schema: a goods without a category would fail as a database error. A change
    // that leaves the category out (the batch grid has no category column) keeps the stored one.
    if (goods.values.contains(QStringLiteral("GoodsTypeId")) &&
        goods.value(QStringLiteral("GoodsTypeId")).toLongLong() <= 0)
        return Refusal{QStringLiteral("请选择所属类别！"), QStringLiteral("GoodsTypeId")};
    return std::nullopt;
}

// exceptId leaves the goods' own row out, so keeping an existing goods' number unchanged is not
// taken for a duplicate.
bool GoodsCatalogue::numberExists(const QString &number, qint64 exceptId)
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsLib WHERE GoodsNo = ? AND GoodsLibId <> ?"),
                      {number, exceptId}) > 0;
}

// "4" gives 4. Null, non-numeric text, 2 and 7 all give 2, the default two decimals.
int GoodsCatalogue::decimals(const QVariant &intDef1)
{
    bool ok = false;
    const int n = intDef1.toInt(&ok);
    return ok && n >= 3 && n <= 6 ? n : 2;
}

// 3 gives "0.000" and 6 gives "0.000000". Any count outside 3 to 6 gives "0.00".
QString GoodsCatalogue::priceFormat(int decimals)
{
    if (decimals < 3 || decimals > 6)
        decimals = 2;
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// Counts the characters after the dot and clamps them to 2 to 6. "0.0000" gives 4, while "0.0" and
// "0" both give 2.
int GoodsCatalogue::formatDecimals(const QString &format)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 2 : std::clamp(int(format.size() - dot - 1), 2, 6);
}

// Only ever widens. Current "0.000" with decimals 2 stays "0.000", with 5 it becomes "0.00000",
// and an empty current counts as "0.00".
QString GoodsCatalogue::widerFormat(const QString &current, int decimals)
{
    const QString base = current.isEmpty() ? priceFormat(2) : current;
    return formatDecimals(base) >= decimals ? base : priceFormat(decimals);
}

// Takes the goods by value so it can fill blanks without touching the caller's copy. Blank
// counters become 0 before the L6 check, so they never count as a forbidden write. A blank GOODSPY
// is derived from the name's initials. Returns the id Sql::lastInsertId gives for the new row.
qint64 GoodsCatalogue::add(Goods goods)
{
    for (const char *zero : {"GoodsStock", "GoodsPoint", "riskyStock", "SaleAmount"}) {
        if (blank(goods.value(QLatin1String(zero))))
            goods.set(QLatin1String(zero), 0.0);
    }
    // A new goods starts at 0 there; only a value other than 0 is a write the right forbids.
    for (const QString &c : guardedColumns()) {
        const QVariant v = goods.value(c);
        // A blank value or one that rounds to zero passes even under L6. Stock 5 or a purchase
        // price 2.5 is refused.
        if (!blank(v) && !qFuzzyIsNull(v.toDouble()))
            refuseUnderL6(c);
    }
    if (blank(goods.value(QStringLiteral("GOODSPY"))))
        goods.set(QStringLiteral("GOODSPY"), Pinyin::initials(goods.value(QStringLiteral("GoodsName")).toString()));
    // Starting from nothing, the bills alone explain the stock and the sold quantity from here on.
    const bool fromNothing = qFuzzyIsNull(goods.value(QStringLiteral("GoodsStock")).toDouble()) &&
                             qFuzzyIsNull(goods.value(QStringLiteral("SaleAmount")).toDouble());
    // IntDef2 is bound first, so its placeholder and value head both lists. With stock 0 and sold
    // 0 it is 1, otherwise 0.
    QStringList cols{QStringLiteral("IntDef2")}, marks{QStringLiteral("?")};
    QVariantList values{fromNothing ? 1 : 0};
    // Columns the Goods does not hold are left out of the INSERT, so the table decides their
    // starting values.
    for (const QString &c : columns()) {
        if (!goods.values.contains(c))
            continue;
        cols << c;
        marks << QStringLiteral("?");
        values << bindable(goods.value(c));
    }
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_GoodsLib(") + cols.join(QStringLiteral(", ")) +
                                QStringLiteral(") VALUES(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                            values);
    return Sql::lastInsertId(q);
}

// Only columns the edited copy holds are compared. The batch grid's edits leave the category out,
// and so leave it as stored.
QStringList GoodsCatalogue::changedColumns(const Goods &loaded, const Goods &edited)
{
    QStringList changed;
    for (const QString &c : columns()) {
        if (edited.values.contains(c) && !sameValue(loaded.value(c), edited.value(c)))
            changed << c;
    }
    return changed;
}

// Refuses a guarded column before any statement runs. Example: editing price and stock yields
// "GoodsPrice = ?, GoodsStock = ?, IntDef2 = 0" and returns 2. With nothing changed it returns 0
// without touching the database.
int GoodsCatalogue::update(const Goods &loaded, const Goods &edited)
{
    QStringList sets;
    QVariantList values;
    for (const QString &c : changedColumns(loaded, edited)) {
        if (guardedColumns().contains(c))
            refuseUnderL6(c);
        QVariant v = edited.value(c);
        // A counter the user cleared reads 0, as the editor saves it.
        if (blank(v) && (c == QLatin1String("GoodsStock") || c == QLatin1String("GoodsPoint") ||
                         c == QLatin1String("riskyStock") || c == QLatin1String("SaleAmount")))
            v = 0.0;
        sets << c + QStringLiteral(" = ?");
        values << bindable(v);
    }
    if (sets.isEmpty())
        return 0;
    // Counted before IntDef2 is added, so the return value is the number of user columns written.
    const int written = int(sets.size());
    // A hand-set stock or sold quantity no longer follows from the bills alone.
    if (std::any_of(sets.cbegin(), sets.cend(), [](const QString &set) {
            return set.startsWith(QLatin1String("GoodsStock ")) || set.startsWith(QLatin1String("SaleAmount "));
        }))
        sets << QStringLiteral("IntDef2 = 0");
    // The appended "IntDef2 = 0" has no placeholder, so the values stay aligned with the set
    // clauses and the id binds last.
    Sql::run(QStringLiteral("UPDATE S_GoodsLib SET ") + sets.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE GoodsLibId = ?"),
             values + QVariantList{edited.id});
    return written;
}

const QStringList &GoodsCatalogue::guardedColumns()
{
    static const QStringList list{QStringLiteral("GoodsStock"), QStringLiteral("LastPrice"),
                                  QStringLiteral("BuyNowPrice")};
    return list;
}

// Every change is checked before anything is written, so a refusal leaves the table as it was. A
// refusal is prefixed with the goods' name and a full-width colon when the name is not blank.
std::optional<GoodsCatalogue::Refusal> GoodsCatalogue::updateAll(const QList<Change> &changes)
{
    // Read once for the whole list. Comparing loaded with edited here returns a Refusal instead of
    // letting update() throw midway through the batch.
    const bool guarded = DataModule::instance().isForbidden(QStringLiteral("L6"));
    for (const Change &c : changes) {
        if (const auto refusal = checkSave(c.edited)) {
            const QString name = c.edited.value(QStringLiteral("GoodsName")).toString().trimmed();
            return Refusal{(name.isEmpty() ? QString() : name + QStringLiteral("：")) + refusal->text, refusal->column};
        }
        if (!guarded)
            continue;
        for (const QString &column : guardedColumns()) {
            if (c.edited.values.contains(column) && !sameValue(c.loaded.value(column), c.edited.value(column)))
                return Refusal{QStringLiteral("您没有修改库存和进货价格的权限。"), column};
        }
    }
    // All updates run in one transaction and commit together only after the last one has run.
    Transaction tx;
    for (const Change &c : changes)
        update(c.loaded, c.edited);
    tx.commit();
    return std::nullopt;
}

// Adds both deltas in one statement on the caller's connection, counting a null counter as 0.
// Stock 5 with stockDelta -2 becomes 3. IntDef2 is left alone, unlike a hand edit in update().
void GoodsCatalogue::changeStock(qint64 id, double stockDelta, double soldDelta, QSqlDatabase db)
{
    Sql::run(QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = COALESCE(GoodsStock, 0) + ?, "
                            "SaleAmount = COALESCE(SaleAmount, 0) + ? WHERE GoodsLibId = ?"),
             {stockDelta, soldDelta, id}, db);
}

// LastPrice is always written; BuyNowPrice is written only when a cost is given. Returns what
// Sql::run returns, which zeroMissingCounters() adds up as a row count.
int GoodsCatalogue::setPurchasePrices(qint64 id, double price, std::optional<double> cost, QSqlDatabase db)
{
    if (cost)
        return Sql::run(QStringLiteral("UPDATE S_GoodsLib SET LastPrice = ?, BuyNowPrice = ? WHERE GoodsLibId = ?"),
                        {price, *cost, id}, db);
    return Sql::run(QStringLiteral("UPDATE S_GoodsLib SET LastPrice = ? WHERE GoodsLibId = ?"), {price, id}, db);
}

// A row with both counters null is changed by both statements and counts twice in the result. Both
// statements clear IntDef2, because a counter set to 0 here no longer follows from the bills.
int GoodsCatalogue::zeroMissingCounters(QSqlDatabase db)
{
    Transaction tx(db);
    int n =
        Sql::run(QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = 0, IntDef2 = 0 WHERE GoodsStock IS NULL"), {}, db);
    n += Sql::run(QStringLiteral("UPDATE S_GoodsLib SET SaleAmount = 0, IntDef2 = 0 WHERE SaleAmount IS NULL"), {}, db);
    tx.commit();
    return n;
}

// Each id is checked on its own inside one transaction, so refused goods do not stop the others
// from being removed. A goods with sales lines is refused before its purchase lines are looked at.
GoodsCatalogue::RemoveReport GoodsCatalogue::remove(const QList<qint64> &ids)
{
    RemoveReport report;
    Transaction tx;
    for (const qint64 id : ids) {
        const QVariant name =
            Sql::scalar(QStringLiteral("SELECT GoodsName FROM S_GoodsLib WHERE GoodsLibId = ?"), {id});
        // An id whose name lookup gives no valid value is skipped, appearing neither in removed
        // nor in refusals.
        if (!name.isValid())
            continue;
        if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SaleSlave WHERE GoodsLibId = ?"), {id}) > 0) {
            report.refusals << name.toString() + QStringLiteral(" 已经有销售记录，不能删除！");
            continue;
        }
        if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_BuySlave WHERE GoodsLibId = ?"), {id}) > 0) {
            report.refusals << name.toString() + QStringLiteral(" 已经有入库记录，不能删除！");
            continue;
        }
        Sql::run(QStringLiteral("DELETE FROM S_GoodsLib WHERE GoodsLibId = ?"), {id});
        report.removed << id;
    }
    tx.commit();
    return report;
}

// Recomputes every goods' initials from its name and rewrites only the rows whose GOODSPY is null
// or different. Returns how many rows were rewritten.
int GoodsCatalogue::refreshPinyin()
{
    struct Change {
        qint64 id;
        QString py;
    };
    QList<Change> changes;
    {
        // The reading query lives in its own block, so it is finished before the transaction and
        // the writes begin.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT GoodsLibId, GoodsName, GOODSPY FROM S_GoodsLib"));
        while (q.next()) {
            const QString py = Pinyin::initials(q.value(1).toString());
            if (q.value(2).toString() != py || q.value(2).isNull())
                changes << Change{q.value(0).toLongLong(), py};
        }
    }
    Transaction tx;
    QSqlQuery update(Db::connection());
    update.prepare(QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = ? WHERE GoodsLibId = ?"));
    // One prepared statement run over the rows in batches keeps the memory of the bound lists small.
    constexpr int kBatch = 5000;
    // With 12000 changes the batches are 0 to 4999, 5000 to 9999 and 10000 to 11999. The py list
    // binds before the id list, matching the placeholders.
    for (int from = 0; from < changes.size(); from += kBatch) {
        QVariantList pys, ids;
        for (int i = from; i < qMin(int(changes.size()), from + kBatch); ++i) {
            pys << changes.at(i).py;
            ids << changes.at(i).id;
        }
        update.addBindValue(pys);
        update.addBindValue(ids);
        if (!update.execBatch())
            throw DbError(update.lastError().text(), update.lastQuery());
    }
    tx.commit();
    return int(changes.size());
}

// Exact match on the trimmed text; findByNumber() works the same way on the goods number.
QList<GoodsCatalogue::Found> GoodsCatalogue::findByBarcode(const QString &barcode, int limit)
{
    return found(QStringLiteral("GoodsBar = ?"), {barcode.trimmed()}, limit);
}

QList<GoodsCatalogue::Found> GoodsCatalogue::findByNumber(const QString &number, int limit)
{
    return found(QStringLiteral("GoodsNo = ?"), {number.trimmed()}, limit);
}

// The prefix is upper-cased, so "ab" finds GOODSPY values starting with "AB". An empty prefix
// returns nothing without a query.
QList<GoodsCatalogue::Found> GoodsCatalogue::findByPinyin(const QString &initials, int limit)
{
    const QString prefix = initials.trimmed().toUpper();
    if (prefix.isEmpty())
        return {};
    return found(prefixWhere(QStringLiteral("GOODSPY")), prefixValues(prefix), limit);
}

QList<GoodsCatalogue::Found> GoodsCatalogue::findByNamePrefix(const QString &name, int limit)
{
    const QString prefix = name.trimmed();
    if (prefix.isEmpty())
        return {};
    return found(prefixWhere(QStringLiteral("GoodsName")), prefixValues(prefix), limit);
}

// Merges the four lookups in order: barcode, number, pinyin, then name prefix. Each goods keeps
// its first place, and the list stops at limit. With limit 0 the result is empty, although each
// lookup still asks for one row.
QList<GoodsCatalogue::Found> GoodsCatalogue::find(const QString &text, int limit)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QList<Found> out;
    QSet<qint64> seen;
    const auto take = [&](const QList<Found> &list) {
        for (const Found &f : list) {
            if (out.size() < limit && !seen.contains(f.id)) {
                seen.insert(f.id);
                out << f;
            }
        }
    };
    take(findByBarcode(t, limit));
    take(findByNumber(t, limit));
    take(findByPinyin(t, limit));
    take(findByNamePrefix(t, limit));
    // The slower contains search on the name runs only when all four lookups found nothing.
    if (out.isEmpty())
        take(found(QStringLiteral("GoodsName LIKE ?") + QLatin1String(Sql::likeEscape()), {Sql::likeContains(t)},
                   limit));
    return out;
}

// The grid's columns pair a key, an SQL expression and a title. StockMoney is computed as purchase
// price times stock, with null counted as 0.
void GoodsCatalogue::setupModel(PagedQueryModel &model)
{
    model.setSource(
        QStringLiteral("S_GoodsLib g"), QStringLiteral("g.GoodsLibId"),
        {
            {QStringLiteral("GoodsNo"), QStringLiteral("g.GoodsNo"), QStringLiteral("货号")},
            {QStringLiteral("GoodsName"), QStringLiteral("g.GoodsName"), QStringLiteral("产品名称")},
            {QStringLiteral("StrDef1"), QStringLiteral("g.StrDef1"), QStringLiteral("规格型号")},
            {QStringLiteral("GoodsUnit"), QStringLiteral("g.GoodsUnit"), QStringLiteral("单位")},
            {QStringLiteral("GoodsPrice"), QStringLiteral("g.GoodsPrice"), QStringLiteral("零售单价")},
            {QStringLiteral("GoodsStock"), QStringLiteral("g.GoodsStock"), QStringLiteral("目前库存")},
            {QStringLiteral("LastPrice"), QStringLiteral("g.LastPrice"), QStringLiteral("进货单价")},
            {QStringLiteral("StockMoney"), QStringLiteral("COALESCE(g.LastPrice, 0) * COALESCE(g.GoodsStock, 0)"),
             QStringLiteral("库存金额")},
            {QStringLiteral("BuyNowPrice"), QStringLiteral("g.BuyNowPrice"), QStringLiteral("成本单价")},
            {QStringLiteral("riskyStock"), QStringLiteral("g.riskyStock"), QStringLiteral("预警库存")},
            {QStringLiteral("GoodsBar"), QStringLiteral("g.GoodsBar"), QStringLiteral("条码")},
            {QStringLiteral("GOODSPY"), QStringLiteral("g.GOODSPY"), QStringLiteral("拼音简称")},
            {QStringLiteral("SaleAmount"), QStringLiteral("g.SaleAmount"), QStringLiteral("已销数量")},
            {QStringLiteral("GoodsTypeId"), QStringLiteral("g.GoodsTypeId"), QStringLiteral("类别")},
        });
    model.setSortKeys({{QStringLiteral("GoodsNo"), false}});
    // The column indexes are looked up once after setSource() and copied into the lambdas, so
    // setSource() must come before this point.
    const int stock = model.columnOf(QStringLiteral("GoodsStock"));
    const int risky = model.columnOf(QStringLiteral("riskyStock"));
    const int cost = model.columnOf(QStringLiteral("BuyNowPrice"));
    const int money = model.columnOf(QStringLiteral("StockMoney"));
    model.setRowStyler([=](const QVariantList &values, const QVariant &) {
        PagedQueryModel::RowStyle style;
        // The text takes the colour, as the legend under the grid says; a dark green stays readable on white.
        switch (GoodsRowRules::flag(values.value(risky), values.value(stock), values.value(cost))) {
        case GoodsRowRules::Flag::CostMissing:
            style.foreground = QColor(0, 128, 0);
            break;
        case GoodsRowRules::Flag::LowStock:
            style.foreground = QColor(Qt::red);
            break;
        case GoodsRowRules::Flag::None:
            break;
        }
        return style;
    });
    const QList<int> prices{model.columnOf(QStringLiteral("GoodsPrice")), model.columnOf(QStringLiteral("LastPrice")),
                            cost};
    // Stock value goes through Money's fen conversion and formatting. The three price columns use
    // priceText(), so 3 shows as "3.00", while a null price stays null.
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (column == money)
            return Money::format(Money::toFen(value.toDouble()));
        if (prices.contains(column) && !value.isNull())
            return priceText(value.toDouble());
        return value;
    });
}

// A wider grid of the same goods for batch editing. Only the stock value is formatted; prices show
// as stored and rows are not coloured.
void GoodsCatalogue::setupBatchModel(PagedQueryModel &model)
{
    const auto col = [](const char *field, const char *title) {
        return PagedQueryModel::Column{QLatin1String(field), QStringLiteral("g.") + QLatin1String(field),
                                       QString::fromUtf8(title)};
    };
    // The LEFT JOIN keeps goods whose category row is missing; their TypeName is simply null.
    model.setSource(
        QStringLiteral("S_GoodsLib g LEFT JOIN S_GoodsType t ON t.GoodsTypeId = g.GoodsTypeId"),
        QStringLiteral("g.GoodsLibId"),
        {
            col("GoodsNo", "货号"),
            col("GoodsName", "产品名称"),
            col("StrDef1", "规格型号"),
            col("GoodsUnit", "单位"),
            col("GoodsPrice", "零售单价"),
            col("RealDef1", "默认批发价"),
            col("GoodsStock", "目前库存"),
            col("LastPrice", "进货单价"),
            {QStringLiteral("StockMoney"), QStringLiteral("COALESCE(g.LastPrice, 0) * COALESCE(g.GoodsStock, 0)"),
             QStringLiteral("库存金额")},
            col("BuyNowPrice", "成本单价"),
            col("riskyStock", "预警库存"),
            col("GoodsPoint", "每件送积分"),
            col("GoodsBar", "条码"),
            col("GOODSPY", "拼音简称"),
            col("BeginUpDate", "上架日期"),
            col("StrDef3", "陈列位置"),
            col("StrDef2", "销售单备注"),
            col("GoodsRemark", "备注"),
            col("IntDef1", "销售价小数位数"),
            col("SaleAmount", "已销数量"),
            col("LastSaleDate", "最后销售日期"),
            {QStringLiteral("TypeName"), QStringLiteral("t.TypeName"), QStringLiteral("所属类别")},
        });
    model.setSortKeys({{QStringLiteral("GoodsNo"), false}});
    const int money = model.columnOf(QStringLiteral("StockMoney"));
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (column == money)
            return Money::format(Money::toFen(value.toDouble()));
        return value;
    });
}

// The table is aliased g because the condition from GoodsRowRules is also used in the grids'
// filters over "S_GoodsLib g".
int GoodsCatalogue::missingCostCount()
{
    return int(
        Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsLib g WHERE ") + GoodsRowRules::costMissingSql()));
}

// The ini file is read on every call. ProfitChk set to true, or no goods missing a cost, gives an
// empty string; otherwise the message carries the count.
QString GoodsCatalogue::missingCostWarning()
{
    const IniFile ini(AppHome::filePath(QStringLiteral("retailconfig.ini")));
    if (ini.readBool(QStringLiteral("OTHER"), QStringLiteral("ProfitChk"), false))
        return QString();
    const int n = missingCostCount();
    if (n <= 0)
        return QString();
    return QStringLiteral("有 ") + QString::number(n) +
           QStringLiteral(" 种商品没有填写成本价，将影响利润统计数据的准确！");
}

// Each part is added together with its values, so placeholders and values stay in the same order.
// Example: name "cup" with typeId 3 gives "g.GoodsName LIKE ? ... AND g.GoodsTypeId = ?" with
// values [likeContains("cup"), 3]. Empty criteria give an empty where clause and no values.
GoodsCatalogue::Filter GoodsCatalogue::filter(const Criteria &c)
{
    QStringList parts;
    QVariantList values;
    const auto contains = [&](const QString &column, const QString &text) {
        if (text.trimmed().isEmpty())
            return;
        parts << QStringLiteral("g.%1 LIKE ?").arg(column) + QLatin1String(Sql::likeEscape());
        values << Sql::likeContains(text.trimmed());
    };
    contains(QStringLiteral("GoodsName"), c.name);
    contains(QStringLiteral("GoodsNo"), c.number);
    contains(QStringLiteral("GOODSPY"), c.pinyin.toUpper());
    contains(QStringLiteral("StrDef1"), c.size);
    if (!c.barcode.trimmed().isEmpty()) {
        parts << QStringLiteral("g.GoodsBar = ?");
        values << c.barcode.trimmed();
    }
    if (c.lowStock)
        parts << GoodsRowRules::lowStockSql();
    if (c.inStock)
        parts << QStringLiteral("g.GoodsStock > 0");
    if (c.missingCost)
        parts << GoodsRowRules::costMissingSql();
    // typeId 0 means any category.
    if (c.typeId != 0) {
        parts << QStringLiteral("g.GoodsTypeId = ?");
        values << c.typeId;
    }
    // One placeholder per id. An empty id list adds no condition instead of an empty IN ().
    if (!c.ids.isEmpty()) {
        QStringList marks;
        for (const qint64 id : c.ids) {
            marks << QStringLiteral("?");
            values << id;
        }
        parts << QStringLiteral("g.GoodsLibId IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    return {parts.join(QStringLiteral(" AND ")), values};
}

// Passes the where clause and its values to the model together, so the two always match.
void GoodsCatalogue::setFilter(PagedQueryModel &model, const Criteria &criteria)
{
    const Filter f = filter(criteria);
    model.setFilter(f.where, f.values);
}
