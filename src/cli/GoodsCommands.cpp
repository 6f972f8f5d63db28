#include "cli/CliCommands.h"

#include "data/DbError.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsImport.h"
#include "goods/GoodsTypes.h"

#include <optional>

namespace {

const char kUsage[] = "用法：tangyue-cli goods import 文件 [--category 类别名称] | goods find 文本";

QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .remove(QLatin1Char('\r'));
}

// The category to import into: the one named, or the only one there is.
std::optional<qint64> importCategory(const QString &name, bool named, QTextStream &err)
{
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
    const bool named = a.size() == 4 && a.at(2) == QLatin1String("--category");
    if (!(a.size() == 2 || named)) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    GoodsImport import;
    QString error;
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

int goods(CliCommands::Context &ctx)
{
    const QString sub = ctx.args.value(0);
    if (sub == QLatin1String("import"))
        return importGoods(ctx);
    if (sub == QLatin1String("find"))
        return findGoods(ctx);
    ctx.err << kUsage << Qt::endl;
    return 1;
}

} // namespace

namespace CliCommands {
void registerGoodsCommands()
{
    add(QStringLiteral("goods"),
        QStringLiteral("goods import FILE [--category NAME] | goods find TEXT  import goods from a workbook; find "
                       "goods by barcode, number, pinyin initials or name"),
        goods);
}
} // namespace CliCommands
