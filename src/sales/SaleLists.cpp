/*
 * Builds the queries behind the sales bill list and the sales line search, and the text of a
 * bill's hover tip. setupListModel and setupLineSearchModel give a PagedQueryModel its source,
 * columns, default sort, row colours and cell formatting once. setListFilter and setLineFilter
 * then replace its WHERE parts and their bound values. listSums reuses listWhere, so its totals
 * cover exactly the bills the list shows. The Unpaid and NoCost flags are computed in SQL as 0 or
 * 1, and that one value drives both the row colour and the cell text.
 */
#include "sales/SaleLists.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "data/Sql.h"

#include <QColor>
#include <QSqlQuery>

namespace SaleLists {
namespace {

// The list reads the bills alone: the customer's columns are looked up for the rows shown only, so that counting
// and summing 200 000 bills never touches the customers.
const char kListFrom[] = "S_SaleMaster m";
// The hover reads one bill, so the join with its customer costs a single look-up.
const char kHoverFrom[] = "S_SaleMaster m LEFT JOIN S_CustomInfo c ON c.CustomID = m.CustomID";
// The line search joins goods and customers on every row, so its filters can test the g. and c.
// columns directly.
const char kLineFrom[] = "S_SaleSlave s JOIN S_SaleMaster m ON m.SaleNo = s.SaleNo "
                         "LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                         "LEFT JOIN S_CustomInfo c ON c.CustomID = m.CustomID";
// Older data left blank text where the ledger now writes null; the cast keeps the test valid for a timestamp
// column too.
const char kUnpaidSql[] = "(m.SendDate IS NULL OR CAST(m.SendDate AS VARCHAR(30)) = '')";
// A bill counts as lacking cost unless its flag is exactly -1, while a line counts as lacking cost
// when its cost is null or 0.
const char kNoCostSql[] = "(m.mintDef1 IS NULL OR m.mintDef1 <> -1)";
const char kLineNoCostSql[] = "(s.srefDef1 IS NULL OR s.srefDef1 = 0)";
// Company and name are joined with nulls treated as empty, so a customer with only a name shows
// just the name.
const char kCustomShowSql[] = "(COALESCE(c.CustomCompany, '') || COALESCE(c.CustomName, ''))";

// One customer column of a bill's row.
QString customerColumn(const QString &expression)
{
    // This runs as a correlated subquery for each row that is fetched; a bill without a customer
    // gets null.
    return QStringLiteral("(SELECT %1 FROM S_CustomInfo c WHERE c.CustomID = m.CustomID)").arg(expression);
}

// Prices and costs keep the decimals they were entered with, at least two.
QVariant displayPrice(const QVariant &v)
{
    // Null stays null, so the cell is left blank.
    if (v.isNull())
        return v;
    QString text = QString::number(v.toDouble(), 'f', 6);
    // Trailing zeros are chopped while more than two decimals remain: 12.5 gives "12.500000" and
    // then "12.50", and 3.1415 keeps "3.1415".
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
}

QVariant displayDate(const QVariant &v)
{
    // Blank values stay as stored, and a date that does not parse is shown as stored rather than
    // hidden.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return v;
    const QDate d = Dates::parseDate(v.toString());
    return d.isValid() ? QVariant(Dates::display(d)) : v;
}

QVariant displayMoney(const QVariant &v)
{
    // Null stays null instead of showing as zero money.
    return v.isNull() ? v : QVariant(Money::format(Money::toFen(v.toDouble())));
}

// Collects "column LIKE ?" parts with the escaped value bound.
struct Where {
    QStringList parts;
    QVariantList values;

    // Blank or whitespace-only text adds no condition. Each part is added together with its value,
    // so the positional placeholders stay in step.
    void contains(const QString &expression, const QString &text)
    {
        const QString value = text.trimmed();
        if (value.isEmpty())
            return;
        parts << expression + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape());
        values << Sql::likeContains(value);
    }
    // The customers matching either column are found first and their bills through the customer index: far
    // cheaper than testing the customer of every bill, and the count and sums then need no join at all.
    void customerContains(const QString &first, const QString &second, const QString &text)
    {
        const QString value = text.trimmed();
        if (value.isEmpty())
            return;
        const QString escape = QLatin1String(Sql::likeEscape());
        // The escape clause follows each LIKE, and the same value is bound twice, once for each
        // placeholder.
        parts << QStringLiteral("m.CustomID IN (SELECT CustomID FROM S_CustomInfo WHERE %1 LIKE ?%3 OR %2 LIKE ?%3)")
                     .arg(first, second, escape);
        values << Sql::likeContains(value) << Sql::likeContains(value);
    }
    // An invalid date leaves that side of the range open. For example, a sale stamped 18:30 on the
    // "to" day is before the next day's start, so it counts.
    void dates(const QDate &from, const QDate &to)
    {
        if (from.isValid()) {
            parts << QStringLiteral("m.SaleDate >= ?");
            values << Dates::dayStart(from);
        }
        // Up to the start of the next day, so that a stored time on the last day still counts.
        if (to.isValid()) {
            parts << QStringLiteral("m.SaleDate < ?");
            values << Dates::nextDayStart(to);
        }
    }
    QString sql() const { return parts.join(QStringLiteral(" AND ")); }
};

// The parts are appended in placeholder order with their values. A customId of 0 means no
// single-customer filter, and the two flag parts bind no values.
Where listWhere(const Criteria &c)
{
    Where w;
    w.dates(c.from, c.to);
    w.contains(QStringLiteral("m.SaleRemark"), c.remark);
    w.contains(QStringLiteral("m.HowSend"), c.send);
    w.customerContains(QStringLiteral("MobileNo"), QStringLiteral("ContactTel"), c.phone);
    w.contains(QStringLiteral("m.HowPay"), c.pay);
    w.contains(QStringLiteral("m.StrDef2"), c.salesperson);
    w.customerContains(QStringLiteral("CustomName"), QStringLiteral("CustomCompany"), c.customer);
    if (c.customId != 0) {
        w.parts << QStringLiteral("m.CustomID = ?");
        w.values << c.customId;
    }
    if (c.unpaidOnly)
        w.parts << QLatin1String(kUnpaidSql);
    if (c.noCostOnly)
        w.parts << QLatin1String(kNoCostSql);
    return w;
}

// Red for unpaid wins over green for missing cost; a bill with neither flag keeps the default
// style.
PagedQueryModel::RowStyle flagStyle(bool unpaid, bool noCost)
{
    PagedQueryModel::RowStyle style;
    if (unpaid)
        style.foreground = QColor(Qt::red);
    else if (noCost)
        style.foreground = QColor(0, 128, 0);
    return style;
}

} // namespace

void setupListModel(PagedQueryModel &model)
{
    // Each flag is a 0 or 1 column, so sorting and filtering can use it and the styler and
    // formatter read it.
    const QString flag = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END");
    model.setSource(
        QLatin1String(kListFrom), QStringLiteral("m.SaleMasterID"),
        {
            {QStringLiteral("SaleNo"), QStringLiteral("m.SaleNo"), QStringLiteral("销售单号")},
            {QStringLiteral("SaleDate"), QStringLiteral("m.SaleDate"), QStringLiteral("销售日期")},
            {QStringLiteral("CustomNo"), customerColumn(QStringLiteral("c.CustomNo")), QStringLiteral("客户编号")},
            {QStringLiteral("CustomShow"), customerColumn(QLatin1String(kCustomShowSql)), QStringLiteral("客户")},
            {QStringLiteral("SaleMoney"), QStringLiteral("m.SaleMoney"), QStringLiteral("销售金额")},
            {QStringLiteral("RECIEVEMONEY"), QStringLiteral("m.RECIEVEMONEY"), QStringLiteral("已收款金额")},
            {QStringLiteral("NOTRECIEVEMONEY"), QStringLiteral("m.NOTRECIEVEMONEY"), QStringLiteral("未收款金额")},
            {QStringLiteral("grossProfit"), QStringLiteral("(m.mrefDef1 - COALESCE(m.mrefDef2, 0))"),
             QStringLiteral("利润")},
            {QStringLiteral("HowPay"), QStringLiteral("m.HowPay"), QStringLiteral("付款方式")},
            {QStringLiteral("HowSend"), QStringLiteral("m.HowSend"), QStringLiteral("送货方式")},
            {QStringLiteral("SendDate"), QStringLiteral("m.SendDate"), QStringLiteral("完成收款日期")},
            {QStringLiteral("StrDef2"), QStringLiteral("m.StrDef2"), QStringLiteral("业务归属")},
            {QStringLiteral("SaleRemark"), QStringLiteral("m.SaleRemark"), QStringLiteral("备注")},
            {QStringLiteral("MobileNo"), customerColumn(QStringLiteral("c.MobileNo")), QStringLiteral("手机")},
            {QStringLiteral("ContactTel"), customerColumn(QStringLiteral("c.ContactTel")), QStringLiteral("电话")},
            {QStringLiteral("NowPoint"), customerColumn(QStringLiteral("c.NowPoint")), QStringLiteral("目前积分")},
            {QStringLiteral("totalPoint"), customerColumn(QStringLiteral("c.totalPoint")), QStringLiteral("累计积分")},
            {QStringLiteral("CONTRACTNO"), QStringLiteral("m.CONTRACTNO"), QStringLiteral("合同编号")},
            {QStringLiteral("invoiceDate"), QStringLiteral("m.invoiceDate"), QStringLiteral("开票日期")},
            {QStringLiteral("Unpaid"), flag.arg(QLatin1String(kUnpaidSql)), QStringLiteral("收款情况")},
            {QStringLiteral("NoCost"), flag.arg(QLatin1String(kNoCostSql)), QStringLiteral("成本完整")},
            {QStringLiteral("CustomID"), QStringLiteral("m.CustomID"), QStringLiteral("客户ID")},
        });
    // The default order is by sale date, then by bill number.
    setSortByCustomer(model, false);
    // Column positions are resolved once by name and captured by value, so the styler and
    // formatter do no name look-ups per cell.
    const int unpaid = model.columnOf(QStringLiteral("Unpaid"));
    const int noCost = model.columnOf(QStringLiteral("NoCost"));
    model.setRowStyler([unpaid, noCost](const QVariantList &values, const QVariant &) {
        return flagStyle(values.value(unpaid).toInt() != 0, values.value(noCost).toInt() != 0);
    });
    const QList<int> dates{model.columnOf(QStringLiteral("SaleDate")), model.columnOf(QStringLiteral("SendDate")),
                           model.columnOf(QStringLiteral("invoiceDate"))};
    const QList<int> money{model.columnOf(QStringLiteral("SaleMoney")), model.columnOf(QStringLiteral("RECIEVEMONEY")),
                           model.columnOf(QStringLiteral("NOTRECIEVEMONEY")),
                           model.columnOf(QStringLiteral("grossProfit"))};
    // Dates, money and the two flags are turned into display text; every other column is passed
    // through unchanged.
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (dates.contains(column))
            return displayDate(value);
        if (money.contains(column))
            return displayMoney(value);
        if (column == unpaid)
            return value.toInt() != 0 ? QStringLiteral("未收款") : QStringLiteral("已收款");
        if (column == noCost)
            return value.toInt() != 0 ? QStringLiteral("缺成本") : QStringLiteral("完整");
        return value;
    });
}

void setListFilter(PagedQueryModel &model, const Criteria &criteria)
{
    const Where w = listWhere(criteria);
    model.setFilter(w.sql(), w.values);
}

void setSortByCustomer(PagedQueryModel &model, bool byCustomer)
{
    // By customer, the list groups on customer number, then on the shown customer text, then on
    // sale date.
    if (byCustomer)
        model.setSortKeys({{QStringLiteral("CustomNo"), false},
                           {QStringLiteral("CustomShow"), false},
                           {QStringLiteral("SaleDate"), true}});
    else
        model.setSortKeys({{QStringLiteral("SaleDate"), true}, {QStringLiteral("SaleNo"), true}});
}

// These sums read the bills table alone with the list's own conditions. When no bill matches, SUM
// gives null, which becomes 0 fen.
Sums listSums(const Criteria &criteria, QSqlDatabase db)
{
    const Where w = listWhere(criteria);
    QString sql = QStringLiteral("SELECT SUM(m.RECIEVEMONEY), SUM(m.NOTRECIEVEMONEY) FROM ") + QLatin1String(kListFrom);
    if (!w.parts.isEmpty())
        sql += QStringLiteral(" WHERE ") + w.sql();
    QSqlQuery q = Sql::exec(sql, w.values, db);
    Sums sums;
    if (q.next()) {
        sums.receivedFen = Money::toFen(q.value(0).toDouble());
        sums.outstandingFen = Money::toFen(q.value(1).toDouble());
    }
    return sums;
}

// Returns nullopt when the bill number is not found. The LEFT JOIN still returns a bill without a
// customer, with an empty customer text.
std::optional<Hover> hover(const QString &saleNo, QSqlDatabase db)
{
    QSqlQuery head =
        Sql::exec(QStringLiteral("SELECT m.SaleDate, ") + QLatin1String(kCustomShowSql) + QStringLiteral(" FROM ") +
                      QLatin1String(kHoverFrom) + QStringLiteral(" WHERE m.SaleNo = ?"),
                  {saleNo}, db);
    if (!head.next())
        return std::nullopt;
    Hover h;
    h.saleNo = saleNo;
    h.date = Dates::parseDate(head.value(0).toString());
    h.customer = head.value(1).toString();
    // The size comes from the line and falls back to the goods' size when the line's is null;
    // lines come in SaleSlaveID order.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT g.GoodsName, COALESCE(s.StrDef1, g.StrDef1), s.SaleSlaveAmount, "
                                           "s.SaleSlavePrice, s.SaleSlaveMoney FROM S_SaleSlave s "
                                           "LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                                           "WHERE s.SaleNo = ? ORDER BY s.SaleSlaveID"),
                            {saleNo}, db);
    while (q.next()) {
        HoverLine l;
        l.goodsName = q.value(0).toString();
        l.size = q.value(1).toString();
        l.quantity = q.value(2).toDouble();
        l.price = q.value(3).toDouble();
        l.moneyFen = Money::toFen(q.value(4).toDouble());
        h.lines << l;
    }
    return h;
}

QString hoverText(const Hover &h)
{
    QStringList rows;
    rows << h.customer;
    // The first row is the customer and the second the sale date, left blank when it did not
    // parse; each line follows.
    rows << QStringLiteral("销售日期：") + (h.date.isValid() ? Dates::display(h.date) : QString());
    for (const HoverLine &l : h.lines) {
        QString goods = l.goodsName;
        if (!l.size.trimmed().isEmpty())
            goods += QLatin1Char(' ') + l.size.trimmed();
        // The quantity drops trailing zeros and the price always has two decimals: 2.5 × 15 prints
        // as "2.5 × 15.00".
        rows << QStringLiteral("%1  %2 × %3 = %4")
                    .arg(goods, QString::number(l.quantity, 'g', 12), QString::number(l.price, 'f', 2),
                         Money::format(l.moneyFen));
    }
    return rows.join(QLatin1Char('\n'));
}

// Each row is one sale line keyed by SaleSlaveID. Its NoCost flag tests the line's own cost, not
// the bill's flag.
void setupLineSearchModel(PagedQueryModel &model)
{
    const QString flag = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END");
    model.setSource(
        QLatin1String(kLineFrom), QStringLiteral("s.SaleSlaveID"),
        {
            {QStringLiteral("SaleNo"), QStringLiteral("m.SaleNo"), QStringLiteral("销售单号")},
            {QStringLiteral("SaleDate"), QStringLiteral("m.SaleDate"), QStringLiteral("销售日期")},
            {QStringLiteral("CustomShow"), QLatin1String(kCustomShowSql), QStringLiteral("客户")},
            {QStringLiteral("CustomName"), QStringLiteral("c.CustomName"), QStringLiteral("客户姓名")},
            {QStringLiteral("CustomCompany"), QStringLiteral("c.CustomCompany"), QStringLiteral("单位名称")},
            {QStringLiteral("GoodsNo"), QStringLiteral("g.GoodsNo"), QStringLiteral("货号")},
            {QStringLiteral("GoodsName"), QStringLiteral("g.GoodsName"), QStringLiteral("产品名称")},
            {QStringLiteral("Size"), QStringLiteral("COALESCE(s.StrDef1, g.StrDef1)"), QStringLiteral("规格型号")},
            {QStringLiteral("GoodsUnit"), QStringLiteral("g.GoodsUnit"), QStringLiteral("单位")},
            {QStringLiteral("SaleSlaveAmount"), QStringLiteral("s.SaleSlaveAmount"), QStringLiteral("销售数量")},
            {QStringLiteral("SaleSlavePrice"), QStringLiteral("s.SaleSlavePrice"), QStringLiteral("单价")},
            {QStringLiteral("SaleSlaveDisCount"), QStringLiteral("s.SaleSlaveDisCount"), QStringLiteral("折扣")},
            {QStringLiteral("SaleSlaveMoney"), QStringLiteral("s.SaleSlaveMoney"), QStringLiteral("销售金额")},
            {QStringLiteral("srefDef1"), QStringLiteral("s.srefDef1"), QStringLiteral("成本单价")},
            {QStringLiteral("SaleSlavePoint"), QStringLiteral("s.SaleSlavePoint"), QStringLiteral("积分")},
            {QStringLiteral("SaleSlaveRemark"), QStringLiteral("s.SaleSlaveRemark"), QStringLiteral("备注")},
            {QStringLiteral("SaleRemark"), QStringLiteral("m.SaleRemark"), QStringLiteral("销售单备注")},
            {QStringLiteral("Unpaid"), flag.arg(QLatin1String(kUnpaidSql)), QStringLiteral("收款情况")},
            {QStringLiteral("NoCost"), flag.arg(QLatin1String(kLineNoCostSql)), QStringLiteral("成本完整")},
            {QStringLiteral("GoodsLibId"), QStringLiteral("s.GoodsLibId"), QStringLiteral("商品ID")},
        });
    // The line search has no by-customer order: always sale date, then bill number.
    model.setSortKeys({{QStringLiteral("SaleDate"), true}, {QStringLiteral("SaleNo"), true}});
    const int unpaid = model.columnOf(QStringLiteral("Unpaid"));
    const int noCost = model.columnOf(QStringLiteral("NoCost"));
    model.setRowStyler([unpaid, noCost](const QVariantList &values, const QVariant &) {
        return flagStyle(values.value(unpaid).toInt() != 0, values.value(noCost).toInt() != 0);
    });
    const int date = model.columnOf(QStringLiteral("SaleDate"));
    const QList<int> money{model.columnOf(QStringLiteral("SaleSlaveMoney"))};
    const QList<int> prices{model.columnOf(QStringLiteral("SaleSlavePrice")),
                            model.columnOf(QStringLiteral("srefDef1"))};
    // Price columns are tested before money, so cost and unit price keep their entered decimals.
    model.setFormatter([=](int column, const QVariant &value) -> QVariant {
        if (column == date)
            return displayDate(value);
        if (prices.contains(column))
            return displayPrice(value);
        if (money.contains(column))
            return displayMoney(value);
        if (column == unpaid)
            return value.toInt() != 0 ? QStringLiteral("未收款") : QStringLiteral("已收款");
        if (column == noCost)
            return value.toInt() != 0 ? QStringLiteral("缺成本") : QStringLiteral("完整");
        return value;
    });
}

// Customer and goods columns are tested directly, because kLineFrom already joins them. A goodsId
// of 0 means all goods.
void setLineFilter(PagedQueryModel &model, const LineCriteria &c)
{
    Where w;
    w.dates(c.from, c.to);
    w.contains(QStringLiteral("m.SaleRemark"), c.billRemark);
    w.contains(QStringLiteral("g.GoodsName"), c.goodsName);
    w.contains(QStringLiteral("s.SaleSlaveRemark"), c.lineRemark);
    w.contains(QStringLiteral("g.GoodsNo"), c.goodsNo);
    w.contains(QStringLiteral("c.CustomName"), c.customName);
    w.contains(QStringLiteral("c.CustomCompany"), c.company);
    if (c.goodsId != 0) {
        w.parts << QStringLiteral("s.GoodsLibId = ?");
        w.values << c.goodsId;
    }
    if (c.noCostOnly)
        w.parts << QLatin1String(kLineNoCostSql);
    model.setFilter(w.sql(), w.values);
}

} // namespace SaleLists
