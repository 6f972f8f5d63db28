/*
 * The "goods" command, which dispatches on its first argument to import a workbook, find goods,
 * save a purchase bill, list purchase bills or rewrite a goods' cost into past sales. Each
 * sub-command checks its arguments before openDatabase, then runs its database work inside a try
 * that reports a DbError on err and returns 1. goodsByCode resolves a barcode or article number to
 * exactly one goods; the buy lines and the cost rewrite use it, and it is also declared for other
 * commands. For a purchase, itemLine turns each CODE:QUANTITY:PRICE[:COST] into a bill line,
 * buyGoods collects them into a new bill, and checkNew must accept the bill before save.
 */
#include "cli/CliCommands.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsImport.h"
#include "goods/GoodsProviders.h"
#include "goods/GoodsTypes.h"
#include "goods/PurchaseBills.h"
#include "sales/SaleProfit.h"

#include <cmath>
#include <optional>

namespace {

const char kUsage[] =
    "用法：tangyue-cli goods import 文件 [--category 类别名称] | goods find 文本 | goods buy --provider "
    "供应商名称 [--unpaid] 编码:数量:单价[:成本单价] ... | goods bills [--from 日期] [--to 日期] [--unpaid] | goods "
    "cost 条码或货号 成本单价 [--from 日期] [--to 日期]";

// Unlike the customers version, this keeps line breaks: a blank line pair CRLF CRLF becomes one
// "\n", a remaining CRLF becomes "\n", and stray CRs are dropped. For example, "a\r\n\r\nb"
// becomes "a\nb".
QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .remove(QLatin1Char('\r'));
}

// The category to import into: the one named, or the only one there is.
std::optional<qint64> importCategory(const QString &name, bool named, QTextStream &err)
{
    // A named category must match exactly one category. Without a name, the import goes ahead only
    // when exactly one category exists.
    if (named) {
        const QList<qint64> ids = GoodsTypes::idsNamed(name);
        if (ids.size() == 1)
            return ids.first();
        err << (ids.isEmpty() ? QStringLiteral("商品类别不存在：") : QStringLiteral("有多个同名的商品类别：")) << name
            << Qt::endl;
        return std::nullopt;
    }
    const QList<GoodsTypes::Type> all = GoodsTypes::all();
    if (all.size() == 1)
        return all.first().id;
    err << "请选择要导入的目录！（--category 类别名称）" << Qt::endl;
    return std::nullopt;
}

int importGoods(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    // Accepted forms are "import FILE" and "import FILE --category NAME"; --category must be the
    // third word.
    const bool named = a.size() == 4 && a.at(2) == QLatin1String("--category");
    if (!(a.size() == 2 || named)) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    GoodsImport import;
    QString error;
    // The workbook is loaded before the database is opened, so a bad file is reported without
    // opening, or creating, the home's database.
    if (!import.load(a.at(1), &error)) {
        ctx.err << error << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        const std::optional<qint64> type = importCategory(named ? a.at(3) : QString(), named, ctx.err);
        if (!type)
            return 1;
        const GoodsImport::Result r = import.run(*type);
        // A failed import prints its report followed by its message, both on err.
        if (!r.imported) {
            ctx.err << oneLine(r.report) << r.message << Qt::endl;
            return 1;
        }
        ctx.out << oneLine(r.message) << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "保存出错！" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// One line per goods: id, number, name, barcode, unit, retail price, stock (tab separated).
int findGoods(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    if (a.size() != 2 || a.at(1).trimmed().isEmpty()) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        // At most 1000 matches are printed. No match writes a note to err but still returns 0.
        const QList<GoodsCatalogue::Found> found = GoodsCatalogue::find(a.at(1), 1000);
        if (found.isEmpty())
            ctx.err << "记录不存在！" << Qt::endl;
        for (const GoodsCatalogue::Found &f : found)
            ctx.out << f.id << '\t' << f.number << '\t' << f.name << '\t' << f.barcode << '\t' << f.unit << '\t'
                    << f.price.toString() << '\t' << f.stock.toString() << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// Text that is not a number is refused, and so are inf and nan, so a line cannot carry a
// non-finite quantity or price.
std::optional<double> numberArg(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The one supplier of that name.
std::optional<qint64> providerNamed(const QString &name, QTextStream &err)
{
    QList<qint64> ids;
    // The supplier name must equal GProviderName exactly (no trimming) and match exactly one
    // supplier.
    for (const GoodsProviders::Provider &p : GoodsProviders::all())
        if (p.value(QStringLiteral("GProviderName")) == name)
            ids << p.id;
    if (ids.size() == 1)
        return ids.first();
    err << (ids.isEmpty() ? QStringLiteral("供应商不存在：") : QStringLiteral("有多个同名的供应商：")) << name
        << Qt::endl;
    return std::nullopt;
}

// goods cost CODE COST [--from DATE] [--to DATE]: the cost modification window's job, for a batch.
int rewriteGoodsCost(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    // The form is "cost CODE COST" followed by option pairs, so the size must be odd and at least
    // 3. For example, "cost 6901 2.5 --from 2024-01-01" has 5 words.
    if (a.size() < 3 || a.size() % 2 == 0) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    QDate from, to;
    for (qsizetype i = 3; i + 1 < a.size(); i += 2) {
        // Only --from and --to are allowed, each once: an already valid date means the option was
        // repeated.
        QDate *date = a.at(i) == QLatin1String("--from") ? &from : a.at(i) == QLatin1String("--to") ? &to : nullptr;
        if (!date || date->isValid()) {
            ctx.err << kUsage << Qt::endl;
            return 1;
        }
        *date = Dates::parseDate(a.at(i + 1));
        if (!date->isValid()) {
            ctx.err << "日期不正确：" << a.at(i + 1) << Qt::endl;
            return 1;
        }
    }
    // Either end may be left open; only a start after the end is refused.
    if (from.isValid() && to.isValid() && from > to) {
        ctx.err << "起始日期不能晚于截止日期！" << Qt::endl;
        return 1;
    }
    // An empty cost gets its own message, before parseCost is asked about the text.
    if (a.at(2).trimmed().isEmpty()) {
        ctx.err << "请填写成本单价！" << Qt::endl;
        return 1;
    }
    const std::optional<double> cost = SaleProfit::parseCost(a.at(2));
    if (!cost) {
        ctx.err << "成本单价必须是不小于0的数字：" << a.at(2) << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        const std::optional<qint64> id = CliCommands::goodsByCode(a.at(1).trimmed(), ctx.err);
        if (!id)
            return 1;
        // Every failure is printed, and any failure makes the exit code 1, even when some sales
        // were updated.
        const SaleProfit::Report r = SaleProfit::rewriteCost(*id, *cost, from, to);
        for (const QString &failure : r.failures)
            ctx.err << oneLine(failure) << Qt::endl;
        if (r.sales == 0 && r.failures.isEmpty())
            ctx.out << "没有记录！" << Qt::endl;
        else
            ctx.out << "操作完成，更新的销售单数：" << r.sales << Qt::endl;
        return r.failures.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
}

// CODE:QUANTITY:PRICE[:COST] as a bill line; CODE is the barcode or the article number of exactly one goods.
std::optional<PurchaseBills::Line> itemLine(const QString &item, QTextStream &err)
{
    const QStringList parts = item.split(QLatin1Char(':'));
    // Three or four colon-separated parts; without the fourth, the cost equals the price. For
    // example, "6901:10:2.5" gives quantity 10, price 2.5 and cost 2.5.
    if (parts.size() < 3 || parts.size() > 4 || parts.at(0).trimmed().isEmpty()) {
        err << "入库商品格式不正确：" << item << "（应为 编码:数量:单价[:成本单价]）" << Qt::endl;
        return std::nullopt;
    }
    const QString code = parts.at(0).trimmed();
    const std::optional<double> quantity = numberArg(parts.at(1));
    const std::optional<double> price = numberArg(parts.at(2));
    const std::optional<double> cost = parts.size() == 4 ? numberArg(parts.at(3)) : price;
    // Only a zero quantity is refused (by a fuzzy test); a negative quantity passes, while price
    // and cost must not be negative.
    if (!quantity || qFuzzyIsNull(*quantity)) {
        err << "入库数量不正确：" << item << Qt::endl;
        return std::nullopt;
    }
    if (!price || *price < 0) {
        err << "进货单价不正确：" << item << Qt::endl;
        return std::nullopt;
    }
    if (!cost || *cost < 0) {
        err << "成本单价不正确：" << item << Qt::endl;
        return std::nullopt;
    }
    const std::optional<qint64> id = CliCommands::goodsByCode(code, err);
    if (!id)
        return std::nullopt;
    // putGoods fills the line from the goods record; quantity, price, cost and money from the
    // argument then replace what it set.
    std::optional<PurchaseBills::Line> line = PurchaseBills::putGoods(PurchaseBills::Line(), *id);
    if (!line) {
        err << "商品不存在：" << code << Qt::endl;
        return std::nullopt;
    }
    line->quantity = *quantity;
    line->price = *price;
    line->cost = *cost;
    line->money = PurchaseBills::lineMoney(line->quantity, line->price);
    return line;
}

// One bill from one supplier, saved whole or not at all; prints its number.
int buyGoods(CliCommands::Context &ctx)
{
    QString provider;
    bool named = false;
    bool unpaid = false;
    QStringList items;
    const QStringList &a = ctx.args;
    // The loop starts at 1 to skip "buy". A second --provider, or any unknown "--" option, clears
    // named and stops the loop, which leads to the usage message. Every other word is an item.
    for (int i = 1; i < a.size(); ++i) {
        if (a.at(i) == QLatin1String("--provider") && i + 1 < a.size() && !named) {
            provider = a.at(++i);
            named = true;
        } else if (a.at(i) == QLatin1String("--unpaid")) {
            unpaid = true;
        } else if (a.at(i).startsWith(QLatin1String("--"))) {
            named = false;
            break;
        } else {
            items << a.at(i);
        }
    }
    if (!named || provider.trimmed().isEmpty() || items.isEmpty()) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        const std::optional<qint64> providerId = providerNamed(provider, ctx.err);
        if (!providerId)
            return 1;
        PurchaseBills::Bill bill = PurchaseBills::newBill();
        bill.header.providerId = *providerId;
        bill.header.providerName = provider;
        // With --unpaid, the payment date that newBill filled in is cleared.
        if (unpaid)
            bill.header.paidDate.clear();
        // The new bill's lines are cleared so that the bill holds only the items given.
        bill.lines.clear();
        for (const QString &item : std::as_const(items)) {
            // The first bad item stops the command before anything is saved, so a bill is saved
            // whole or not at all.
            const std::optional<PurchaseBills::Line> line = itemLine(item, ctx.err);
            if (!line)
                return 1;
            bill.lines << *line;
        }
        // checkNew numbers lines from 0; the message shows them from 1.
        if (const auto refusal = PurchaseBills::checkNew(bill)) {
            ctx.err << "第" << refusal->line + 1 << "行：" << refusal->text << Qt::endl;
            return 1;
        }
        // save returns the bill number, which is the only thing printed on success.
        ctx.out << PurchaseBills::save(bill) << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "无法保存。" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// One line per bill, newest first: number, date, supplier, total, payment date or "未付款" (tab separated).
int listBills(CliCommands::Context &ctx)
{
    PurchaseBills::Criteria c;
    const QStringList &a = ctx.args;
    bool ok = true;
    // The loop stops at the first unknown word. A repeated --from or --to is allowed, and the
    // later one wins.
    for (int i = 1; ok && i < a.size(); ++i) {
        const QString &opt = a.at(i);
        if (opt == QLatin1String("--unpaid")) {
            c.unpaidOnly = true;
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
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        PagedQueryModel model;
        PurchaseBills::setupListModel(model);
        PurchaseBills::setListFilter(model, c);
        model.reload();
        if (model.rowCount() == 0)
            ctx.err << "没有记录。" << Qt::endl;
        for (int r = 0; r < model.rowCount(); ++r) {
            // The StrDef2 column holds the payment. Unpaid prints "未付款", a parseable date prints
            // in storage form, and any other text is printed as stored.
            const QVariant paid = model.value(r, QStringLiteral("StrDef2"));
            const QDate paidDay = Dates::parseDate(paid.toString());
            ctx.out << model.value(r, QStringLiteral("BuyNo")).toString() << '\t'
                    << Dates::toStorage(Dates::parseDate(model.value(r, QStringLiteral("BuyDate")).toString())) << '\t'
                    << model.value(r, QStringLiteral("GProviderName")).toString() << '\t'
                    << Money::format(Money::toFen(model.value(r, QStringLiteral("BuyMoney")).toDouble())) << '\t'
                    << (PurchaseBills::isUnpaid(paid) ? QStringLiteral("未付款")
                        : paidDay.isValid()           ? Dates::toStorage(paidDay)
                                                      : paid.toString())
                    << Qt::endl;
        }
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// An unknown or missing sub-command prints the full usage.
int goods(CliCommands::Context &ctx)
{
    const QString sub = ctx.args.value(0);
    if (sub == QLatin1String("import"))
        return importGoods(ctx);
    if (sub == QLatin1String("find"))
        return findGoods(ctx);
    if (sub == QLatin1String("buy"))
        return buyGoods(ctx);
    if (sub == QLatin1String("bills"))
        return listBills(ctx);
    if (sub == QLatin1String("cost"))
        return rewriteGoodsCost(ctx);
    ctx.err << kUsage << Qt::endl;
    return 1;
}

} // namespace

namespace CliCommands {
// Barcode and article-number matches are merged and deduplicated by id. A goods whose barcode and
// number are both the code counts once, but two different goods make the code ambiguous, and no
// match is refused.
std::optional<qint64> goodsByCode(const QString &code, QTextStream &err)
{
    QList<qint64> ids;
    for (const GoodsCatalogue::Found &f : GoodsCatalogue::findByBarcode(code) + GoodsCatalogue::findByNumber(code))
        if (!ids.contains(f.id))
            ids << f.id;
    if (ids.size() == 1)
        return ids.first();
    err << (ids.isEmpty() ? QStringLiteral("没有条码或货号为 %1 的商品！")
                          : QStringLiteral("有多个商品的条码或货号是 %1，请用唯一的条码或货号。"))
               .arg(code)
        << Qt::endl;
    return std::nullopt;
}

// One map entry covers all five sub-commands; goods() chooses among them by the first argument.
void registerGoodsCommands()
{
    add(QStringLiteral("goods"),
        QStringLiteral(
            "goods import FILE [--category NAME] | goods find TEXT | goods buy --provider NAME [--unpaid] "
            "CODE:QUANTITY:PRICE[:COST]... | goods bills [--from DATE] [--to DATE] [--unpaid] | goods cost CODE "
            "COST [--from DATE] [--to DATE]  import goods from a workbook; find goods by barcode, number, "
            "pinyin initials or name; save a purchase bill; list purchase bills; rewrite a goods' cost "
            "into its sales of a date range"),
        goods);
}
} // namespace CliCommands
