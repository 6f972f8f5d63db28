#pragma once

#include "common/Clock.h"
#include "data/Db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class CardReader;

// Sales bills: headers in S_SaleMaster, lines in S_SaleSlave and receipts in S_RECIEVELIST; the fees of a bill
// are the payouts (Payouts.h) with its SaleNo. Every change is one write transaction in which stock and sold
// quantity move by relative updates (GoodsCatalogue::changeStock), customer points by "NowPoint = NowPoint + ?",
// and the header's derived fields are recomputed from the rows by SaleLedger::recompute(): nothing a window
// read earlier is ever written back. Money is handled in fen; a refused or failed change throws DbError with the
// text to show and leaves the database as it was.
namespace SaleBills {

// The two modes of a bill (S_SaleMaster.mintDef2).
enum class Mode { Retail = 0, Wholesale = 1 };

// One line as the bill window edits it. Quantity, price and discount are null while not filled in. Saving keeps
// moneyFen only on a line with a discount (typed money, "批量折扣"); otherwise the money is
// lineMoneyFen(quantity, price, null). Points and cost are read from the goods when the line is saved.
struct Line {
    qint64 id = 0;                                   // SaleSlaveID; 0 while unsaved
    qint64 goodsId = 0;                              // 0 while no goods is on the line
    QString goodsNo, goodsName, barcode, unit, size; // from the goods (size = its StrDef1, stored in StrDef1)
    QVariant quantity;                               // SaleSlaveAmount; negative takes goods back
    QVariant price;                                  // SaleSlavePrice
    QVariant discount;                               // SaleSlaveDisCount, 0..1; null means 1
    qint64 moneyFen = 0;                             // SaleSlaveMoney
    qint64 pointsFen = 0;                            // SaleSlavePoint in hundredths (12.5 points = 1250)
    double goodsPoint = 0;                           // the goods' GoodsPoint per unit
    QVariant cost;                                   // srefDef1, the goods' BuyNowPrice when put on the line
    QString remark;                                  // SaleSlaveRemark; defaults to the goods' StrDef2
    int decimals = 2;                                // the goods' price decimals (IntDef1, 2..6)
};

struct Header {
    qint64 id = 0;                // SaleMasterID; 0 while unsaved
    QString number;               // SaleNo; empty until saved
    QDate date;                   // SaleDate
    qint64 customId = 0;          // CustomID
    QString customName;           // for display: company + name
    QString cardType;             // StrDef3, the customer's card kind (AlarmContent) at the sale
    Mode mode = Mode::Retail;     // mintDef2
    QString howPay, howSend;      // HowPay, HowSend
    QString salesperson;          // StrDef2
    QString remark;               // SaleRemark
    QDate invoiceDate;            // invoiceDate; null when not filled
    QString contractNo;           // CONTRACTNO
    QDate paidDate;               // SendDate; null while money is outstanding. A new bill: today = paid at save
    QString priceFormat = "0.00"; // StrDef1, the longest any line needed
    // Derived from the rows (read-only for the windows; SaleLedger::recompute writes them):
    qint64 moneyFen = 0;       // SaleMoney = sum of the lines' money
    qint64 profitFen = 0;      // mrefDef1 = sum(money - quantity * cost)
    bool costComplete = false; // mintDef1 = -1: every line has a cost
    qint64 receivedFen = 0;    // RECIEVEMONEY = sum of the receipts
    qint64 outstandingFen = 0; // NOTRECIEVEMONEY = money - received
    qint64 feesFen = 0;        // mrefDef2 = sum of the fees (payouts with this SaleNo)
    qint64 deductedFen = 0;    // DecMoney, taken from the customer's card for this bill
    qint64 deductedUses = 0;   // DecCounter
};

struct Bill {
    Header header;
    QList<Line> lines; // ordered by SaleSlaveID for a saved bill
};

// A refused save: the text shown, the line (-1: the header) and the field that gets the focus
// ("customer", "goods", "price", "quantity", "discount").
struct Refusal {
    QString text;
    int line = -1;
    QString field;
};

// --- rules the bill window uses while editing ---------------------------------------------------------------

// A text or value as a number: nothing for null, blank or text that is not a number.
std::optional<double> number(const QVariant &v);
// RoundMoney(RoundMoney(quantity) * price * RoundMoney(discount)) in fen, exactly; a quantity or price that is
// not a number counts as 0, a discount that is not a number (or null) as 1.
qint64 lineMoneyFen(const QVariant &quantity, const QVariant &price, const QVariant &discount);
// RoundMoney(goodsPoint * quantity) in hundredths; signed.
qint64 linePointsFen(double goodsPoint, const QVariant &quantity);
// A typed discount: empty means 1 (returned as null); a number in [0, 1] is kept; anything else is refused with
// "折扣必须是0和1之间的小数！".
struct DiscountInput {
    bool ok = false;
    QVariant discount; // null for 1
};
DiscountInput parseDiscount(const QString &text);
// Typed money on a line of quantity x price: the discount it means. Nothing to change when quantity x price is 0;
// refused with "根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。" outside [0, 1];
// null (no discount) for exactly 1, else RoundMoney(d).
struct DiscountFromMoney {
    bool ok = true;
    bool change = false;
    QVariant discount;
    QString refusal;
};
DiscountFromMoney discountForMoney(qint64 moneyFen, const QVariant &quantity, const QVariant &price);
// "批量折扣": the lines' money scaled to the new total, each line rounded to fen and the remainder put on the
// last line with money, so that the lines add up to newTotalFen exactly; where price x quantity is not 0 the
// discount becomes money / (price x quantity) to 4 decimals. Refused (nothing) when the bill has no money
// ("您没有添加销售商品！") or newTotalFen is 0.
std::optional<QList<Line>> applyWholeDiscount(const QList<Line> &lines, qint64 newTotalFen);
// A line with the goods on it: price = RealDef1 (wholesale) or GoodsPrice (retail), quantity 1 unless the line
// had one, points, remark, cost, size and decimals from the goods; money recomputed. Empty when the goods no
// longer exists ("该商品不存在！").
std::optional<Line> putGoods(const Line &line, qint64 goodsId, Mode mode);
// A new bill as the window starts it: today, retail, paid today unless newBillsUnpaid, the customer (with name
// and card type) when given, one empty line.
Bill newBill(qint64 customId = 0, bool newBillsUnpaid = false, const QDate &today = Clock::current().today());
// The first refusal of saving a new bill, in the window's order: "请选择客户！", "请添加销售商品！", then line by
// line "请选择销售商品！", "请填写销售单价！", "请填写销售数量！".
std::optional<Refusal> checkNew(const Bill &bill);
// The refusal of an appended or corrected line: "请选择销售商品！", "请填写销售价！", "请填写销售数量！", and an
// invalid discount.
std::optional<Refusal> checkLine(const Line &line);
// The lines without a cost: goods name + " " + size + " 的成本单价没有填写，将使利润统计不准确！" each.
QStringList missingCostWarnings(const Bill &bill);
// The customer's name and card kind as a bill shows them; found false when there is no such customer.
struct Customer {
    bool found = false;
    QString name, company, mobile, cardType, cardPassword; // cardPassword: cardpass as stored (Base64)
    qint64 nowPointFen = 0, totalPointFen = 0, remainFen = 0, remainUses = 0;
};
Customer customer(qint64 customId);

// --- changes -----------------------------------------------------------------------------------------------

// The number the next bill of today would get (display only; save() assigns the real one).
QString nextNumber(const QDate &day = Clock::current().today(), QSqlDatabase db = Db::connection());
// Called inside the saving transaction once the number is chosen, before the header is written: tests take the
// number meanwhile, as a second station would. nullptr removes it.
using NumberHook = std::function<void(const QString &number)>;
void setNumberHook(NumberHook hook);
// Saves a new bill in one transaction: number (retried on a unique conflict), header, lines, stock -= quantity
// and sold += quantity, LastSaleDate of the goods, customer points += the lines' points (signed, NowPoint and
// TotalPoint), the customer's LastSaleDate and alarmDate, one receipt of the whole money when paidDate is set
// and the money is not 0; then SaleLedger::recompute. Returns the number and fills in the ids, the derived
// fields and the format once committed. Refused with checkNew()'s text and when the customer or a goods is
// gone. Right L15.
QString save(Bill &bill, QSqlDatabase db = Db::connection());
// The header fields "修改" opens (date, delivery, payment, salesperson, remark, invoice date, contract number).
// Right L15.
void saveHeader(const Header &header);
// Appends a line to a saved bill; stock, sold, points and the header as at saving. Returns the line id.
qint64 appendLine(const QString &number, const Line &line, QSqlDatabase db = Db::connection());
// Corrects a saved line (quantity, price, discount, remark; the goods stays): stock, sold and points by the
// difference.
void correctLine(const Line &line, QSqlDatabase db = Db::connection());
// Deletes one line: stock back, sold and points by the line's amounts.
void removeLine(qint64 lineId, QSqlDatabase db = Db::connection());
// Deletes a whole bill: refused with "该销售单已经录入收款明细，请先删除！", "该销售单已经录入费用，请先删除！" and
// "该销售单已经从会员卡扣款，请先冲回扣款！" (a deduction not reversed); stock back, sold down and the customer's
// points down by exactly what the lines gave. Returns whether points changed (for "删除完成，库存改变，积分改变。").
bool removeBill(const QString &number, QSqlDatabase db = Db::connection());
// "设为已收款": a receipt of the outstanding amount dated today (nothing when none is outstanding).
void markPaid(const QString &number, QSqlDatabase db = Db::connection());

// --- receipts (S_RECIEVELIST) ------------------------------------------------------------------------------

struct Receipt {
    qint64 id = 0; // RECIEVELISTID; 0 for a new one
    QString saleNo;
    QDate date;          // RECIEVEDATE
    qint64 moneyFen = 0; // RECIEVEMONEY
    QString memo;        // RECIEVEMEMO
};
// Adds or changes a receipt and recomputes the bill. Refused with "收款金额不能为0！" for 0 and with
// "收款金额超过了未收金额！" when the bill's receipts would pass its money (in the bill's sign). Returns the id.
// Tells whether this receipt completed the payment (for "收款完成，完成收款日期已自动填写为今天。").
struct ReceiptResult {
    qint64 id = 0;
    bool completed = false;
};
ReceiptResult saveReceipt(const Receipt &receipt, QSqlDatabase db = Db::connection());
void removeReceipt(qint64 receiptId, QSqlDatabase db = Db::connection());
QList<Receipt> receipts(const QString &saleNo); // RECIEVEDATE DESC
std::optional<Receipt> receipt(qint64 receiptId);

// --- fees: the payouts of one bill (Payouts.h holds the rows) ----------------------------------------------

struct Fee {
    qint64 id = 0; // PayoutListID; 0 for a new one
    QString saleNo;
    QDate date;          // PayoutDate
    QString item;        // PayoutName, required ("请选择支出项目。")
    qint64 moneyFen = 0; // PayoutMoney
    QString memo;        // PayoutListMemo
};
// Adds or changes a fee of a bill and recomputes the bill's fees (mrefDef2); a new item name joins the item
// list. Returns the id.
qint64 saveFee(const Fee &fee, QSqlDatabase db = Db::connection());
void removeFee(qint64 feeId, QSqlDatabase db = Db::connection());
QList<Fee> fees(const QString &saleNo); // PayoutDate DESC
std::optional<Fee> fee(qint64 feeId);

// --- card deduction ("扣款") -------------------------------------------------------------------------------

// The card kinds that allow a deduction at sale.
QString withCardKind();    // "销售时手动扣卡金额和次数"
QString withoutCardKind(); // "销售时手动扣金额和次数(无卡)"
bool mayDeduct(const QString &cardType);
// The amount the deduction window proposes: RoundMoney(SaleMoney - DecMoney), never below 0.
qint64 proposedDeductionFen(const Header &header);
struct Deduction {
    QString saleNo;
    qint64 fen = 0;  // > 0 or 0 ; never negative ("扣款金额不能为负数！")
    qint64 uses = 0; // >= 0
};
// Without card (log flag 5): the customer's RemainMoney and RemainCount go down, the log records it and the
// bill's DecMoney, DecCounter and IsDecOK change, in one transaction. Refused with "余额不够！", "余次数不够！".
void deductWithoutCard(const Deduction &d);
// With card (log flag 4): the card must hold the customer's card number and the record's money and uses
// (texts of the deduction window); the card is written first, then the database in one transaction with the
// bill; when the database fails the card gets its old value back (CardCommit). Returns the text to show:
// "扣值完成。..." on success; throws DbError with the reason otherwise. Each kind deducts its own way only: a bill of
// the with-card kind refuses deductWithoutCard and the other kind refuses deductWithCard.
QString deductWithCard(CardReader &reader, const Deduction &d);
// "冲回扣款": gives a bill's deduction back (log flag 1) and sets DecMoney and DecCounter to 0 and IsDecOK to 0,
// so that the bill may be deleted. A bill of the with-card kind needs the reader and writes the card first
// (CardCommit); the other kind changes the record only (reader may be null). Returns the text to show; throws
// DbError with the reason.
QString reverseDeduction(const QString &saleNo, CardReader *reader);

// --- reading -----------------------------------------------------------------------------------------------

// A saved bill with its lines (goods columns joined in); empty when there is none.
std::optional<Bill> load(const QString &number);
std::optional<Line> lineById(qint64 lineId);
// Whether this user may use the sales windows (right L15 "禁止销售管理"), and the refusal text.
bool maySell();
QString forbiddenText(); // "您没有销售管理的权限。"

} // namespace SaleBills
