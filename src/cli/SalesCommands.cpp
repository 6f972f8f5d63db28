#include "cli/CliCommands.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CustomerRepository.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "sales/SaleBills.h"
#include "sales/SaleLedger.h"
#include "sales/SaleLists.h"

#include <cmath>
#include <optional>

namespace {

const char kCheckUsage[] = "用法：tangyue-cli check [--repair]";

// Prints the findings; 0 when the ledger adds up.
int report(const SaleLedger::Report &r, QTextStream &out)
{
    if (r.consistent()) {
        out << "账目一致。" << Qt::endl;
        return 0;
    }
    for (const SaleLedger::Finding &f : r.findings)
        out << f.text << Qt::endl;
    return 1;
}

// "check": one line per inconsistency of the sales ledger; "--repair" first recomputes what can be recomputed
// (bill headers, points) and then checks again.
int check(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    const bool repair = a.size() == 1 && a.first() == QLatin1String("--repair");
    if (!(a.isEmpty() || repair)) {
        ctx.err << "未知选项：" << a.join(QLatin1Char(' ')) << Qt::endl << kCheckUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        if (repair) {
            for (const QString &change : SaleLedger::repair())
                ctx.out << change << Qt::endl;
        }
        return report(SaleLedger::check(), ctx.out);
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
}

const char kSaleUsage[] =
    "用法：tangyue-cli sale new --customer 客户编号 [--unpaid] [--wholesale] [--date 日期] "
    "编码:数量[:单价[:折扣]] ... | sale pay 销售单号 [金额] | sale list [--from 日期] [--to 日期] [--unpaid] "
    "[--customer 客户编号] | sale delete 销售单号";

// The one customer with that number (CustomNo); nothing, after saying why, otherwise.
std::optional<qint64> customerByNumber(const QString &customNo, QTextStream &err)
{
    const QList<qint64> ids = CustomerRepository::idsWithNumber(customNo);
    if (ids.size() == 1)
        return ids.first();
    err << (ids.isEmpty() ? QStringLiteral("没有客户编号为 %1 的客户！")
                          : QStringLiteral("有多个客户的客户编号是 %1，请先在客户资料中改为唯一的编号。"))
               .arg(customNo)
        << Qt::endl;
    return std::nullopt;
}

std::optional<double> numberArg(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// CODE:QUANTITY[:PRICE[:DISCOUNT]] as a bill line: the goods put on the line as the bill window puts it (the
// mode's price, points, cost), then the quantity, price and discount typed. A negative quantity takes goods back.
std::optional<SaleBills::Line> saleLine(const QString &item, SaleBills::Mode mode, QTextStream &err)
{
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 4 || parts.at(0).trimmed().isEmpty()) {
        err << "销售商品格式不正确：" << item << "（应为 编码:数量[:单价[:折扣]]）" << Qt::endl;
        return std::nullopt;
    }
    const std::optional<double> quantity = numberArg(parts.at(1));
    if (!quantity || Money::toFen(*quantity) == 0) {
        err << "销售数量不正确：" << item << Qt::endl;
        return std::nullopt;
    }
    std::optional<double> price;
    if (parts.size() >= 3 && !parts.at(2).trimmed().isEmpty()) {
        price = numberArg(parts.at(2));
        if (!price || *price < 0) {
            err << "销售单价不正确：" << item << Qt::endl;
            return std::nullopt;
        }
    }
    SaleBills::DiscountInput discount{true, QVariant()};
    if (parts.size() == 4) {
        discount = SaleBills::parseDiscount(parts.at(3).trimmed());
        if (!discount.ok) {
            err << "折扣必须是0和1之间的小数！" << item << Qt::endl;
            return std::nullopt;
        }
    }
    const std::optional<qint64> id = CliCommands::goodsByCode(parts.at(0).trimmed(), err);
    if (!id)
        return std::nullopt;
    std::optional<SaleBills::Line> line = SaleBills::putGoods(SaleBills::Line(), *id, mode);
    if (!line) {
        err << "该商品不存在！" << parts.at(0).trimmed() << Qt::endl;
        return std::nullopt;
    }
    line->quantity = *quantity;
    if (price)
        line->price = *price;
    line->discount = discount.discount;
    line->moneyFen = SaleBills::lineMoneyFen(line->quantity, line->price, line->discount);
    line->pointsFen = SaleBills::linePointsFen(line->goodsPoint, line->quantity);
    return line;
}

// sale new: one bill for one customer, saved whole or not at all; prints its number.
int newSale(CliCommands::Context &ctx)
{
    QString customNo;
    bool named = false, unpaid = false, wholesale = false, ok = true;
    QDate date;
    QStringList items;
    const QStringList &a = ctx.args;
    for (int i = 1; ok && i < a.size(); ++i) {
        const QString &opt = a.at(i);
        if (opt == QLatin1String("--customer") && i + 1 < a.size() && !named) {
            customNo = a.at(++i).trimmed();
            named = true;
        } else if (opt == QLatin1String("--unpaid") && !unpaid) {
            unpaid = true;
        } else if (opt == QLatin1String("--wholesale") && !wholesale) {
            wholesale = true;
        } else if (opt == QLatin1String("--date") && i + 1 < a.size() && !date.isValid()) {
            date = Dates::parseDate(a.at(++i));
            if (!date.isValid()) {
                ctx.err << "日期格式不正确：" << a.at(i) << Qt::endl;
                return 1;
            }
        } else if (opt.startsWith(QLatin1String("--"))) {
            ok = false;
        } else {
            items << opt;
        }
    }
    if (!ok || !named || customNo.isEmpty() || items.isEmpty()) {
        ctx.err << kSaleUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        if (!SaleBills::maySell()) {
            ctx.err << SaleBills::forbiddenText() << Qt::endl;
            return 1;
        }
        const std::optional<qint64> customId = customerByNumber(customNo, ctx.err);
        if (!customId)
            return 1;
        SaleBills::Bill bill = SaleBills::newBill(*customId, unpaid);
        if (date.isValid())
            bill.header.date = date;
        const SaleBills::Mode mode = wholesale ? SaleBills::Mode::Wholesale : SaleBills::Mode::Retail;
        bill.header.mode = mode;
        bill.lines.clear(); // a new bill starts with one empty line
        for (const QString &item : std::as_const(items)) {
            const std::optional<SaleBills::Line> line = saleLine(item, mode, ctx.err);
            if (!line)
                return 1;
            bill.lines << *line;
        }
        if (const std::optional<SaleBills::Refusal> refusal = SaleBills::checkNew(bill)) {
            if (refusal->line >= 0)
                ctx.err << "第" << refusal->line + 1 << "行：";
            ctx.err << refusal->text << Qt::endl;
            return 1;
        }
        ctx.out << SaleBills::save(bill) << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "无法保存。" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

std::optional<SaleBills::Bill> billNumbered(const QString &number, QTextStream &err)
{
    std::optional<SaleBills::Bill> bill = SaleBills::load(number);
    if (!bill)
        err << "没有销售单号为 " << number << " 的销售单！" << Qt::endl;
    return bill;
}

// sale pay: a receipt dated today of the amount given, or of what is outstanding; prints the sums afterwards.
int paySale(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    if (a.size() < 2 || a.size() > 3 || a.at(1).trimmed().isEmpty()) {
        ctx.err << kSaleUsage << Qt::endl;
        return 1;
    }
    std::optional<qint64> amount;
    if (a.size() == 3) {
        amount = Money::parse(a.at(2));
        if (!amount) {
            ctx.err << "收款金额不正确：" << a.at(2) << Qt::endl;
            return 1;
        }
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        if (!SaleBills::maySell()) {
            ctx.err << SaleBills::forbiddenText() << Qt::endl;
            return 1;
        }
        const QString number = a.at(1).trimmed();
        const std::optional<SaleBills::Bill> bill = billNumbered(number, ctx.err);
        if (!bill)
            return 1;
        bool completed = false;
        if (amount) {
            SaleBills::Receipt r;
            r.saleNo = number;
            r.date = Clock::current().today();
            r.moneyFen = *amount;
            completed = SaleBills::saveReceipt(r).completed;
        } else {
            if (bill->header.outstandingFen == 0) {
                ctx.err << "该销售单没有未收金额。" << Qt::endl;
                return 1;
            }
            SaleBills::markPaid(number);
            completed = true;
        }
        const std::optional<SaleBills::Bill> after = SaleBills::load(number);
        if (!after)
            return 1;
        ctx.out << "已收：" << Money::format(after->header.receivedFen) << "，未收："
                << Money::format(after->header.outstandingFen) << Qt::endl;
        if (completed)
            ctx.out << "收款完成。" << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// sale list: one line per bill, newest first: number, date, customer, money, received, outstanding (tab
// separated).
int listSales(CliCommands::Context &ctx)
{
    SaleLists::Criteria c;
    QString customNo;
    const QStringList &a = ctx.args;
    bool ok = true;
    for (int i = 1; ok && i < a.size(); ++i) {
        const QString &opt = a.at(i);
        if (opt == QLatin1String("--unpaid")) {
            c.unpaidOnly = true;
        } else if (opt == QLatin1String("--customer") && i + 1 < a.size() && customNo.isEmpty()) {
            customNo = a.at(++i).trimmed();
            ok = !customNo.isEmpty();
        } else if ((opt == QLatin1String("--from") || opt == QLatin1String("--to")) && i + 1 < a.size()) {
            const QDate d = Dates::parseDate(a.at(++i));
            if (!d.isValid()) {
                ctx.err << "日期格式不正确：" << a.at(i) << Qt::endl;
                return 1;
            }
            (opt == QLatin1String("--from") ? c.from : c.to) = d;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        ctx.err << kSaleUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        if (!SaleBills::maySell()) {
            ctx.err << SaleBills::forbiddenText() << Qt::endl;
            return 1;
        }
        if (!customNo.isEmpty()) {
            const std::optional<qint64> customId = customerByNumber(customNo, ctx.err);
            if (!customId)
                return 1;
            c.customId = *customId;
        }
        PagedQueryModel model;
        SaleLists::setupListModel(model);
        SaleLists::setListFilter(model, c);
        model.reload();
        if (model.rowCount() == 0)
            ctx.err << "没有记录。" << Qt::endl;
        const auto money = [&model](int row, const char *field) {
            return Money::format(Money::toFen(model.value(row, QString::fromLatin1(field)).toDouble()));
        };
        for (int r = 0; r < model.rowCount(); ++r) {
            ctx.out << model.value(r, QStringLiteral("SaleNo")).toString() << '\t'
                    << Dates::toStorage(Dates::parseDate(model.value(r, QStringLiteral("SaleDate")).toString())) << '\t'
                    << model.value(r, QStringLiteral("CustomShow")).toString().trimmed() << '\t'
                    << money(r, "SaleMoney") << '\t' << money(r, "RECIEVEMONEY") << '\t' << money(r, "NOTRECIEVEMONEY")
                    << Qt::endl;
        }
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// sale delete: the whole bill, with the refusals of the bill list (receipts, fees, a card deduction).
int deleteSale(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    if (a.size() != 2 || a.at(1).trimmed().isEmpty()) {
        ctx.err << kSaleUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        if (!SaleBills::maySell()) {
            ctx.err << SaleBills::forbiddenText() << Qt::endl;
            return 1;
        }
        const QString number = a.at(1).trimmed();
        if (!billNumbered(number, ctx.err))
            return 1;
        ctx.out << (SaleBills::removeBill(number) ? "删除完成，库存改变，积分改变。" : "删除完成，库存改变。")
                << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "无法删除。" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

int sale(CliCommands::Context &ctx)
{
    const QString sub = ctx.args.value(0);
    if (sub == QLatin1String("new"))
        return newSale(ctx);
    if (sub == QLatin1String("pay"))
        return paySale(ctx);
    if (sub == QLatin1String("list"))
        return listSales(ctx);
    if (sub == QLatin1String("delete"))
        return deleteSale(ctx);
    ctx.err << kSaleUsage << Qt::endl;
    return 1;
}

} // namespace

namespace CliCommands {
void registerSalesCommands()
{
    add(QStringLiteral("check"),
        QStringLiteral("check [--repair]  check that bills, stock, points, receipts and card logs add up; "
                       "--repair recomputes bill headers and points first"),
        check);
    add(QStringLiteral("sale"),
        QStringLiteral("sale new --customer CUSTOMNO [--unpaid] [--wholesale] [--date DATE] "
                       "CODE:QUANTITY[:PRICE[:DISCOUNT]]... | sale pay SALENO [AMOUNT] | sale list [--from DATE] "
                       "[--to DATE] [--unpaid] [--customer CUSTOMNO] | sale delete SALENO  save a sales bill (a "
                       "negative quantity takes goods back); take money for a bill (all that is outstanding "
                       "unless an amount is given); list sales bills; delete a bill"),
        sale);
}
} // namespace CliCommands
