#include "cli/CliCommands.h"

#include "common/Clock.h"
#include "data/DbError.h"
#include "planner/EventStore.h"

namespace {

const char kUsage[] = "用法：tangyue-cli events due [--at \"YYYY-MM-DD HH:MM\"]";

// The events whose alarm is due at a time (now unless --at names one): "id<TAB>start<TAB>description" each.
int events(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    QDateTime at = Clock::current().now();
    bool ok = !a.isEmpty() && a.first() == QLatin1String("due") && (a.size() == 1 || a.size() == 3);
    if (ok && a.size() == 3) {
        at = QDateTime::fromString(a.at(2), QStringLiteral("yyyy-MM-dd HH:mm"));
        ok = a.at(1) == QLatin1String("--at") && at.isValid();
    }
    if (!ok) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        for (const PlannerEvent &e : EventStore::dueAt(at))
            ctx.out << e.id << '\t' << e.start.toString(QStringLiteral("yyyy-MM-dd HH:mm")) << '\t'
                    << QString(e.description).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

namespace CliCommands {
void registerPlannerCommands()
{
    add(QStringLiteral("events"),
        QStringLiteral("events due [--at \"YYYY-MM-DD HH:MM\"]  events whose alarm is due then (default now)"), events);
}
} // namespace CliCommands
