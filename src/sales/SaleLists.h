#pragma once

#include "data/Db.h"
#include "data/PagedQueryModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// What the sales list windows read: the bill list with its sums, the lines of one bill for the hover panel and
// the search over sales lines. Every filter value reaches SQL bound; the lists page through PagedQueryModel.
namespace SaleLists {

// --- the bill list (TFManGoodsSale) -------------------------------------------------------------------------

struct Criteria {
    QDate from, to;      // SaleDate range, either may be null
    QString remark;      // SaleRemark contains
    QString send;        // HowSend contains
    QString phone;       // the customer's MobileNo or ContactTel contains
    QString pay;         // HowPay contains
    QString salesperson; // StrDef2 contains
    QString customer;    // the customer's name or company contains
    qint64 customId = 0; // the list opened for one customer
    bool unpaidOnly = false;
    bool noCostOnly = false; // "只显示绿色标识的记录": mintDef1 0 or null
};

// The fields: SaleNo, SaleDate, CustomNo, CustomShow (company + name), SaleMoney, RECIEVEMONEY,
// NOTRECIEVEMONEY, grossProfit (mrefDef1 - fees; "利润"), HowPay, HowSend, SendDate, StrDef2 (salesperson),
// SaleRemark, MobileNo, ContactTel, NowPoint, totalPoint, CONTRACTNO, invoiceDate, Unpaid (1: SendDate empty,
// drawn red), NoCost (1: mintDef1 not -1, drawn green; red wins), CustomID; the key is SaleMasterID. Sorted
// SaleDate DESC, SaleNo DESC. Neither function reloads.
void setupListModel(PagedQueryModel &model);
void setListFilter(PagedQueryModel &model, const Criteria &criteria);
// "按客户编号排序(&O)": CustomNo, CustomShow, SaleDate DESC; false goes back to the date order.
void setSortByCustomer(PagedQueryModel &model, bool byCustomer);

// The sums of RECIEVEMONEY and NOTRECIEVEMONEY over every bill the criteria select (one query).
struct Sums {
    qint64 receivedFen = 0;
    qint64 outstandingFen = 0;
};
Sums listSums(const Criteria &criteria, QSqlDatabase db = Db::connection());

// The hover panel over the customer column: the bill's date, customer and lines (SaleSlaveID order).
struct HoverLine {
    QString goodsName, size; // size as sold (the line's StrDef1), else the goods' own
    double quantity = 0;
    double price = 0;
    qint64 moneyFen = 0;
};
struct Hover {
    QString saleNo;
    QDate date;
    QString customer; // company + name
    QList<HoverLine> lines;
};
std::optional<Hover> hover(const QString &saleNo, QSqlDatabase db = Db::connection());
// The panel's text: the customer, "销售日期：" + date, then one line per goods.
QString hoverText(const Hover &hover);

// --- the sales-line search (TFSearchGoodsSale) --------------------------------------------------------------

struct LineCriteria {
    QDate from, to;     // SaleDate range
    QString billRemark; // SaleRemark contains
    QString goodsName;  // contains
    QString lineRemark; // SaleSlaveRemark contains
    QString goodsNo;    // contains
    QString customName, company;
    qint64 goodsId = 0;      // opened for one goods
    bool noCostOnly = false; // srefDef1 0 or null
};
// The fields: SaleNo, SaleDate, CustomShow, CustomName, CustomCompany, GoodsNo, GoodsName, Size, GoodsUnit,
// SaleSlaveAmount, SaleSlavePrice, SaleSlaveDisCount, SaleSlaveMoney, srefDef1 ("成本单价"), SaleSlavePoint,
// SaleSlaveRemark, SaleRemark, Unpaid, NoCost (1: the line has no cost), GoodsLibId; the key is SaleSlaveID.
// A line without cost is green, a line of an unpaid bill red (red wins). Sorted SaleDate DESC, SaleNo DESC.
void setupLineSearchModel(PagedQueryModel &model);
void setLineFilter(PagedQueryModel &model, const LineCriteria &criteria);

} // namespace SaleLists
