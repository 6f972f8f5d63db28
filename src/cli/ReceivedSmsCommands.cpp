/*
 * Lists the stored received SMS messages, marks them read or deletes them. "list" builds a
 * ReceivedSms::Filter from option/value pairs, has ReceivedSms set up and filter a
 * PagedQueryModel, reloads it and prints each row tab-separated. "read" and "delete" share one
 * routine that validates every id before changing anything. Each opens the database only after its
 * arguments pass and reports a DbError as exit code 1.
 */
#include "cli/CliCommands.h"

#include "common/Dates.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "telephony/ReceivedSms.h"

namespace CliCommands {
namespace {

const char *const kUsage =
    "用法：tangyue-cli sms-received list [--from 日期] [--to 日期] [--name 姓名] [--category 目录名] [--company 单位] "
    "[--number 号码] [--text 内容] | sms-received read 序号... | sms-received delete 序号...";

// Tabs also become spaces, so the message text cannot add columns to the tab-separated output.
QString oneLine(QString s)
{
    return s.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .remove(QLatin1Char('\r'))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// One line per message, newest first: number, time, sender, category, company, read mark and text (tab separated).
int list(Context &c)
{
    ReceivedSms::Filter f;
    const QStringList &a = c.args;
    // Every option takes a value. An option left without a value prints the usage, even before its
    // name is checked.
    for (int i = 1; i < a.size(); ++i) {
        const QString &opt = a.at(i);
        if (i + 1 >= a.size()) {
            c.err << kUsage << Qt::endl;
            return 1;
        }
        const QString value = a.at(++i);
        if (opt == QLatin1String("--from") || opt == QLatin1String("--to")) {
            // Both ends use the same parse, and the ternary picks which field receives the date.
            const QDate d = Dates::parseDate(value);
            if (!d.isValid()) {
                c.err << "日期格式不正确：" << value << Qt::endl;
                return 1;
            }
            (opt == QLatin1String("--from") ? f.from : f.to) = d;
        } else if (opt == QLatin1String("--name")) {
            // Repeating an option overwrites its field, so the last value given wins.
            f.customName = value;
        } else if (opt == QLatin1String("--category")) {
            f.nodeName = value;
        } else if (opt == QLatin1String("--company")) {
            f.customCompany = value;
        } else if (opt == QLatin1String("--number")) {
            f.mobileNo = value;
        } else if (opt == QLatin1String("--text")) {
            f.content = value;
        } else {
            c.err << kUsage << Qt::endl;
            return 1;
        }
    }
    if (!c.openDatabase())
        return 1;
    try {
        PagedQueryModel model;
        // The order matters: set up the model, apply the filter, then reload to fetch the rows.
        ReceivedSms::setupModel(model);
        ReceivedSms::show(model, f);
        model.reload();
        // An empty result is noted on stderr only; stdout stays empty and the exit code is 0.
        if (model.rowCount() == 0)
            c.err << "没有记录。" << Qt::endl;
        for (int r = 0; r < model.rowCount(); ++r) {
            const auto text = [&](const char *field) { return model.value(r, QLatin1String(field)).toString(); };
            // The row key printed first is the number that "read" and "delete" take. sms_time is
            // parsed and rewritten with Dates::toStorage, so every time prints in one format.
            c.out << model.keyAt(r).toLongLong() << '\t' << text("MobileNo") << '\t'
                  << Dates::toStorage(Dates::parseDateTime(text("sms_time"))) << '\t' << text("CustomName") << '\t'
                  << text("nodeName") << '\t' << text("CustomCompany") << '\t'
                  << (model.value(r, QStringLiteral("isRead")).toInt() != 0 ? "已读" : "未读") << '\t'
                  << oneLine(text("sms_content")) << Qt::endl;
        }
    } catch (const DbError &e) {
        c.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// Marks as read or deletes the given messages; every number must name a stored message, or nothing changes.
int change(Context &c, bool remove)
{
    // Duplicates are dropped and the first order is kept: "read 5 5 7" gives [5, 7] and reports 2.
    QList<qint64> ids;
    for (int i = 1; i < c.args.size(); ++i) {
        bool ok = false;
        const qint64 id = c.args.at(i).toLongLong(&ok);
        // Zero and negative numbers are refused along with non-numbers.
        if (!ok || id <= 0) {
            c.err << "序号不正确：" << c.args.at(i) << Qt::endl;
            return 1;
        }
        if (!ids.contains(id))
            ids << id;
    }
    // Reached by "read" or "delete" with no numbers at all.
    if (ids.isEmpty()) {
        c.err << kUsage << Qt::endl;
        return 1;
    }
    if (!c.openDatabase())
        return 1;
    try {
        // Every id is looked up before any change, so one unknown id leaves all messages as they
        // were.
        for (const qint64 id : std::as_const(ids))
            if (!ReceivedSms::row(id)) {
                c.err << "没有这条短信：" << id << Qt::endl;
                return 1;
            }
        if (remove) {
            // The count printed is what ReceivedSms::remove returns. For "read" it is the number
            // of distinct ids.
            c.out << "已删除短信：" << ReceivedSms::remove(ids) << "条。" << Qt::endl;
        } else {
            for (const qint64 id : std::as_const(ids))
                ReceivedSms::markRead(id);
            c.out << "已标记为已读：" << ids.size() << "条。" << Qt::endl;
        }
    } catch (const DbError &e) {
        c.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

void registerReceivedSmsCommands()
{
    add(QStringLiteral("sms-received"),
        QStringLiteral("sms-received list [--from DATE] [--to DATE] [--name TEXT] [--category NAME] [--company TEXT] "
                       "[--number NUMBER] [--text TEXT]   the messages downloaded from the phone, newest first\n  "
                       "sms-received read ID...   mark messages as read\n  "
                       "sms-received delete ID...   delete messages"),
        [](Context &c) {
            // Dispatches on the first word; an empty or unknown word prints the usage.
            const QString sub = c.args.value(0);
            if (sub == QLatin1String("list"))
                return list(c);
            if (sub == QLatin1String("read"))
                return change(c, false);
            if (sub == QLatin1String("delete"))
                return change(c, true);
            c.err << kUsage << Qt::endl;
            return 1;
        });
}

} // namespace CliCommands
