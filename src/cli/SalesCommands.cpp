#include "cli/CliCommands.h"

#include "data/DbError.h"
#include "sales/SaleLedger.h"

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

} // namespace

namespace CliCommands {
void registerSalesCommands()
{
    add(QStringLiteral("check"),
        QStringLiteral("check [--repair]  check that bills, stock, points, receipts and card logs add up; "
                       "--repair recomputes bill headers and points first"),
        check);
}
} // namespace CliCommands
