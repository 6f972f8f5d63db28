/*
 * Implements sales bills in two layers. The rule functions (number, lineMoneyFen,
 * discountForMoney, applyWholeDiscount, putGoods, checkNew, checkLine) compute values without
 * writing anything. The change functions check rights, open a Transaction and read the stored rows
 * again inside it. They write the bill, move stock through GoodsCatalogue::changeStock and
 * customer points through movePoints, then call SaleLedger::recompute before commit. Receipts and
 * fees follow the same pattern, fees through Payouts. Card deductions go through CardAccount or
 * CardCommit::apply, whose callback records the amount on the bill header. load and lineById read
 * bills back, and fillDerived fills in the values that recompute derives.
 */
#include "sales/SaleBills.h"

#include "cards/CardBlocks.h"
#include "cards/CardCommit.h"
#include "cards/CardReader.h"
#include "cards/CardSwipe.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CardAccount.h"
#include "data/BillNumbers.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "goods/GoodsCatalogue.h"
#include "sales/Payouts.h"
#include "sales/SaleLedger.h"
#include "sales/SaleSettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

// How a line's money is decided in the core: from quantity, price and discount (lineMoneyFen) when the line has
// no discount; when it has one, the money the window passes is kept, because a discount typed as money
// ("the typed money stays") and the whole-bill discount (whose remainder sits on the last line) both give
// money that the rounded discount alone does not reproduce. Points and cost are always read from the goods in
// the saving transaction.
namespace SaleBills {
namespace {

// Refusal texts shared by several functions, each turned into a QString with QString::fromUtf8
// when thrown.
const char kNoRight[] = "您没有销售管理的权限。";
const char kNoFeeRight[] = "您没有管理费用的权限。";
const char kBillGone[] = "该销售单已被删除。";
const char kLineGone[] = "该记录已被删除。";
const char kGoodsGone[] = "该商品不存在！";
const char kCustomerGone[] = "该客户不存在！";
const char kNumbersUsedUp[] = "当天的销售单号已用完（每天最多9999张销售单），请明天再登记。";
const char kBadDiscount[] = "折扣必须是0和1之间的小数！";

// Empty unless setNumberHook was called; save calls it with each bill number it draws, before the
// header insert.
NumberHook g_numberHook;

void requireSales()
{
    // Throws when maySell() is false, that is when right L15 is forbidden.
    if (!maySell())
        throw DbError(QString::fromUtf8(kNoRight));
}

void requireFees()
{
    // Fees need the sales right as well as right L16 not being forbidden.
    requireSales();
    if (DataModule::instance().isForbidden(QStringLiteral("L16")))
        throw DbError(QString::fromUtf8(kNoFeeRight));
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? Sql::nullText() : QVariant(text);
}

QVariant dateOrNull(const QDate &date)
{
    // An invalid date is stored as null.
    return date.isValid() ? QVariant(Dates::toStorage(date)) : Sql::nullText();
}

QDate dateOf(const QVariant &v)
{
    // A null column comes back as an invalid QDate.
    return v.isNull() ? QDate() : Dates::parseDate(v.toString());
}

double numberOr0(const QVariant &v)
{
    // Null, blank, non-numeric or infinite values count as 0.
    return number(v).value_or(0);
}

qint64 fenOf(const QVariant &v)
{
    // A null money column counts as 0 fen.
    return v.isNull() ? 0 : Money::toFen(v.toDouble());
}

// A discount as stored: null for none (1); refused when it is not a number in [0, 1].
QVariant storedDiscount(const QVariant &discount)
{
    // A null or invalid QVariant means no discount, and so does a blank string. A discount of 0 is
    // kept, not turned into null.
    if (discount.isNull() || !discount.isValid())
        return Sql::nullText();
    if (discount.typeId() == QMetaType::QString && discount.toString().trimmed().isEmpty())
        return Sql::nullText();
    // For example "0.85" is stored as 0.85, while "1.2" or "abc" throws; both ends 0 and 1 are
    // accepted.
    const std::optional<double> d = number(discount);
    if (!d || *d < 0 || *d > 1)
        throw DbError(QString::fromUtf8(kBadDiscount));
    return *d;
}

// The money a line keeps (see the note at the top).
qint64 moneyOfLine(const Line &l, const QVariant &discount)
{
    // With no discount the money is recomputed from quantity × price. With a discount the line's
    // moneyFen is kept exactly as passed.
    return discount.isNull() ? lineMoneyFen(l.quantity, l.price, QVariant()) : l.moneyFen;
}

// What the saving transaction reads of a goods; refused when the goods is gone.
struct GoodsFacts {
    QString size;
    QString remark;
    double point = 0;
    QVariant cost;
    int decimals = 2;
};

// Reads StrDef1 as the size, StrDef2 as the remark, GoodsPoint, BuyNowPrice as the cost and
// IntDef1 as the decimals. The cost stays a QVariant so that a null cost stays null, and the goods
// name is appended to the refusal.
GoodsFacts goodsFacts(qint64 goodsId, const QString &name, QSqlDatabase db)
{
    QSqlQuery q =
        Sql::exec(QStringLiteral(
                      "SELECT StrDef1, StrDef2, GoodsPoint, BuyNowPrice, IntDef1 FROM S_GoodsLib WHERE GoodsLibId = ?"),
                  {goodsId}, db);
    if (!q.next())
        throw DbError(QString::fromUtf8(kGoodsGone) + name);
    return GoodsFacts{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3),
                      GoodsCatalogue::decimals(q.value(4))};
}

// The part of an S_SaleMaster row that the change functions need: format from StrDef1, card type
// from StrDef3, and the amounts already deducted from DecMoney and DecCounter.
struct HeaderRow {
    qint64 id = 0;
    qint64 customId = 0;
    QString format;
    QString cardType;
    qint64 deductedFen = 0;
    qint64 deductedUses = 0;
};

std::optional<HeaderRow> headerRow(const QString &number, QSqlDatabase db)
{
    // Ordered by SaleMasterID, so when several rows share a SaleNo the first is taken. Returns
    // nullopt when there is none.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SaleMasterID, CustomID, StrDef1, StrDef3, DecMoney, DecCounter "
                                           "FROM S_SaleMaster WHERE SaleNo = ? ORDER BY SaleMasterID"),
                            {number}, db);
    if (!q.next())
        return std::nullopt;
    return HeaderRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                     q.value(3).toString(),   fenOf(q.value(4)),       q.value(5).toLongLong()};
}

HeaderRow requireHeader(const QString &number, QSqlDatabase db)
{
    // Every change that needs the bill to exist uses this and throws kBillGone.
    const std::optional<HeaderRow> h = headerRow(number, db);
    if (!h)
        throw DbError(QString::fromUtf8(kBillGone));
    return *h;
}

// Customer points move only relatively, so that two stations selling to one customer both count.
void movePoints(qint64 customId, qint64 pointsFen, QSqlDatabase db)
{
    // Zero points, or a bill without a customer, changes nothing. The same amount goes to NowPoint
    // and totalPoint, and a negative amount takes points back from both; COALESCE counts a null
    // column as 0.
    if (pointsFen == 0 || customId == 0)
        return;
    const double p = Money::fromFen(pointsFen);
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET NowPoint = COALESCE(NowPoint, 0) + ?, "
                            "totalPoint = COALESCE(totalPoint, 0) + ? WHERE CustomId = ?"),
             {p, p, customId}, db);
}

void widenFormat(const QString &number, const QString &format, QSqlDatabase db)
{
    // GoodsCatalogue::widerFormat gives the stored format or a wider one for the decimals of the
    // given format. The header is written only when the result differs, so an unchanged format
    // costs no update.
    const HeaderRow h = requireHeader(number, db);
    const QString w = GoodsCatalogue::widerFormat(h.format, GoodsCatalogue::formatDecimals(format));
    if (w != h.format)
        Sql::run(QStringLiteral("UPDATE S_SaleMaster SET StrDef1 = ? WHERE SaleNo = ?"), {w, number}, db);
}

// What correctLine and removeLine need of a line as stored.
struct StoredLine {
    QString number;
    qint64 goodsId = 0;
    double quantity = 0;
    qint64 pointsFen = 0;
};

std::optional<StoredLine> storedLine(qint64 lineId, QSqlDatabase db)
{
    // A null quantity reads as 0 and null points as 0 fen; nullopt when the line is gone.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePoint FROM "
                                           "S_SaleSlave WHERE SaleSlaveID = ?"),
                            {lineId}, db);
    if (!q.next())
        return std::nullopt;
    return StoredLine{q.value(0).toString(), q.value(1).toLongLong(), numberOr0(q.value(2)), fenOf(q.value(3))};
}

// Inserts one line of a bill with money, points and cost decided here; moves stock and sold quantity.
// Returns the line id; *pointsFen gets the line's points.
qint64 insertLine(const QString &saleNo, const Line &l, const QDate &saleDay, QSqlDatabase db, qint64 *pointsFen,
                  qint64 *moneyFen, QString *format)
{
    // Dereferenced without checking: every caller first runs checkNew or checkLine, and both
    // refuse a line whose quantity or price is not a number.
    const double quantity = *number(l.quantity);
    const double price = *number(l.price);
    // Throws on a discount outside [0, 1] before anything is written.
    const QVariant discount = storedDiscount(l.discount);
    const GoodsFacts goods = goodsFacts(l.goodsId, l.goodsName, db);
    const qint64 money = moneyOfLine(l, discount);
    // Points come from the goods' current point value times the quantity, not from the pointsFen
    // the window passed.
    const qint64 points = linePointsFen(goods.point, quantity);
    // A null cost is bound as a typed null double, so the stored cost column stays null.
    const QVariant cost = goods.cost.isNull() ? QVariant(QMetaType(QMetaType::Double)) : goods.cost;
    const QSqlQuery q = Sql::exec(
        QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, "
                       "SaleSlaveDisCount, SaleSlaveMoney, SaleSlavePoint, SaleSlaveRemark, StrDef1, srefDef1) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {saleNo, l.goodsId, quantity, price, discount, Money::fromFen(money), Money::fromFen(points),
         textOrNull(l.remark), textOrNull(goods.size), cost},
        db);
    // Takes the quantity off stock and adds it to the sold quantity. A negative quantity, as on a
    // return line, puts stock back.
    GoodsCatalogue::changeStock(l.goodsId, -quantity, quantity, db);
    // save passes the bill date; appendLine passes an invalid date, so lines added later do not
    // touch LastSaleDate.
    if (saleDay.isValid())
        Sql::run(QStringLiteral("UPDATE S_GoodsLib SET LastSaleDate = ? WHERE GoodsLibId = ?"),
                 {Dates::toStorage(saleDay), l.goodsId}, db);
    // Every out-parameter is optional, and a null pointer skips it.
    if (pointsFen)
        *pointsFen = points;
    if (moneyFen)
        *moneyFen = money;
    if (format)
        *format = GoodsCatalogue::priceFormat(goods.decimals);
    return Sql::lastInsertId(q);
}

// Copies the values that SaleLedger::recompute keeps on the header into h, and does nothing when
// the bill is gone. The cost counts as complete only when mintDef1 is -1, and an empty StrDef1
// falls back to the two-decimal format.
void fillDerived(Header &h, QSqlDatabase db)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SaleMoney, mrefDef1, mintDef1, RECIEVEMONEY, NOTRECIEVEMONEY, "
                                           "mrefDef2, DecMoney, DecCounter, SendDate, StrDef1 FROM S_SaleMaster "
                                           "WHERE SaleNo = ?"),
                            {h.number}, db);
    if (!q.next())
        return;
    h.moneyFen = fenOf(q.value(0));
    h.profitFen = fenOf(q.value(1));
    h.costComplete = q.value(2).toInt() == -1;
    h.receivedFen = fenOf(q.value(3));
    h.outstandingFen = fenOf(q.value(4));
    h.feesFen = fenOf(q.value(5));
    h.deductedFen = fenOf(q.value(6));
    h.deductedUses = q.value(7).toLongLong();
    h.paidDate = dateOf(q.value(8));
    h.priceFormat = q.value(9).toString().isEmpty() ? GoodsCatalogue::priceFormat(2) : q.value(9).toString();
}

// The LEFT JOIN keeps a line whose goods was deleted, leaving its goods columns null. The column
// order must match the indexes in lineFromRow, and the trailing space lets a WHERE clause follow.
const char kLineColumns[] =
    "SELECT s.SaleSlaveID, s.GoodsLibId, g.GoodsNo, g.GoodsName, g.GoodsBar, g.GoodsUnit, s.StrDef1, g.StrDef1, "
    "s.SaleSlaveAmount, s.SaleSlavePrice, s.SaleSlaveDisCount, s.SaleSlaveMoney, s.SaleSlavePoint, g.GoodsPoint, "
    "s.srefDef1, s.SaleSlaveRemark, g.IntDef1 FROM S_SaleSlave s LEFT JOIN S_GoodsLib g ON g.GoodsLibId = "
    "s.GoodsLibId ";

Line lineFromRow(const QSqlQuery &q)
{
    Line l;
    l.id = q.value(0).toLongLong();
    l.goodsId = q.value(1).toLongLong();
    l.goodsNo = q.value(2).toString();
    l.goodsName = q.value(3).toString();
    l.barcode = q.value(4).toString();
    l.unit = q.value(5).toString();
    // The size as sold; lines from before it was kept show the goods' current one.
    l.size = q.value(6).isNull() ? q.value(7).toString() : q.value(6).toString();
    l.quantity = q.value(8);
    l.price = q.value(9);
    // Kept as stored: a discount of 0 (given away) must not come back as none and be charged in full on the
    // next correction; the line window decides how to show it.
    l.discount = q.value(10).isNull() ? QVariant() : QVariant(q.value(10).toDouble());
    l.moneyFen = fenOf(q.value(11));
    l.pointsFen = fenOf(q.value(12));
    l.goodsPoint = q.value(13).toDouble();
    l.cost = q.value(14);
    l.remark = q.value(15).toString();
    // Decimals come from the goods' current IntDef1, not from the line.
    l.decimals = GoodsCatalogue::decimals(q.value(16));
    return l;
}

qint64 receiptCount(const QString &saleNo, QSqlDatabase db)
{
    // Used by removeBill to refuse a bill that still has receipts.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_RECIEVELIST WHERE SaleNo = ?"), {saleNo}, db);
}

void insertReceipt(const QString &saleNo, const QDate &day, qint64 fen, const QString &memo, QSqlDatabase db,
                   qint64 *id = nullptr)
{
    // Money is stored as a decimal and a blank memo as null; id receives the new row's id when it
    // is given.
    const QSqlQuery q =
        Sql::exec(QStringLiteral(
                      "INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY, RECIEVEMEMO) VALUES (?, ?, ?, ?)"),
                  {saleNo, Dates::toStorage(day), Money::fromFen(fen), textOrNull(memo)}, db);
    if (id)
        *id = Sql::lastInsertId(q);
}

// The deduction fields change by what was taken (or given back); the stored values are read in the same
// transaction, never taken from a window.
void addDeduction(const QString &saleNo, qint64 fen, qint64 uses, bool reset)
{
    // Takes its connection from Db::connection() instead of a parameter, and every caller opens
    // its Transaction on Db::connection() too. The header is required even for a reset.
    const QSqlDatabase db = Db::connection();
    const HeaderRow h = requireHeader(saleNo, db);
    // A reset zeroes both amounts and sets IsDecOK to 0, as when a deduction is reversed.
    if (reset) {
        Sql::run(QStringLiteral("UPDATE S_SaleMaster SET DecMoney = ?, DecCounter = ?, IsDecOK = ? WHERE SaleNo = ?"),
                 {0.0, 0, 0, saleNo}, db);
        return;
    }
    // Adds to the stored values and sets IsDecOK to -1: with 5000 fen and 2 uses stored, deducting
    // 1000 fen and 1 use leaves DecMoney 60.00 and DecCounter 3.
    Sql::run(QStringLiteral("UPDATE S_SaleMaster SET DecMoney = ?, DecCounter = ?, IsDecOK = ? WHERE SaleNo = ?"),
             {Money::fromFen(h.deductedFen + fen), h.deductedUses + uses, -1, saleNo}, db);
}

// The value block as read goes back to CardCommit::apply; fen and uses are the balance on the
// record.
struct CardState {
    QString value; // the value block as read
    qint64 fen = 0, uses = 0;
};

// Reads the customer's card on the reader and checks it against the record, as the card desk does.
CardState checkedCard(CardReader &reader, qint64 customId)
{
    // The checks run in this order and each failure throws its own message. The customer must
    // exist and must have a card number, and the reader's serial must match that number, ignoring
    // case. The card must then read, must not be expired as of today, and its value must agree
    // with the record's money and uses.
    const CardAccount::Holder holder = CardAccount::holder(customId);
    if (!holder.found)
        throw DbError(QStringLiteral("没有客户记录！"));
    if (holder.cardNo.isEmpty())
        throw DbError(QStringLiteral("该用户没有发放卡！"));
    QString error;
    const std::optional<QString> serial = reader.serial(&error);
    if (!serial)
        throw DbError(QStringLiteral("读卡错误：") + error);
    if (serial->compare(holder.cardNo, Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("该会员使用的不是这张卡！"));
    const auto card = reader.read(&error);
    if (!card)
        throw DbError(QStringLiteral("读卡错误：") + error);
    if (CardSwipe::expired(card->info, Clock::current().today()))
        throw DbError(QStringLiteral("该卡已过期！"));
    if (const std::optional<QString> mismatch = CardSwipe::recordMismatch(card->value, holder.fen, holder.uses))
        throw DbError(*mismatch);
    return CardState{card->value, holder.fen, holder.uses};
}

void checkDeduction(const Deduction &d)
{
    // Negative amounts are refused and so is a deduction of nothing; 0 fen with 1 use is accepted.
    if (d.fen < 0)
        throw DbError(QStringLiteral("扣款金额不能为负数！"));
    if (d.uses < 0)
        throw DbError(QStringLiteral("扣款次数不能为负数！"));
    if (d.fen == 0 && d.uses == 0)
        throw DbError(QStringLiteral("请填写扣款金额或扣款次数！"));
}

// Thrown when the bill's card type is neither withCardKind() nor withoutCardKind().
const char kKindRefusal[] = "会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣款！";

} // namespace

// --- rules ---------------------------------------------------------------------------------------------------

std::optional<double> number(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        d = v.toString().trimmed().toDouble(&ok);
    else
        d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

qint64 lineMoneyFen(const QVariant &quantity, const QVariant &price, const QVariant &discount)
{
    // Quantity and discount are rounded by Money::round before multiplying; the price is not. A
    // missing discount counts as 1 and a missing quantity or price as 0, so quantity 2 and price
    // 3.5 without a discount are multiplied as 2 × 3.5 × 1 by Money::productFen.
    const double q = Money::round(numberOr0(quantity));
    const double d = Money::round(number(discount).value_or(1));
    return Money::productFen(q, numberOr0(price), d);
}

qint64 linePointsFen(double goodsPoint, const QVariant &quantity)
{
    // The goods' point value times the quantity, in fen; a non-numeric quantity gives 0 points.
    return Money::productFen(goodsPoint, numberOr0(quantity));
}

DiscountInput parseDiscount(const QString &text)
{
    // Blank is accepted as no discount; "0" is accepted as a discount of 0, while "1.5" or text is
    // refused with an empty value.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {true, QVariant()};
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < 0 || d > 1)
        return {false, QVariant()};
    return {true, d};
}

DiscountFromMoney discountForMoney(qint64 moneyFen, const QVariant &quantity, const QVariant &price)
{
    // The gross is computed both as a double and in fen. If either is zero there is nothing to
    // divide by, and r is returned as constructed.
    DiscountFromMoney r;
    const double gross = numberOr0(quantity) * numberOr0(price);
    const qint64 grossFen = Money::productFen(numberOr0(quantity), numberOr0(price));
    if (gross == 0.0 || grossFen == 0)
        return r;
    // Money equal to the gross means no discount: change is set and discount stays null.
    if (moneyFen == grossFen) {
        r.change = true;
        return r;
    }
    // For example quantity 2 at price 50 gives a gross of 100; money of 85.00 gives 0.85, and
    // money of 120.00 gives 1.2, which is refused.
    const double d = Money::fromFen(moneyFen) / gross;
    if (!std::isfinite(d) || d < 0 || d > 1) {
        r.ok = false;
        r.refusal = QStringLiteral("根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。");
        return r;
    }
    r.change = true;
    r.discount = Money::round(d);
    return r;
}

std::optional<QList<Line>> applyWholeDiscount(const QList<Line> &lines, qint64 newTotalFen)
{
    // Sums the old total and finds the last line with money, which will take the rounding
    // remainder. Lines with zero money keep their money.
    qint64 oldTotal = 0;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i) {
        oldTotal += lines.at(i).moneyFen;
        if (lines.at(i).moneyFen != 0)
            last = i;
    }
    // Nothing to scale when the old total is zero, the new total is zero, or no line has money.
    if (oldTotal == 0 || newTotalFen == 0 || last < 0)
        return std::nullopt;
    QList<Line> out = lines;
    qint64 sum = 0;
    for (int i = 0; i < out.size(); ++i) {
        Line &l = out[i];
        if (l.moneyFen == 0)
            continue;
        if (i == last) {
            // The last money line takes whatever the others left, so the lines always add up to
            // newTotalFen exactly.
            l.moneyFen = newTotalFen - sum;
        } else {
            // money x N / O rounded half away from zero, in integers so that no fen is lost on the way.
            const __int128 num = __int128(l.moneyFen) * newTotalFen;
            const __int128 den = oldTotal;
            const bool negative = (num < 0) != (den < 0);
            const __int128 a = num < 0 ? -num : num;
            const __int128 b = den < 0 ? -den : den;
            // (2a + b) / 2b rounds a / b to the nearest integer, halves upwards. With lines of
            // 100, 100 and 100 fen scaled from 300 to 200: 20000 × 2 + 300 = 40300, divided by 600
            // gives 67. The second line also gets 67, and the last gets 200 − 134 = 66. __int128
            // keeps the product from overflowing.
            const qint64 q = qint64((a * 2 + b) / (b * 2));
            l.moneyFen = negative ? -q : q;
            sum += l.moneyFen;
        }
        // The discount is recomputed to four places from the new money, so a line of 1 × 1.00 now
        // at 67 fen gets 0.67. A line with zero gross keeps its discount.
        const double gross = numberOr0(l.quantity) * numberOr0(l.price);
        if (gross != 0.0) {
            const double d = std::round(Money::fromFen(l.moneyFen) / gross * 10000.0) / 10000.0;
            l.discount = d;
        }
    }
    return out;
}

std::optional<Line> putGoods(const Line &line, qint64 goodsId, Mode mode)
{
    // Returns nullopt when the goods is gone. The line's id, quantity and discount are kept, and
    // every goods field is replaced by the catalogue's values.
    const std::optional<GoodsCatalogue::Goods> g = GoodsCatalogue::byId(goodsId);
    if (!g)
        return std::nullopt;
    Line l = line;
    l.id = line.id;
    l.goodsId = g->id;
    l.goodsNo = g->value(QStringLiteral("GoodsNo")).toString();
    l.goodsName = g->value(QStringLiteral("GoodsName")).toString();
    l.barcode = g->value(QStringLiteral("GoodsBar")).toString();
    l.unit = g->value(QStringLiteral("GoodsUnit")).toString();
    l.size = g->value(QStringLiteral("StrDef1")).toString();
    l.remark = g->value(QStringLiteral("StrDef2")).toString();
    l.goodsPoint = g->value(QStringLiteral("GoodsPoint")).toDouble();
    l.cost = g->value(QStringLiteral("BuyNowPrice"));
    l.decimals = GoodsCatalogue::decimals(g->value(QStringLiteral("IntDef1")));
    // A goods without a wholesale price sells at 0 in wholesale mode.
    const QVariant price =
        mode == Mode::Wholesale ? g->value(QStringLiteral("RealDef1")) : g->value(QStringLiteral("GoodsPrice"));
    // A null price becomes 0 so that the price is always a number.
    l.price = price.isNull() ? QVariant(0.0) : QVariant(price.toDouble());
    // A quantity that is not a number becomes 1.
    if (!number(l.quantity))
        l.quantity = 1;
    // Points and money are recomputed with the line's own discount, so a discounted line gets the
    // price times quantity times discount.
    l.pointsFen = linePointsFen(l.goodsPoint, l.quantity);
    l.moneyFen = lineMoneyFen(l.quantity, l.price, l.discount);
    return l;
}

Bill newBill(qint64 customId, bool newBillsUnpaid, const QDate &today)
{
    // A new bill is retail, with send and pay methods taken from the retail settings. Its paid
    // date is today unless newBillsUnpaid, and a paid date makes save record a receipt for the
    // whole money.
    Bill b;
    b.header.date = today;
    b.header.mode = Mode::Retail;
    if (!newBillsUnpaid)
        b.header.paidDate = today;
    const SaleSettings::Settings settings = SaleSettings::load();
    b.header.howSend = settings.retail.send;
    b.header.howPay = settings.retail.pay;
    // The customer fields are filled only when the customer exists; the name is company followed
    // by name.
    if (customId != 0) {
        const Customer c = customer(customId);
        if (c.found) {
            b.header.customId = customId;
            b.header.customName = c.company + c.name;
            b.header.cardType = c.cardType;
        }
    }
    // Starts with one empty line for the window to fill.
    b.lines << Line();
    return b;
}

std::optional<Refusal> checkNew(const Bill &bill)
{
    // The first failure wins, and each Refusal carries the line index (-1 for the header) and the
    // field to focus. Discounts are not checked here; save checks them through storedDiscount.
    if (bill.header.customId == 0)
        return Refusal{QStringLiteral("请选择客户！"), -1, QStringLiteral("customer")};
    if (bill.lines.isEmpty())
        return Refusal{QStringLiteral("请添加销售商品！"), -1, QString()};
    for (int i = 0; i < bill.lines.size(); ++i) {
        const Line &l = bill.lines.at(i);
        if (l.goodsId == 0)
            return Refusal{QStringLiteral("请选择销售商品！"), i, QStringLiteral("goods")};
        if (!number(l.price))
            return Refusal{QStringLiteral("请填写销售单价！"), i, QStringLiteral("price")};
        if (!number(l.quantity))
            return Refusal{QStringLiteral("请填写销售数量！"), i, QStringLiteral("quantity")};
    }
    return std::nullopt;
}

std::optional<Refusal> checkLine(const Line &line)
{
    // Always reports line index 0, since it checks a single line.
    if (line.goodsId == 0)
        return Refusal{QStringLiteral("请选择销售商品！"), 0, QStringLiteral("goods")};
    if (!number(line.price))
        return Refusal{QStringLiteral("请填写销售价！"), 0, QStringLiteral("price")};
    if (!number(line.quantity))
        return Refusal{QStringLiteral("请填写销售数量！"), 0, QStringLiteral("quantity")};
    // A blank string discount counts as none; for example "1.5" or "x" is refused.
    if (!line.discount.isNull() && line.discount.isValid()) {
        const std::optional<double> d = number(line.discount);
        const bool blank = line.discount.typeId() == QMetaType::QString && line.discount.toString().trimmed().isEmpty();
        if (!blank && (!d || *d < 0 || *d > 1))
            return Refusal{QString::fromUtf8(kBadDiscount), 0, QStringLiteral("discount")};
    }
    return std::nullopt;
}

QStringList missingCostWarnings(const Bill &bill)
{
    // Lines without goods are skipped. A null or unreadable cost counts as 0 and so produces a
    // warning.
    QStringList out;
    for (const Line &l : bill.lines)
        if (l.goodsId != 0 && Money::toFen(numberOr0(l.cost)) == 0)
            out << l.goodsName + QStringLiteral(" ") + l.size +
                       QStringLiteral(" 的成本单价没有填写，将使利润统计不准确！");
    return out;
}

Customer customer(qint64 customId)
{
    // Runs on the default connection of Sql::exec, outside any transaction. found stays false when
    // the customer is missing.
    Customer c;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomName, CustomCompany, mobileNo, AlarmContent, cardPass, "
                                           "NowPoint, totalPoint, RemainMoney, RemainCount FROM S_CustomInfo "
                                           "WHERE CustomId = ?"),
                            {customId});
    if (!q.next())
        return c;
    c.found = true;
    c.name = q.value(0).toString();
    c.company = q.value(1).toString();
    c.mobile = q.value(2).toString();
    c.cardType = q.value(3).toString();
    c.cardPassword = q.value(4).toString();
    c.nowPointFen = fenOf(q.value(5));
    c.totalPointFen = fenOf(q.value(6));
    c.remainFen = fenOf(q.value(7));
    c.remainUses = q.value(8).toLongLong();
    return c;
}

// --- changes ---------------------------------------------------------------------------------------------------

QString nextNumber(const QDate &day, QSqlDatabase db)
{
    // Only a preview: it returns an empty string when BillNumbers::next gives none, and save draws
    // its own number.
    return BillNumbers::next(BillNumbers::Book::Sales, day, db).value_or(QString());
}

void setNumberHook(NumberHook hook)
{
    g_numberHook = std::move(hook);
}

QString save(Bill &bill, QSqlDatabase db)
{
    // Every check that can refuse runs before the transaction: rights, checkNew, then
    // storedDiscount on each line so that a bad discount throws early.
    requireSales();
    if (const std::optional<Refusal> r = checkNew(bill))
        throw DbError(r->text);
    for (const Line &l : bill.lines)
        storedDiscount(l.discount);
    const QDate today = Clock::current().today();
    Bill saved = bill;
    if (!saved.header.date.isValid())
        saved.header.date = today;
    // The bill's format is at least two decimals, widened for each line's goods decimals.
    QString format = GoodsCatalogue::widerFormat(saved.header.priceFormat, 2);
    for (const Line &l : saved.lines)
        format = GoodsCatalogue::widerFormat(format, l.decimals);

    // Each attempt runs in its own transaction, and only a unique conflict on the bill number
    // leads to another attempt.
    for (int attempt = 1;; ++attempt) {
        Transaction tx(db);
        // The customer is read again inside the transaction; the card type and the name (company
        // followed by name) stored on the bill come from here, not from the window.
        QSqlQuery who = Sql::exec(QStringLiteral("SELECT AlarmContent, CustomName, CustomCompany FROM S_CustomInfo "
                                                 "WHERE CustomId = ?"),
                                  {saved.header.customId}, db);
        if (!who.next())
            throw DbError(QString::fromUtf8(kCustomerGone));
        saved.header.cardType = who.value(0).toString();
        saved.header.customName = who.value(2).toString() + who.value(1).toString();
        // The number is drawn for today's date, even when the bill carries another date.
        const std::optional<QString> no = BillNumbers::next(BillNumbers::Book::Sales, today, db);
        if (!no)
            throw DbError(QString::fromUtf8(kNumbersUsedUp));
        if (g_numberHook)
            g_numberHook(*no);
        // The header goes first: a number another station took meanwhile fails here, before any stock moved.
        QSqlQuery header(db);
        header.prepare(QStringLiteral(
            "INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, HowPay, HowSend, SendDate, SaleRemark, "
            "StrDef1, StrDef2, StrDef3, invoiceDate, CONTRACTNO, mintDef2, mrefDef2, DecMoney, DecCounter, IsDecOK, "
            "RECIEVEMONEY, NOTRECIEVEMONEY) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)"));
        // SaleMoney, the fees, deduction and received columns all start at 0 and are filled by
        // SaleLedger::recompute; mintDef2 holds the mode as an integer.
        for (const QVariant &v : QVariantList{
                 *no, Dates::toStorage(saved.header.date), saved.header.customId, textOrNull(saved.header.howPay),
                 textOrNull(saved.header.howSend), dateOrNull(saved.header.paidDate), textOrNull(saved.header.remark),
                 format, textOrNull(saved.header.salesperson), textOrNull(saved.header.cardType),
                 dateOrNull(saved.header.invoiceDate), textOrNull(saved.header.contractNo), int(saved.header.mode)})
            header.addBindValue(v);
        // On failure the transaction is rolled back. A unique conflict retries with a fresh number
        // until BillNumbers::kAttempts is reached; any other error is thrown with the query.
        if (!header.exec()) {
            const QSqlError error = header.lastError();
            tx.rollback();
            if (Sql::isUniqueConflict(error) && attempt < BillNumbers::kAttempts)
                continue;
            throw DbError(error.text(), header.lastQuery());
        }
        saved.header.id = Sql::lastInsertId(header);
        saved.header.number = *no;
        qint64 pointsFen = 0, moneyFen = 0;
        // The lines are inserted in order. Their ids, money and points as decided by insertLine
        // are written back into saved.
        for (Line &l : saved.lines) {
            qint64 p = 0, m = 0;
            l.id = insertLine(*no, l, saved.header.date, db, &p, &m, nullptr);
            l.pointsFen = p;
            l.moneyFen = m;
            pointsFen += p;
            moneyFen += m;
        }
        movePoints(saved.header.customId, pointsFen, db);
        const QString day = Dates::toStorage(saved.header.date);
        // LastSaleDate and AlarmDate are both set to the bill date.
        Sql::run(QStringLiteral("UPDATE S_CustomInfo SET LastSaleDate = ?, AlarmDate = ? WHERE CustomId = ?"),
                 {day, day, saved.header.customId}, db);
        // A bill saved as paid gets one receipt, dated today, for its whole money; a bill with
        // zero money gets none.
        if (saved.header.paidDate.isValid() && moneyFen != 0)
            insertReceipt(*no, today, moneyFen, QString(), db);
        // recompute runs before fillDerived, so the returned header carries the derived totals.
        SaleLedger::recompute(*no, db);
        fillDerived(saved.header, db);
        tx.commit();
        break;
    }
    // The caller's bill is replaced only after commit; if anything throws, it stays as it was.
    bill = saved;
    return bill.header.number;
}

void saveHeader(const Header &header)
{
    // Writes only the editable header fields; the customer, mode, card type and lines are left
    // alone.
    requireSales();
    const QSqlDatabase db = Db::connection();
    Transaction tx(db);
    const QVariantList values{Dates::toStorage(header.date.isValid() ? header.date : Clock::current().today()),
                              textOrNull(header.howSend),
                              textOrNull(header.howPay),
                              textOrNull(header.salesperson),
                              textOrNull(header.remark),
                              dateOrNull(header.invoiceDate),
                              textOrNull(header.contractNo)};
    const QString set = QStringLiteral("UPDATE S_SaleMaster SET SaleDate = ?, HowSend = ?, HowPay = ?, StrDef2 = ?, "
                                       "SaleRemark = ?, invoiceDate = ?, CONTRACTNO = ? WHERE ");
    // Matches by id when there is one, otherwise by bill number; no row changed means the bill is
    // gone.
    const int changed = header.id != 0
                            ? Sql::run(set + QStringLiteral("SaleMasterID = ?"), values + QVariantList{header.id}, db)
                            : Sql::run(set + QStringLiteral("SaleNo = ?"), values + QVariantList{header.number}, db);
    if (changed == 0)
        throw DbError(QString::fromUtf8(kBillGone));
    tx.commit();
}

qint64 appendLine(const QString &number, const Line &line, QSqlDatabase db)
{
    // checkLine runs before the transaction, and the header must still exist inside it.
    requireSales();
    if (const std::optional<Refusal> r = checkLine(line))
        throw DbError(r->text);
    Transaction tx(db);
    const HeaderRow h = requireHeader(number, db);
    qint64 points = 0;
    QString format;
    // An invalid sale date leaves LastSaleDate untouched; the new line's points go to the bill's
    // customer.
    const qint64 id = insertLine(number, line, QDate(), db, &points, nullptr, &format);
    movePoints(h.customId, points, db);
    widenFormat(number, format, db);
    SaleLedger::recompute(number, db);
    tx.commit();
    return id;
}

void correctLine(const Line &line, QSqlDatabase db)
{
    // The window's line is checked and its numbers parsed before the transaction opens.
    requireSales();
    if (const std::optional<Refusal> r = checkLine(line))
        throw DbError(r->text);
    const double quantity = *number(line.quantity);
    const double price = *number(line.price);
    const QVariant discount = storedDiscount(line.discount);
    Transaction tx(db);
    // The old line as stored now, not as the window read it: a correction made meanwhile elsewhere counts.
    const std::optional<StoredLine> old = storedLine(line.id, db);
    if (!old)
        throw DbError(QString::fromUtf8(kLineGone));
    const HeaderRow h = requireHeader(old->number, db);
    // The goods comes from the stored line, not the window; the UPDATE below never changes
    // GoodsLibId or the stored size.
    const GoodsFacts goods = goodsFacts(old->goodsId, line.goodsName, db);
    const qint64 money = moneyOfLine(line, discount);
    const qint64 points = linePointsFen(goods.point, quantity);
    Sql::run(
        QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveAmount = ?, SaleSlavePrice = ?, SaleSlaveDisCount = ?, "
                       "SaleSlaveMoney = ?, SaleSlavePoint = ?, SaleSlaveRemark = ? WHERE SaleSlaveID = ?"),
        {quantity, price, discount, Money::fromFen(money), Money::fromFen(points), textOrNull(line.remark), line.id},
        db);
    // Stock moves only by the difference: stored 3 corrected to 5 gives delta 2, so 2 more leave
    // stock and 2 more count as sold.
    const double delta = quantity - old->quantity;
    if (delta != 0.0)
        GoodsCatalogue::changeStock(old->goodsId, -delta, delta, db);
    // Points also move by the difference between the new points and the points stored on the line.
    movePoints(h.customId, points - old->pointsFen, db);
    widenFormat(old->number, GoodsCatalogue::priceFormat(goods.decimals), db);
    SaleLedger::recompute(old->number, db);
    tx.commit();
}

void removeLine(qint64 lineId, QSqlDatabase db)
{
    requireSales();
    Transaction tx(db);
    // Undoes the line's stock and points as stored, then deletes it; the bill must still exist.
    const std::optional<StoredLine> old = storedLine(lineId, db);
    if (!old)
        throw DbError(QString::fromUtf8(kLineGone));
    const HeaderRow h = requireHeader(old->number, db);
    GoodsCatalogue::changeStock(old->goodsId, old->quantity, -old->quantity, db);
    movePoints(h.customId, -old->pointsFen, db);
    Sql::run(QStringLiteral("DELETE FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId}, db);
    SaleLedger::recompute(old->number, db);
    tx.commit();
}

bool removeBill(const QString &number, QSqlDatabase db)
{
    // Refuses while receipts, fees or a card deduction remain on the bill; those have to be
    // removed first.
    requireSales();
    Transaction tx(db);
    const HeaderRow h = requireHeader(number, db);
    if (receiptCount(number, db) > 0)
        throw DbError(QStringLiteral("该销售单已经录入收款明细，请先删除！"));
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_PayoutList WHERE SaleNo = ?"), {number}, db) > 0)
        throw DbError(QStringLiteral("该销售单已经录入费用，请先删除！"));
    if (h.deductedFen != 0 || h.deductedUses != 0)
        throw DbError(QStringLiteral("该销售单已经从会员卡扣款，请先冲回扣款！"));
    struct Take {
        qint64 goodsId;
        double quantity;
    };
    QList<Take> takes;
    qint64 pointsFen = 0;
    {
        // The lines are collected in their own scope, so the query is done before stock and points
        // change.
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT GoodsLibId, SaleSlaveAmount, SaleSlavePoint FROM S_SaleSlave WHERE SaleNo = ?"),
            {number}, db);
        while (q.next()) {
            takes << Take{q.value(0).toLongLong(), numberOr0(q.value(1))};
            pointsFen += fenOf(q.value(2));
        }
    }
    for (const Take &t : takes)
        GoodsCatalogue::changeStock(t.goodsId, t.quantity, -t.quantity, db);
    movePoints(h.customId, -pointsFen, db);
    // The lines are deleted before the header, and nothing is recomputed since the bill is gone.
    // The result tells whether points were taken back.
    Sql::run(QStringLiteral("DELETE FROM S_SaleSlave WHERE SaleNo = ?"), {number}, db);
    Sql::run(QStringLiteral("DELETE FROM S_SaleMaster WHERE SaleNo = ?"), {number}, db);
    tx.commit();
    return pointsFen != 0;
}

void markPaid(const QString &number, QSqlDatabase db)
{
    requireSales();
    Transaction tx(db);
    requireHeader(number, db);
    const SaleLedger::Derived d = SaleLedger::derive(number, db);
    // For example a bill of 500.00 with 200.00 received gets a receipt of 300.00 dated today. A
    // return bill gets a negative one, and nothing is inserted when nothing is outstanding.
    const qint64 outstanding = d.moneyFen - d.receivedFen;
    if (outstanding != 0)
        insertReceipt(number, Clock::current().today(), outstanding, QString(), db);
    SaleLedger::recompute(number, db);
    tx.commit();
}

// --- receipts ------------------------------------------------------------------------------------------------

ReceiptResult saveReceipt(const Receipt &receipt, QSqlDatabase db)
{
    requireSales();
    // A zero receipt is refused before the transaction opens.
    if (receipt.moneyFen == 0)
        throw DbError(QStringLiteral("收款金额不能为0！"));
    Transaction tx(db);
    QString saleNo = receipt.saleNo;
    // An edited receipt keeps the bill it is stored under, whatever saleNo the caller passed.
    if (receipt.id != 0) {
        const QVariant stored =
            Sql::scalar(QStringLiteral("SELECT SaleNo FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"), {receipt.id}, db);
        if (!stored.isValid())
            throw DbError(QString::fromUtf8(kLineGone));
        saleNo = stored.toString();
    }
    requireHeader(saleNo, db);
    const SaleLedger::Derived d = SaleLedger::derive(saleNo, db);
    // The other receipts are the received total minus this receipt's stored money. For example, on
    // a bill of 100 with 60 received, editing a receipt of 20 to 50 gives 40 + 50 = 90, which is
    // accepted.
    qint64 others = d.receivedFen;
    if (receipt.id != 0)
        others -= fenOf(Sql::scalar(QStringLiteral("SELECT RECIEVEMONEY FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"),
                                    {receipt.id}, db));
    const qint64 received = others + receipt.moneyFen;
    // In the bill's sign: a bill of 100 takes receipts up to 100 in all; a return bill of -100 down to -100.
    const bool within =
        d.moneyFen >= 0 ? received >= 0 && received <= d.moneyFen : received <= 0 && received >= d.moneyFen;
    if (!within)
        throw DbError(QStringLiteral("收款金额超过了未收金额！"));
    // A receipt without a date is dated today.
    const QDate day = receipt.date.isValid() ? receipt.date : Clock::current().today();
    ReceiptResult r;
    if (receipt.id == 0) {
        insertReceipt(saleNo, day, receipt.moneyFen, receipt.memo, db, &r.id);
    } else {
        Sql::run(QStringLiteral("UPDATE S_RECIEVELIST SET RECIEVEDATE = ?, RECIEVEMONEY = ?, RECIEVEMEMO = ? "
                                "WHERE RECIEVELISTID = ?"),
                 {Dates::toStorage(day), Money::fromFen(receipt.moneyFen), textOrNull(receipt.memo), receipt.id}, db);
        r.id = receipt.id;
    }
    // completed is whatever SaleLedger::recompute returns for the bill after this receipt.
    r.completed = SaleLedger::recompute(saleNo, db);
    tx.commit();
    return r;
}

void removeReceipt(qint64 receiptId, QSqlDatabase db)
{
    requireSales();
    Transaction tx(db);
    // The bill is recomputed only if it still exists after the receipt is deleted.
    const QVariant saleNo =
        Sql::scalar(QStringLiteral("SELECT SaleNo FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"), {receiptId}, db);
    if (!saleNo.isValid())
        throw DbError(QString::fromUtf8(kLineGone));
    Sql::run(QStringLiteral("DELETE FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"), {receiptId}, db);
    if (headerRow(saleNo.toString(), db))
        SaleLedger::recompute(saleNo.toString(), db);
    tx.commit();
}

namespace {
Receipt receiptFromRow(const QSqlQuery &q)
{
    // The indexes follow kReceiptColumns; a null money column reads as 0 fen.
    Receipt r;
    r.id = q.value(0).toLongLong();
    r.saleNo = q.value(1).toString();
    r.date = dateOf(q.value(2));
    r.moneyFen = fenOf(q.value(3));
    r.memo = q.value(4).toString();
    return r;
}
// Ends with a space so that a WHERE clause can be appended directly.
const char kReceiptColumns[] =
    "SELECT RECIEVELISTID, SaleNo, RECIEVEDATE, RECIEVEMONEY, RECIEVEMEMO FROM S_RECIEVELIST ";
} // namespace

QList<Receipt> receipts(const QString &saleNo)
{
    QList<Receipt> out;
    // Newest first: by receipt date, then by id.
    QSqlQuery q = Sql::exec(QLatin1String(kReceiptColumns) +
                                QStringLiteral("WHERE SaleNo = ? ORDER BY RECIEVEDATE DESC, RECIEVELISTID DESC"),
                            {saleNo});
    while (q.next())
        out << receiptFromRow(q);
    return out;
}

std::optional<Receipt> receipt(qint64 receiptId)
{
    QSqlQuery q = Sql::exec(QLatin1String(kReceiptColumns) + QStringLiteral("WHERE RECIEVELISTID = ?"), {receiptId});
    if (!q.next())
        return std::nullopt;
    return receiptFromRow(q);
}

// --- fees ----------------------------------------------------------------------------------------------------

qint64 saveFee(const Fee &fee, QSqlDatabase db)
{
    // A stored fee keeps the bill it already belongs to; the caller's saleNo is used only when the
    // stored one is empty or the fee is new.
    requireFees();
    Transaction tx(db);
    QString saleNo = fee.saleNo;
    if (fee.id != 0) {
        const std::optional<Payouts::Payout> stored = Payouts::byId(fee.id, db);
        if (!stored)
            throw DbError(QString::fromUtf8(kLineGone));
        if (!stored->saleNo.isEmpty())
            saleNo = stored->saleNo;
    }
    // A fee must belong to an existing bill; Payouts::write then runs on the same transaction, so
    // the fee and the bill's totals commit together.
    requireHeader(saleNo, db);
    Payouts::Payout p;
    p.id = fee.id;
    p.date = fee.date;
    p.item = fee.item;
    p.moneyFen = fee.moneyFen;
    p.memo = fee.memo;
    p.saleNo = saleNo;
    const qint64 id = Payouts::write(p, db);
    SaleLedger::recompute(saleNo, db);
    tx.commit();
    return id;
}

void removeFee(qint64 feeId, QSqlDatabase db)
{
    requireFees();
    Transaction tx(db);
    // Payouts::remove returns the payout's SaleNo. The bill is recomputed only when there is one
    // and the bill still exists.
    const QString saleNo = Payouts::remove(feeId, db);
    if (!saleNo.isEmpty() && headerRow(saleNo, db))
        SaleLedger::recompute(saleNo, db);
    tx.commit();
}

QList<Fee> fees(const QString &saleNo)
{
    QList<Fee> out;
    // Maps each payout of the bill, newest first, onto a Fee.
    for (const Payouts::Payout &p : Payouts::ofSale(saleNo))
        out << Fee{p.id, p.saleNo, p.date, p.item, p.moneyFen, p.memo};
    return out;
}

std::optional<Fee> fee(qint64 feeId)
{
    const std::optional<Payouts::Payout> p = Payouts::byId(feeId);
    if (!p)
        return std::nullopt;
    return Fee{p->id, p->saleNo, p->date, p->item, p->moneyFen, p->memo};
}

// --- card deduction ------------------------------------------------------------------------------------------

QString withCardKind()
{
    // Compared by exact text with the card type stored on the bill.
    return QStringLiteral("销售时手动扣卡金额和次数");
}

QString withoutCardKind()
{
    return QStringLiteral("销售时手动扣金额和次数(无卡)");
}

bool mayDeduct(const QString &cardType)
{
    // Only these two card types may be deducted from.
    return cardType == withCardKind() || cardType == withoutCardKind();
}

qint64 proposedDeductionFen(const Header &header)
{
    // The bill's money less what was already deducted, never below 0: 300.00 with 100.00 deducted
    // proposes 200.00, and a return bill of -50.00 proposes 0.
    return std::max<qint64>(0, header.moneyFen - header.deductedFen);
}

void deductWithoutCard(const Deduction &d)
{
    // The card type checked is the one stored on the bill when it was saved, read inside the
    // transaction.
    requireSales();
    checkDeduction(d);
    const QSqlDatabase db = Db::connection();
    Transaction tx(db);
    const HeaderRow h = requireHeader(d.saleNo, db);
    if (!mayDeduct(h.cardType))
        throw DbError(QString::fromUtf8(kKindRefusal));
    // Money taken from the record alone of a card holder would leave the card holding more than the record,
    // and giving it back (to the card) would then put money on the card that never left it.
    if (h.cardType == withCardKind())
        throw DbError(QStringLiteral("该会员的卡类型是“销售时手动扣卡金额和次数”，请用会员卡扣款！"));
    // The balance is read inside the same transaction, and neither money nor uses may go below
    // zero.
    const CardAccount::Balance balance = CardAccount::balance(h.customId);
    if (!balance.found)
        throw DbError(QStringLiteral("没有客户记录！"));
    if (balance.fen - d.fen < 0)
        throw DbError(QStringLiteral("余额不够！"));
    if (balance.uses - d.uses < 0)
        throw DbError(QStringLiteral("余次数不够！"));
    CardAccount::Change c;
    c.customId = h.customId;
    c.flag = CardAccount::NoCardDeduct;
    c.oldFen = balance.fen;
    c.newFen = balance.fen - d.fen;
    c.oldUses = balance.uses;
    c.newUses = balance.uses - d.uses;
    // The record is changed with flag NoCardDeduct, then the same amounts are added to the bill's
    // deduction.
    CardAccount::apply(c);
    addDeduction(d.saleNo, d.fen, d.uses, false);
    tx.commit();
}

QString deductWithCard(CardReader &reader, const Deduction &d)
{
    requireSales();
    checkDeduction(d);
    // The bill is read outside any transaction only to choose the path and to check the card kind;
    // the callback below requires it again.
    const HeaderRow h = requireHeader(d.saleNo, Db::connection());
    if (!mayDeduct(h.cardType))
        throw DbError(QString::fromUtf8(kKindRefusal));
    // The other way round: a bill without card is given back on the record only.
    if (h.cardType == withoutCardKind())
        throw DbError(QStringLiteral("该会员的卡类型是“销售时手动扣金额和次数(无卡)”，请扣数据库款（无卡）！"));
    // The balance to deduct from comes from the checked card and record, not from the window.
    const CardState card = checkedCard(reader, h.customId);
    const qint64 newFen = card.fen - d.fen;
    const qint64 newUses = card.uses - d.uses;
    if (newFen < 0)
        throw DbError(QStringLiteral("余额不够！"));
    if (newUses < 0)
        throw DbError(QStringLiteral("余次数不够！"));
    CardAccount::Change c;
    c.customId = h.customId;
    c.flag = CardAccount::CardDeduct;
    c.oldFen = card.fen;
    c.newFen = newFen;
    c.oldUses = card.uses;
    c.newUses = newUses;
    // CardCommit::apply receives the value block as read and runs the callback for the database
    // side; when r.ok is false the error is thrown.
    const CardCommit::Result r = CardCommit::apply(reader, c, card.value, std::nullopt, [&] {
        // The rights and the bill are checked again inside the transaction that records the card's change.
        requireSales();
        addDeduction(d.saleNo, d.fen, d.uses, false);
    });
    if (!r.ok)
        throw DbError(r.error);
    reader.signal(9);
    // The money line is added only when money was deducted, and the uses line only when uses were.
    QString text = QStringLiteral("扣值完成。\r\n");
    if (d.fen != 0)
        text += QStringLiteral("\r\n扣金额：%1，余额：%2").arg(Money::format(d.fen), Money::format(newFen));
    text += QStringLiteral("\r\n");
    if (d.uses != 0)
        text += QStringLiteral("扣次数：%1，余次数： %2").arg(d.uses).arg(newUses);
    return text;
}

QString reverseDeduction(const QString &saleNo, CardReader *reader)
{
    requireSales();
    const HeaderRow h = requireHeader(saleNo, Db::connection());
    // A bill with nothing deducted is refused, and so are negative stored amounts.
    if (h.deductedFen == 0 && h.deductedUses == 0)
        throw DbError(QStringLiteral("该销售单没有从会员卡扣款。"));
    if (h.deductedFen < 0 || h.deductedUses < 0)
        throw DbError(QStringLiteral("该销售单的扣款数据不正确，请核对！"));
    const QString done = QStringLiteral("冲回扣款完成。\r\n\r\n冲回金额：%1，冲回次数：%2")
                             .arg(Money::format(h.deductedFen))
                             .arg(h.deductedUses);
    CardAccount::Change c;
    c.customId = h.customId;
    c.flag = CardAccount::Edited;
    // A bill of the with-card kind gives its deduction back onto the card, so a reader is
    // required; every other card type is given back on the record below.
    if (h.cardType == withCardKind()) {
        if (!reader)
            throw DbError(QStringLiteral("会员卡设备没有正确设置。"));
        const CardState card = checkedCard(*reader, h.customId);
        c.oldFen = card.fen;
        c.newFen = card.fen + h.deductedFen;
        c.oldUses = card.uses;
        c.newUses = card.uses + h.deductedUses;
        // Inside the callback the stored deduction must still equal what was added to the card;
        // the header is then reset to zero.
        const CardCommit::Result r = CardCommit::apply(*reader, c, card.value, std::nullopt, [&] {
            requireSales();
            const HeaderRow now = requireHeader(saleNo, Db::connection());
            // Another station reversed or deducted meanwhile: the card would get a wrong amount back.
            if (now.deductedFen != h.deductedFen || now.deductedUses != h.deductedUses)
                throw DbError(QStringLiteral("该销售单的扣款已被改动，请重新操作。"));
            addDeduction(saleNo, 0, 0, true);
        });
        if (!r.ok)
            throw DbError(r.error);
        reader->signal(9);
        return done;
    }
    const QSqlDatabase db = Db::connection();
    Transaction tx(db);
    // The record path reads the header again inside the transaction and gives back the amounts
    // stored now. It then resets the header's deduction fields.
    const HeaderRow now = requireHeader(saleNo, db);
    const CardAccount::Balance balance = CardAccount::balance(now.customId);
    if (!balance.found)
        throw DbError(QStringLiteral("没有客户记录！"));
    c.oldFen = balance.fen;
    c.newFen = balance.fen + now.deductedFen;
    c.oldUses = balance.uses;
    c.newUses = balance.uses + now.deductedUses;
    CardAccount::apply(c);
    addDeduction(saleNo, 0, 0, true);
    tx.commit();
    return QStringLiteral("冲回扣款完成。\r\n\r\n冲回金额：%1，冲回次数：%2")
        .arg(Money::format(now.deductedFen))
        .arg(now.deductedUses);
}

// --- reading -------------------------------------------------------------------------------------------------

std::optional<Bill> load(const QString &number)
{
    // Requires the sales right. Returns nullopt when no header has this number; with several, the
    // lowest SaleMasterID is taken.
    requireSales();
    const QSqlDatabase db = Db::connection();
    Bill b;
    {
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT m.SaleMasterID, m.SaleNo, m.SaleDate, m.CustomID, c.CustomCompany, c.CustomName, "
                           "m.StrDef3, m.mintDef2, m.HowPay, m.HowSend, m.StrDef2, m.SaleRemark, m.invoiceDate, "
                           "m.CONTRACTNO FROM S_SaleMaster m LEFT JOIN S_CustomInfo c ON c.CustomId = m.CustomID "
                           "WHERE m.SaleNo = ? ORDER BY m.SaleMasterID"),
            {number}, db);
        if (!q.next())
            return std::nullopt;
        Header &h = b.header;
        h.id = q.value(0).toLongLong();
        h.number = q.value(1).toString();
        h.date = dateOf(q.value(2));
        h.customId = q.value(3).toLongLong();
        // The LEFT JOIN leaves the name empty when the customer is gone.
        h.customName = q.value(4).toString() + q.value(5).toString();
        h.cardType = q.value(6).toString();
        // Only a stored 1 means wholesale; any other value loads as retail.
        h.mode = q.value(7).toInt() == 1 ? Mode::Wholesale : Mode::Retail;
        h.howPay = q.value(8).toString();
        h.howSend = q.value(9).toString();
        h.salesperson = q.value(10).toString();
        h.remark = q.value(11).toString();
        h.invoiceDate = dateOf(q.value(12));
        h.contractNo = q.value(13).toString();
        fillDerived(h, db);
    }
    // Lines come back in id order, the order in which they were inserted.
    QSqlQuery q = Sql::exec(QLatin1String(kLineColumns) + QStringLiteral("WHERE s.SaleNo = ? ORDER BY s.SaleSlaveID"),
                            {number}, db);
    while (q.next())
        b.lines << lineFromRow(q);
    return b;
}

std::optional<Line> lineById(qint64 lineId)
{
    // Same columns and mapping as load's lines, for a single line; nullopt when it is gone.
    QSqlQuery q = Sql::exec(QLatin1String(kLineColumns) + QStringLiteral("WHERE s.SaleSlaveID = ?"), {lineId});
    if (!q.next())
        return std::nullopt;
    return lineFromRow(q);
}

bool maySell()
{
    // Selling is allowed unless right L15 is forbidden.
    return !DataModule::instance().isForbidden(QStringLiteral("L15"));
}

QString forbiddenText()
{
    // The refusal text that requireSales throws, for callers that check maySell themselves.
    return QString::fromUtf8(kNoRight);
}

} // namespace SaleBills
