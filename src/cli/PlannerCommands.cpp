/*
 * Two read-only commands list the planner events whose alarm is due at a given time. "events due"
 * prints the raw events, and "reminders" prints the rows the notices window would show, built by
 * NoticeTexts in Alert mode. Both use Clock::current() or a parsed --at time, open the database,
 * query EventStore::dueAt and map a DbError to exit code 1.
 */
#include "cli/CliCommands.h"

#include "common/Clock.h"
#include "data/DbError.h"
#include "planner/EventStore.h"
#include "planner/NoticeTexts.h"

namespace {

const char kUsage[] = "用法：tangyue-cli events due [--at \"YYYY-MM-DD HH:MM\"]";
const char kRemindersUsage[] = "用法：tangyue-cli reminders [--at \"YYYY-MM-DD HH:MM\"]";

// Newlines become spaces and carriage returns are dropped, so "a\r\nb" prints as "a b".
QString oneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
}

// The events whose alarm is due at a time (now unless --at names one): "id<TAB>start<TAB>description" each.
int events(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    QDateTime at = Clock::current().now();
    // Two shapes are accepted: "due" alone, or "due --at TIME" with exactly three arguments. The
    // time is parsed first, and "--at" is checked next to the time's validity.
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

// What the notices window lists at a time (now unless --at names one): "subject<TAB>到期时间" for every
// reminder due then, in the order the alarms went off.
int reminders(CliCommands::Context &ctx)
{
    const QStringList &a = ctx.args;
    QDateTime at = Clock::current().now();
    // "reminders" has no sub-word, so its arguments are either empty or "--at TIME" at indexes 0
    // and 1.
    bool ok = a.isEmpty() || a.size() == 2;
    if (ok && a.size() == 2) {
        at = QDateTime::fromString(a.at(1), QStringLiteral("yyyy-MM-dd HH:mm"));
        ok = a.at(0) == QLatin1String("--at") && at.isValid();
    }
    if (!ok) {
        ctx.err << kRemindersUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    try {
        for (const PlannerEvent &e : EventStore::dueAt(at)) {
            // The queried time is passed on, so the due text is computed relative to that time
            // rather than to now.
            const NoticeTexts::Row row = NoticeTexts::row(e, at, NoticeTexts::Mode::Alert);
            ctx.out << oneLine(row.subject) << '\t' << row.dueText << Qt::endl;
        }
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
    add(QStringLiteral("reminders"),
        QStringLiteral("reminders [--at \"YYYY-MM-DD HH:MM\"]  the notices window's rows then (default now)"),
        reminders);
}
} // namespace CliCommands
