#pragma once

#include "common/Clock.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// Purchase (stock-in) bills: the headers in S_BuyMaster and their lines in S_BuySlave. Every change that moves
// stock is one transaction with the bill change: stock moves only through GoodsCatalogue::changeStock (relative
// updates), and the header total is recomputed from the lines inside the same transaction. A new bill gets its
// number ("yyyymmdd" + 4-digit serial) when it is saved, inside the saving transaction, so two windows or
// stations never share a number.
namespace PurchaseBills {

// One line of a bill as the bill window edits it. Quantity, price and cost are null while not filled in.
struct Line {
    qint64 id = 0;                                   // BuySlaveID; 0 while unsaved
    qint64 goodsId = 0;                              // 0 while no goods is on the line
    QString goodsNo, goodsName, barcode, unit, size; // from the goods (size = its StrDef1)
    QVariant quantity;                               // BuySlaveAmount
    QVariant price;                                  // BuySlavePrice (进货单价)
    QVariant cost;    // the goods' BuyNowPrice (成本单价), written to the goods when a new bill is saved
    double money = 0; // BuySlaveMoney = RoundMoney(quantity * price)
    QString remark;   // BuySlaveRemark
    int decimals = 2; // the goods' price decimals (IntDef1, 2..6)
};

struct Header {
    qint64 id = 0;  // BuyMasterID; 0 while unsaved
    QString number; // BuyNo; empty until saved
    QDate date;     // BuyDate
    qint64 providerId = 0;
    QString providerName;
    QString subject, remark;      // BuySubject, BuyRemark
    QString paidDate;             // StrDef2 as "yyyy-MM-dd"; empty means unpaid
    QString priceFormat = "0.00"; // StrDef1: "0.00" ... "0.000000", the longest any line needed
    double money = 0;             // BuyMoney = RoundMoney(sum of the lines' money)
};

struct Bill {
    Header header;
    QList<Line> lines; // ordered by BuySlaveID for a saved bill
};

// A refused save: the text shown, the line (-1: the header) and the field that gets the focus
// ("provider", "goods", "price", "cost", "quantity").
struct Refusal {
    QString text;
    int line = -1;
    QString field;
};

// --- rules the bill window uses while editing -------------------------------------------------------------

// RoundMoney(quantity * price); a value that is not a number counts as 0.
double lineMoney(const QVariant &quantity, const QVariant &price);
// A line with the goods on it: price = its LastPrice, cost = its BuyNowPrice, quantity kept from `line`,
// money recomputed. Empty when the goods no longer exists ("该商品不存在！").
std::optional<Line> putGoods(const Line &line, qint64 goodsId);
// A new bill as the window starts it: date and payment date today, no number yet, one empty line.
Bill newBill(const QDate &today = Clock::current().today());
// The first refusal of saving a new bill, in the window's order: "请选择供应商！", "请添加入库商品！", then line
// by line "请选择入库商品！", "请填写采购单价！", "不填写成本单价，销售利润统计将不准确，请填写！", "请填写入库数量！".
std::optional<Refusal> checkNew(const Bill &bill);
// The refusal of an appended or corrected line: "请选择入库商品！", "请填写入库单价！", "请填写入库数量！".
std::optional<Refusal> checkLine(const Line &line);
// Unpaid: the payment date is null or empty.
bool isUnpaid(const QVariant &paidDate);

// --- changes (each one transaction; refused with DbError carrying a Chinese text when the right is set) ---

// The number the next bill of that day would get (for display only; save() assigns the real one): the highest
// 4-digit serial among that day's 12-character numbers plus one. Empty when the day's 9999 numbers are used up
// (save() then refuses).
QString nextNumber(const QDate &day, QSqlDatabase db = Db::connection());
// Called inside the saving transaction once the number is chosen, before the header is written. Tests use it to
// take the number meanwhile, as a second station reading the same highest serial would; nullptr removes it.
using NumberHook = std::function<void(const QString &number)>;
void setNumberHook(NumberHook hook);
// Saves a new bill: number, header, lines, stock += quantity, the goods' LastPrice = price and
// BuyNowPrice = cost; returns the number and fills in the ids, the line amounts, the total and the format (only
// once it is committed). Refused with checkNew()'s text, and when the supplier or a goods is gone. Right L7.
// Throws DbError.
QString save(Bill &bill);
// The header only ("修改" then "保存修改"): date, supplier, subject, remark, payment date. Right L7.
void saveHeader(const Header &header);
// Appends a line to a saved bill: stock += quantity, LastPrice = price (cost untouched), total += money.
// Returns the line id. Right L7.
qint64 appendLine(const QString &number, const Line &line);
// Corrects a saved line (quantity, price, remark; the goods stays): total += new - old money; only when the
// quantity changed, stock += new - old and LastPrice = price. Right L7.
void correctLine(const Line &line);
// Deletes one line: stock -= quantity, total -= money. Right L9.
void removeLine(qint64 lineId);
// Deletes a whole bill: stock -= every line's quantity. Right L9.
void removeBill(const QString &number);

// --- reading ------------------------------------------------------------------------------------------------

// A saved bill with its lines (goods columns joined in); empty when there is none. Right L8.
std::optional<Bill> load(const QString &number);
std::optional<Line> lineById(qint64 lineId);

// The bill list: headers joined with the supplier name, the unpaid ones flagged for red.
struct Criteria {
    QDate from, to;        // BuyDate range, either may be null
    qint64 providerId = 0; // the list opened for one supplier
    QString providerName;  // contains
    QString remark;        // contains
    bool unpaidOnly = false;
};
// The fields: BuyNo, BuyDate, GProviderName, BuyMoney, BuySubject, BuyRemark, StrDef2 (payment date), Unpaid
// (1 when unpaid: rows drawn red, shown as "未付款"/"已付款"), GProviderID; the key is BuyMasterID. Sorted BuyDate
// DESC, BuyNo DESC. Neither function reloads: the caller reloads after setting the filter.
void setupListModel(PagedQueryModel &model);
void setListFilter(PagedQueryModel &model, const Criteria &criteria);
// Every purchase line of one goods, newest bill first, with the bill and supplier columns (BuyNo, BuyDate,
// GProviderName, GoodsNo, GoodsName, Size, GoodsUnit, BuySlaveAmount, BuySlavePrice, BuySlaveMoney,
// BuySlaveRemark; the key is BuySlaveID). Loaded at once.
void setupGoodsLinesModel(PagedQueryModel &model, qint64 goodsId);

} // namespace PurchaseBills
