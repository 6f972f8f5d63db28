/*
 * Purchase bills are checked, saved, edited, deleted and listed here. Each bill is an S_BuyMaster
 * header with S_BuySlave lines, and every change keeps goods stock and purchase prices in step
 * through GoodsCatalogue. Each writer first checks a right with requireRight and then reads and
 * writes inside one Transaction. Stored lines and the header are read again inside that
 * transaction, so changes made in between by other stations still count. After any line change,
 * refreshTotal recomputes the header total from all its lines in cents. save draws the day's bill
 * number from BillNumbers and retries on a unique conflict, and the list models share formatters
 * for dates and money.
 */
#include "PurchaseBills.h"

#include "GoodsCatalogue.h"
#include "GoodsRowRules.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "data/BillNumbers.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

namespace PurchaseBills {
namespace {

const char kNoRightToBuy[] = "您没有入库登记的权限。";
const char kNoRightToView[] = "您没有查看入库单的权限。";
const char kNoRightToDelete[] = "您没有删除入库单的权限。";
const char kBillGone[] = "该入库单已被删除。";
const char kLineGone[] = "该记录已被删除。";
const char kGoodsGone[] = "该商品不存在！";
const char kProviderGone[] = "该供应商不存在！";
const char kNumbersUsedUp[] = "当天的入库单号已用完（每天最多9999张入库单），请明天再登记。";

// Set through setNumberHook and called by save with each candidate number inside the transaction,
// before the header insert; while empty it is skipped.
NumberHook g_numberHook;

void requireRight(const char *code, const char *refusal)
{
    // Writers call this before opening any transaction, so a refused right writes nothing.
    if (DataModule::instance().isForbidden(QLatin1String(code)))
        throw DbError(QString::fromUtf8(refusal));
}

// A filled-in number: null, blank and text that is not a number count as not filled.
std::optional<double> filled(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);
    else
        d = v.toDouble(&ok);
    // Infinity and NaN count as not filled, so a value that passed this check is always finite
    // when a later *filled(...) reads it.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// For places where a blank simply counts as zero, such as lineMoney on a half-filled row.
double numberOr0(const QVariant &v)
{
    return filled(v).value_or(0);
}

QString dayOf(const QDate &date)
{
    // An invalid date falls back to Clock's today, so a header without a date is stored with the
    // current day.
    return Dates::toStorage(date.isValid() ? date : Clock::current().today());
}

// The payment date as stored: ISO, or null for unpaid. Throws DbError on text that is no date.
QVariant storedPaidDate(const QString &text)
{
    // Trimming first makes a date of only spaces count as unpaid, the same rule isUnpaid and
    // kUnpaidSql use.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Sql::nullText();
    const QDate d = Dates::parseDate(t);
    if (!d.isValid())
        throw DbError(QStringLiteral("付款日期不正确：") + t);
    return Dates::toStorage(d);
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? Sql::nullText() : QVariant(text);
}

struct HeaderRow {
    qint64 id = 0;
    QString format;
};

std::optional<HeaderRow> headerRow(const QString &number, QSqlDatabase db)
{
    // Several headers could share a number; ordering by BuyMasterID picks the lowest id. Callers
    // use the result both as an existence check and to read StrDef1, the header's price format.
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT BuyMasterID, StrDef1 FROM S_BuyMaster WHERE BuyNo = ? ORDER BY BuyMasterID"),
                  {number}, db);
    if (!q.next())
        return std::nullopt;
    return HeaderRow{q.value(0).toLongLong(), q.value(1).toString()};
}

// The header's total from its lines as they stand in this transaction, never from the total as it was: another
// station's change in between would otherwise be lost. The format only ever widens.
void refreshTotal(const QString &number, const QString &format, QSqlDatabase db)
{
    // Summing whole cents avoids float drift: lines of 0.10 and 0.20 add up to 30 fen and store
    // exactly 0.3.
    qint64 fen = 0;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT BuySlaveMoney FROM S_BuySlave WHERE BuyNo = ?"), {number}, db);
    while (q.next())
        fen += Money::toFen(q.value(0).toDouble());
    // The header is read after its lines, so the stored format is the one widened, not a copy the
    // caller held; a header deleted in the meantime refuses.
    const std::optional<HeaderRow> header = headerRow(number, db);
    if (!header)
        throw DbError(QString::fromUtf8(kBillGone));
    // widerFormat keeps the stored format unless the goods just written needs more decimals.
    Sql::run(QStringLiteral("UPDATE S_BuyMaster SET BuyMoney = ?, StrDef1 = ? WHERE BuyNo = ?"),
             {Money::fromFen(fen), GoodsCatalogue::widerFormat(header->format, GoodsCatalogue::formatDecimals(format)),
              number},
             db);
}

struct StoredLine {
    QString number;
    qint64 goodsId = 0;
    double quantity = 0;
};

std::optional<StoredLine> storedLine(qint64 lineId, QSqlDatabase db)
{
    QSqlQuery q = Sql::exec(
        QStringLiteral("SELECT BuyNo, GoodsLibId, BuySlaveAmount FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}, db);
    if (!q.next())
        return std::nullopt;
    // A stored null quantity reads as 0, so reversing such a line moves no stock.
    return StoredLine{q.value(0).toString(), q.value(1).toLongLong(), numberOr0(q.value(2))};
}

// The size and price decimals of a goods, read in the transaction; refused when the goods is gone.
struct GoodsFacts {
    QString size;
    int decimals = 2;
};

GoodsFacts goodsFacts(qint64 goodsId, QSqlDatabase db)
{
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT StrDef1, IntDef1 FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsId}, db);
    if (!q.next())
        throw DbError(QString::fromUtf8(kGoodsGone));
    // The price decimals come from the goods' IntDef1 through GoodsCatalogue::decimals; the size
    // comes from its StrDef1.
    return GoodsFacts{q.value(0).toString(), GoodsCatalogue::decimals(q.value(1))};
}

// lineFromRow reads these columns by index, so their order must match it. The LEFT JOIN keeps
// lines whose goods is gone, with the goods columns null. The trailing space lets callers append a
// WHERE clause.
const char kLineColumns[] =
    "SELECT s.BuySlaveID, s.GoodsLibId, g.GoodsNo, g.GoodsName, g.GoodsBar, g.GoodsUnit, g.StrDef1, s.StrDef1, "
    "s.BuySlaveAmount, s.BuySlavePrice, g.BuyNowPrice, s.BuySlaveMoney, s.BuySlaveRemark, g.IntDef1, s.BuyNo "
    "FROM S_BuySlave s LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId ";

Line lineFromRow(const QSqlQuery &q)
{
    Line l;
    l.id = q.value(0).toLongLong();
    l.goodsId = q.value(1).toLongLong();
    l.goodsNo = q.value(2).toString();
    l.goodsName = q.value(3).toString();
    l.barcode = q.value(4).toString();
    l.unit = q.value(5).toString();
    // The goods' current size wins; the size stored on the line is used only when the joined value
    // is null, as happens for a deleted goods.
    l.size = q.value(6).isNull() ? q.value(7).toString() : q.value(6).toString();
    // Quantity, price and cost stay as QVariant, so a blank stays apart from 0 for filled.
    l.quantity = q.value(8);
    l.price = q.value(9);
    l.cost = q.value(10);
    l.money = q.value(11).toDouble();
    l.remark = q.value(12).toString();
    l.decimals = GoodsCatalogue::decimals(q.value(13));
    return l;
}

QVariant displayDate(const QVariant &v)
{
    // Null and blank values pass through unchanged, and so does stored text that does not parse as
    // a date.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return v;
    const QDate d = Dates::parseDate(v.toString());
    return d.isValid() ? QVariant(Dates::display(d)) : v;
}

// A payment date that is null or only spaces means unpaid.
const char kUnpaidSql[] = "(m.StrDef2 IS NULL OR TRIM(m.StrDef2) = '')";

} // namespace

double lineMoney(const QVariant &quantity, const QVariant &price)
{
    // Blank inputs count as 0. The money is quantity times price in whole cents from
    // Money::productFen, converted back to a decimal amount.
    return Money::fromFen(Money::productFen(numberOr0(quantity), numberOr0(price)));
}

// Returns nullopt when the goods no longer exists. Otherwise it copies the goods' identity, size
// and decimals into the line. It then proposes the goods' LastPrice as the price and BuyNowPrice
// as the cost, and recomputes the money with the quantity the line already has.
std::optional<Line> putGoods(const Line &line, qint64 goodsId)
{
    const std::optional<GoodsCatalogue::Goods> g = GoodsCatalogue::byId(goodsId);
    if (!g)
        return std::nullopt;
    Line l = line;
    l.goodsId = g->id;
    l.goodsNo = g->value(QStringLiteral("GoodsNo")).toString();
    l.goodsName = g->value(QStringLiteral("GoodsName")).toString();
    l.barcode = g->value(QStringLiteral("GoodsBar")).toString();
    l.unit = g->value(QStringLiteral("GoodsUnit")).toString();
    l.size = g->value(QStringLiteral("StrDef1")).toString();
    l.price = g->value(QStringLiteral("LastPrice"));
    l.cost = g->value(QStringLiteral("BuyNowPrice"));
    l.decimals = GoodsCatalogue::decimals(g->value(QStringLiteral("IntDef1")));
    l.money = lineMoney(l.quantity, l.price);
    return l;
}

// A new bill is dated and marked paid today and has one empty row, so if it is left untouched
// checkNew refuses it for the missing provider first.
Bill newBill(const QDate &today)
{
    Bill b;
    b.header.date = today;
    b.header.paidDate = Dates::toStorage(today);
    b.lines << Line();
    return b;
}

// The header is checked first. Then rows are checked in order and, within a row, goods, price,
// cost and quantity in turn, stopping at the first gap. The Refusal carries the row index (-1 for
// the header) and a field key.
std::optional<Refusal> checkNew(const Bill &bill)
{
    if (bill.header.providerId == 0)
        return Refusal{QStringLiteral("请选择供应商！"), -1, QStringLiteral("provider")};
    if (bill.lines.isEmpty())
        return Refusal{QStringLiteral("请添加入库商品！"), -1, QString()};
    for (int i = 0; i < bill.lines.size(); ++i) {
        const Line &l = bill.lines.at(i);
        if (l.goodsId == 0)
            return Refusal{QStringLiteral("请选择入库商品！"), i, QStringLiteral("goods")};
        if (!filled(l.price))
            return Refusal{QStringLiteral("请填写采购单价！"), i, QStringLiteral("price")};
        // A cost that rounds to 0 is as good as none: the catalogue marks such goods and the profit misses it.
        if (!filled(l.cost) || GoodsRowRules::costMissing(*filled(l.cost)))
            return Refusal{QStringLiteral("不填写成本单价，销售利润统计将不准确，请填写！"), i, QStringLiteral("cost")};
        // qFuzzyIsNull refuses a zero quantity; a negative quantity passes this check.
        if (!filled(l.quantity) || qFuzzyIsNull(*filled(l.quantity)))
            return Refusal{QStringLiteral("请填写入库数量！"), i, QStringLiteral("quantity")};
    }
    return std::nullopt;
}

// Checks a single line added to or corrected in a stored bill. Unlike checkNew it does not ask for
// a cost, and the row index is always 0.
std::optional<Refusal> checkLine(const Line &line)
{
    if (line.goodsId == 0)
        return Refusal{QStringLiteral("请选择入库商品！"), 0, QStringLiteral("goods")};
    if (!filled(line.price))
        return Refusal{QStringLiteral("请填写入库单价！"), 0, QStringLiteral("price")};
    if (!filled(line.quantity) || qFuzzyIsNull(*filled(line.quantity)))
        return Refusal{QStringLiteral("请填写入库数量！"), 0, QStringLiteral("quantity")};
    return std::nullopt;
}

bool isUnpaid(const QVariant &paidDate)
{
    return paidDate.isNull() || paidDate.toString().trimmed().isEmpty();
}

QString nextNumber(const QDate &day, QSqlDatabase db)
{
    // Empty when BillNumbers has no number left for that day.
    return BillNumbers::next(BillNumbers::Book::Purchases, day, db).value_or(QString());
}

void setNumberHook(NumberHook hook)
{
    g_numberHook = std::move(hook);
}

// The line money, the total in cents and the widest price format are all computed before any
// transaction, so every retry reuses them. On success the caller's bill is replaced with the
// stored copy, which carries the new ids and number; on a throw the caller's bill is left as it
// was.
QString save(Bill &bill)
{
    requireRight("L7", kNoRightToBuy);
    if (const std::optional<Refusal> r = checkNew(bill))
        throw DbError(r->text);
    const QSqlDatabase db = Db::connection();
    const QDate today = Clock::current().today();
    Bill saved = bill;
    qint64 totalFen = 0;
    QString format = saved.header.priceFormat.isEmpty() ? GoodsCatalogue::priceFormat(2) : saved.header.priceFormat;
    for (Line &l : saved.lines) {
        // Dereferencing is sound only because checkNew has already required a filled price and
        // quantity on every row.
        const qint64 fen = Money::productFen(*filled(l.quantity), *filled(l.price));
        l.money = Money::fromFen(fen);
        totalFen += fen;
        format = GoodsCatalogue::widerFormat(format, l.decimals);
    }
    saved.header.money = Money::fromFen(totalFen);
    saved.header.priceFormat = format;
    if (!saved.header.date.isValid())
        saved.header.date = today;
    // The payment date is parsed before the loop, so a bad date refuses the bill before anything
    // is written.
    const QVariant paid = storedPaidDate(saved.header.paidDate);

    // Each attempt draws a fresh number in a fresh transaction. A unique conflict on the header
    // insert rolls back and tries again until BillNumbers::kAttempts is reached; any other failure
    // throws.
    for (int attempt = 1;; ++attempt) {
        Transaction tx(db);
        // The provider is checked inside the transaction, so a provider removed after the window
        // read it is refused.
        if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsProvider WHERE GProviderID = ?"),
                       {saved.header.providerId}, db) == 0)
            throw DbError(QString::fromUtf8(kProviderGone));
        const std::optional<QString> no = BillNumbers::next(BillNumbers::Book::Purchases, today, db);
        if (!no)
            throw DbError(QString::fromUtf8(kNumbersUsedUp));
        if (g_numberHook)
            g_numberHook(*no);
        // The header goes first: a number another station took meanwhile fails here, before any stock moved.
        QSqlQuery header(db);
        header.prepare(QStringLiteral("INSERT INTO S_BuyMaster (BuyNo, BuyDate, BuyMoney, GProviderID, BuySubject, "
                                      "BuyRemark, StrDef1, StrDef2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v :
             QVariantList{*no, dayOf(saved.header.date), saved.header.money, saved.header.providerId,
                          textOrNull(saved.header.subject), textOrNull(saved.header.remark), format, paid})
            header.addBindValue(v);
        if (!header.exec()) {
            const QSqlError error = header.lastError();
            tx.rollback();
            if (Sql::isUniqueConflict(error) && attempt < BillNumbers::kAttempts)
                continue;
            throw DbError(error.text(), header.lastQuery());
        }
        saved.header.id = Sql::lastInsertId(header);
        saved.header.number = *no;
        // All rows share the new number, which is why the header must be inserted before them.
        for (Line &l : saved.lines) {
            const double quantity = *filled(l.quantity);
            const double price = *filled(l.price);
            QSqlQuery line = Sql::exec(QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId, BuySlaveAmount, "
                                                      "BuySlavePrice, BuySlaveRemark, BuySlaveMoney) "
                                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                                       {*no, l.goodsId, quantity, price, textOrNull(l.remark), l.money}, db);
            l.id = Sql::lastInsertId(line);
            // Zero updated rows means the goods was removed in the meantime. The throw skips the
            // commit, including the stock already added for earlier rows.
            if (GoodsCatalogue::setPurchasePrices(l.goodsId, price, *filled(l.cost), db) == 0)
                throw DbError(QString::fromUtf8(kGoodsGone) + l.goodsName);
            GoodsCatalogue::changeStock(l.goodsId, quantity, 0, db);
        }
        tx.commit();
        break;
    }
    // The caller's bill is replaced only after the commit.
    bill = saved;
    return bill.header.number;
}

// Changes only the editable header fields; the total, price format and number stay as stored. The
// row is matched by id when it is known, otherwise by number, and zero changed rows means the bill
// is gone.
void saveHeader(const Header &header)
{
    requireRight("L7", kNoRightToBuy);
    if (header.providerId == 0)
        throw DbError(QStringLiteral("请选择供应商！"));
    const QVariant paid = storedPaidDate(header.paidDate);
    Transaction tx;
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_GoodsProvider WHERE GProviderID = ?"), {header.providerId}) ==
        0)
        throw DbError(QString::fromUtf8(kProviderGone));
    const QVariantList values{dayOf(header.date), header.providerId, textOrNull(header.subject),
                              textOrNull(header.remark), paid};
    const int changed =
        header.id != 0 ? Sql::run(QStringLiteral("UPDATE S_BuyMaster SET BuyDate = ?, GProviderID = ?, BuySubject = ?, "
                                                 "BuyRemark = ?, StrDef2 = ? WHERE BuyMasterID = ?"),
                                  values + QVariantList{header.id})
                       : Sql::run(QStringLiteral("UPDATE S_BuyMaster SET BuyDate = ?, GProviderID = ?, BuySubject = ?, "
                                                 "BuyRemark = ?, StrDef2 = ? WHERE BuyNo = ?"),
                                  values + QVariantList{header.number});
    if (changed == 0)
        throw DbError(QString::fromUtf8(kBillGone));
    tx.commit();
}

// Adds a line to a stored bill. Stock rises by the quantity and the purchase price is updated,
// while nullopt leaves the cost as it is. The header total and format are then recomputed, and the
// goods' size is kept in the line's StrDef1 for when the goods' own size is missing.
qint64 appendLine(const QString &number, const Line &line)
{
    requireRight("L7", kNoRightToBuy);
    if (const std::optional<Refusal> r = checkLine(line))
        throw DbError(r->text);
    const QSqlDatabase db = Db::connection();
    const double quantity = *filled(line.quantity);
    const double price = *filled(line.price);
    Transaction tx(db);
    if (!headerRow(number, db))
        throw DbError(QString::fromUtf8(kBillGone));
    // goodsFacts throws if the goods is gone, before any row is inserted.
    const GoodsFacts goods = goodsFacts(line.goodsId, db);
    const double money = Money::fromFen(Money::productFen(quantity, price));
    const qint64 id = Sql::lastInsertId(
        Sql::exec(QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId, BuySlaveAmount, BuySlavePrice, "
                                 "BuySlaveRemark, BuySlaveMoney, StrDef1) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {number, line.goodsId, quantity, price, textOrNull(line.remark), money, textOrNull(goods.size)}, db));
    GoodsCatalogue::changeStock(line.goodsId, quantity, 0, db);
    GoodsCatalogue::setPurchasePrices(line.goodsId, price, std::nullopt, db);
    refreshTotal(number, GoodsCatalogue::priceFormat(goods.decimals), db);
    tx.commit();
    return id;
}

void correctLine(const Line &line)
{
    requireRight("L7", kNoRightToBuy);
    if (const std::optional<Refusal> r = checkLine(line))
        throw DbError(r->text);
    const QSqlDatabase db = Db::connection();
    const double quantity = *filled(line.quantity);
    const double price = *filled(line.price);
    Transaction tx(db);
    // The old quantity as stored now, not as the window read it: a correction made meanwhile elsewhere counts.
    const std::optional<StoredLine> old = storedLine(line.id, db);
    if (!old)
        throw DbError(QString::fromUtf8(kLineGone));
    // The goods is taken from the stored line, not from line.goodsId, so a correction never moves
    // a line to another goods.
    const GoodsFacts goods = goodsFacts(old->goodsId, db);
    Sql::run(QStringLiteral("UPDATE S_BuySlave SET BuySlaveAmount = ?, BuySlavePrice = ?, BuySlaveMoney = ?, "
                            "BuySlaveRemark = ?, StrDef1 = ? WHERE BuySlaveID = ?"),
             {quantity, price, Money::fromFen(Money::productFen(quantity, price)), textOrNull(line.remark),
              textOrNull(goods.size), line.id},
             db);
    // Only the difference moves stock: a line stored as 10 and corrected to 7 takes 3 off. Prices
    // are updated only when the quantity changed.
    const double delta = quantity - old->quantity;
    if (!qFuzzyIsNull(delta)) {
        GoodsCatalogue::changeStock(old->goodsId, delta, 0, db);
        GoodsCatalogue::setPurchasePrices(old->goodsId, price, std::nullopt, db);
    }
    refreshTotal(old->number, GoodsCatalogue::priceFormat(goods.decimals), db);
    tx.commit();
}

void removeLine(qint64 lineId)
{
    requireRight("L9", kNoRightToDelete);
    const QSqlDatabase db = Db::connection();
    Transaction tx(db);
    const std::optional<StoredLine> old = storedLine(lineId, db);
    if (!old)
        throw DbError(QString::fromUtf8(kLineGone));
    // Stock is reduced before the row is deleted, using the quantity read inside this transaction.
    GoodsCatalogue::changeStock(old->goodsId, -old->quantity, 0, db);
    Sql::run(QStringLiteral("DELETE FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}, db);
    // The 2-decimal format passed here cannot narrow the header, because widerFormat only ever
    // widens it.
    refreshTotal(old->number, GoodsCatalogue::priceFormat(2), db);
    tx.commit();
}

void removeBill(const QString &number)
{
    requireRight("L9", kNoRightToDelete);
    const QSqlDatabase db = Db::connection();
    Transaction tx(db);
    if (!headerRow(number, db))
        throw DbError(QString::fromUtf8(kBillGone));
    // One relative update per goods of the bill, read in this transaction.
    struct Take {
        qint64 goodsId;
        double quantity;
    };
    // Quantities are grouped per goods with nulls counted as 0, so a goods on three rows of 2, 3
    // and null gets a single change of -5.
    QList<Take> takes;
    {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT GoodsLibId, SUM(COALESCE(BuySlaveAmount, 0)) FROM S_BuySlave "
                                               "WHERE BuyNo = ? GROUP BY GoodsLibId"),
                                {number}, db);
        while (q.next())
            takes << Take{q.value(0).toLongLong(), q.value(1).toDouble()};
    }
    for (const Take &t : takes)
        GoodsCatalogue::changeStock(t.goodsId, -t.quantity, 0, db);
    // The lines are deleted before their header.
    Sql::run(QStringLiteral("DELETE FROM S_BuySlave WHERE BuyNo = ?"), {number}, db);
    Sql::run(QStringLiteral("DELETE FROM S_BuyMaster WHERE BuyNo = ?"), {number}, db);
    tx.commit();
}

// Requires the right to view bills. When several headers share the number, the lowest BuyMasterID
// is used. A paid date that parses is normalised to storage form, otherwise the stored text is
// kept; an empty format falls back to 2 decimals.
std::optional<Bill> load(const QString &number)
{
    requireRight("L8", kNoRightToView);
    Bill b;
    {
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT m.BuyMasterID, m.BuyNo, m.BuyDate, m.GProviderID, p.GProviderName, m.BuySubject, "
                           "m.BuyRemark, m.StrDef2, m.StrDef1, m.BuyMoney FROM S_BuyMaster m "
                           "LEFT JOIN S_GoodsProvider p ON p.GProviderID = m.GProviderID WHERE m.BuyNo = ? "
                           "ORDER BY m.BuyMasterID"),
            {number});
        if (!q.next())
            return std::nullopt;
        Header &h = b.header;
        h.id = q.value(0).toLongLong();
        h.number = q.value(1).toString();
        h.date = Dates::parseDate(q.value(2).toString());
        h.providerId = q.value(3).toLongLong();
        h.providerName = q.value(4).toString();
        h.subject = q.value(5).toString();
        h.remark = q.value(6).toString();
        const QString paid = q.value(7).toString().trimmed();
        const QDate paidDay = Dates::parseDate(paid);
        h.paidDate = paidDay.isValid() ? Dates::toStorage(paidDay) : paid;
        h.priceFormat = q.value(8).toString().isEmpty() ? GoodsCatalogue::priceFormat(2) : q.value(8).toString();
        h.money = q.value(9).toDouble();
    }
    // Lines come back in insertion order by BuySlaveID.
    QSqlQuery q =
        Sql::exec(QLatin1String(kLineColumns) + QStringLiteral("WHERE s.BuyNo = ? ORDER BY s.BuySlaveID"), {number});
    while (q.next())
        b.lines << lineFromRow(q);
    return b;
}

std::optional<Line> lineById(qint64 lineId)
{
    QSqlQuery q = Sql::exec(QLatin1String(kLineColumns) + QStringLiteral("WHERE s.BuySlaveID = ?"), {lineId});
    if (!q.next())
        return std::nullopt;
    return lineFromRow(q);
}

// Each column is a key, an SQL expression and a heading. Unpaid is computed from kUnpaidSql so
// that rows can be drawn red and shown as paid or unpaid text.
void setupListModel(PagedQueryModel &model)
{
    model.setSource(
        QStringLiteral("S_BuyMaster m LEFT JOIN S_GoodsProvider p ON p.GProviderID = m.GProviderID"),
        QStringLiteral("m.BuyMasterID"),
        {
            {QStringLiteral("BuyNo"), QStringLiteral("m.BuyNo"), QStringLiteral("入库单号")},
            {QStringLiteral("BuyDate"), QStringLiteral("m.BuyDate"), QStringLiteral("入库日期")},
            {QStringLiteral("GProviderName"), QStringLiteral("p.GProviderName"), QStringLiteral("供应商")},
            {QStringLiteral("BuyMoney"), QStringLiteral("m.BuyMoney"), QStringLiteral("入库金额")},
            {QStringLiteral("BuySubject"), QStringLiteral("m.BuySubject"), QStringLiteral("摘要描述")},
            {QStringLiteral("BuyRemark"), QStringLiteral("m.BuyRemark"), QStringLiteral("备注")},
            {QStringLiteral("StrDef2"), QStringLiteral("m.StrDef2"), QStringLiteral("付款日期")},
            {QStringLiteral("Unpaid"), QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(QLatin1String(kUnpaidSql)),
             QStringLiteral("付款情况")},
            {QStringLiteral("GProviderID"), QStringLiteral("m.GProviderID"), QStringLiteral("供应商编号")},
        });
    model.setSortKeys({{QStringLiteral("BuyDate"), true}, {QStringLiteral("BuyNo"), true}});
    // Column indexes are looked up once and captured by value, so the lambdas follow any
    // reordering of the column list above.
    const int date = model.columnOf(QStringLiteral("BuyDate"));
    const int money = model.columnOf(QStringLiteral("BuyMoney"));
    const int paid = model.columnOf(QStringLiteral("StrDef2"));
    const int unpaid = model.columnOf(QStringLiteral("Unpaid"));
    model.setRowStyler([unpaid](const QVariantList &values, const QVariant &) {
        PagedQueryModel::RowStyle style;
        if (values.value(unpaid).toInt() != 0)
            style.foreground = QColor(Qt::red);
        return style;
    });
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (column == date || column == paid)
            return displayDate(value);
        // Money is formatted through whole cents; nulls stay null.
        if (column == money)
            return value.isNull() ? value : QVariant(Money::format(Money::toFen(value.toDouble())));
        if (column == unpaid)
            return value.toInt() != 0 ? QStringLiteral("未付款") : QStringLiteral("已付款");
        return value;
    });
}

// Each criterion that is given adds one AND condition, with its bound values pushed in the same
// order. With no criteria the filter is an empty string.
void setListFilter(PagedQueryModel &model, const Criteria &c)
{
    QStringList parts;
    QVariantList values;
    if (c.from.isValid()) {
        parts << QStringLiteral("m.BuyDate >= ?");
        values << Dates::dayStart(c.from);
    }
    // Up to the start of the next day, so that a stored time on the last day still counts.
    if (c.to.isValid()) {
        parts << QStringLiteral("m.BuyDate < ?");
        values << Dates::nextDayStart(c.to);
    }
    if (c.providerId != 0) {
        parts << QStringLiteral("m.GProviderID = ?");
        values << c.providerId;
    }
    if (!c.providerName.trimmed().isEmpty()) {
        // The search text is bound through Sql::likeContains, with Sql::likeEscape appended to the
        // condition.
        parts << QStringLiteral("p.GProviderName LIKE ?") + QLatin1String(Sql::likeEscape());
        values << Sql::likeContains(c.providerName.trimmed());
    }
    if (!c.remark.trimmed().isEmpty()) {
        parts << QStringLiteral("m.BuyRemark LIKE ?") + QLatin1String(Sql::likeEscape());
        values << Sql::likeContains(c.remark.trimmed());
    }
    // Adds a condition that binds no value, so the values list stays in step.
    if (c.unpaidOnly)
        parts << QLatin1String(kUnpaidSql);
    model.setFilter(parts.join(QStringLiteral(" AND ")), values);
}

// Lists one goods' lines across all bills, newest first by date and number. Inner joins drop lines
// whose bill or goods row is missing, and the model is reloaded right away with the goods filter.
void setupGoodsLinesModel(PagedQueryModel &model, qint64 goodsId)
{
    model.setSource(
        QStringLiteral("S_BuySlave s JOIN S_BuyMaster m ON m.BuyNo = s.BuyNo "
                       "JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                       "LEFT JOIN S_GoodsProvider p ON p.GProviderID = m.GProviderID"),
        QStringLiteral("s.BuySlaveID"),
        {
            {QStringLiteral("BuyNo"), QStringLiteral("m.BuyNo"), QStringLiteral("入库单号")},
            {QStringLiteral("BuyDate"), QStringLiteral("m.BuyDate"), QStringLiteral("入库日期")},
            {QStringLiteral("GProviderName"), QStringLiteral("p.GProviderName"), QStringLiteral("供应商")},
            {QStringLiteral("GoodsNo"), QStringLiteral("g.GoodsNo"), QStringLiteral("货号")},
            {QStringLiteral("GoodsName"), QStringLiteral("g.GoodsName"), QStringLiteral("产品名称")},
            {QStringLiteral("Size"), QStringLiteral("g.StrDef1"), QStringLiteral("规格型号")},
            {QStringLiteral("GoodsUnit"), QStringLiteral("g.GoodsUnit"), QStringLiteral("单位")},
            {QStringLiteral("BuySlaveAmount"), QStringLiteral("s.BuySlaveAmount"), QStringLiteral("入库数量")},
            {QStringLiteral("BuySlavePrice"), QStringLiteral("s.BuySlavePrice"), QStringLiteral("入库单价")},
            {QStringLiteral("BuySlaveMoney"), QStringLiteral("s.BuySlaveMoney"), QStringLiteral("入库金额")},
            {QStringLiteral("BuySlaveRemark"), QStringLiteral("s.BuySlaveRemark"), QStringLiteral("备注")},
        });
    model.setSortKeys({{QStringLiteral("BuyDate"), true}, {QStringLiteral("BuyNo"), true}});
    const int date = model.columnOf(QStringLiteral("BuyDate"));
    const int money = model.columnOf(QStringLiteral("BuySlaveMoney"));
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (column == date)
            return displayDate(value);
        if (column == money)
            return value.isNull() ? value : QVariant(Money::format(Money::toFen(value.toDouble())));
        return value;
    });
    model.setFilter(QStringLiteral("s.GoodsLibId = ?"), {goodsId});
    model.reload();
}

} // namespace PurchaseBills
