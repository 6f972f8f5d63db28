/*
 * Runs the SMS queue and the phone inbox from the command line. "sms-queue run" sends queued
 * messages through the phone with SmsSender and runs again after a pacing pause unless --once is
 * given. "unknown" and "settle" let an operator decide messages whose send a crash left undecided.
 * "add" checks every recipient row before enqueueing any. "sms-inbox fetch" downloads the stored
 * messages through SmsInbox. The phone commands write the port and rate into DeviceHub's state
 * first, and shut the hub down once the send loop ends or the fetch returns.
 */
#include "cli/CliCommands.h"

#include "app/ComSettings.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/PhoneNumber.h"
#include "customers/CategoryTree.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "telephony/DeviceHub.h"
#include "telephony/GroupSendCandidates.h"
#include "telephony/Salutation.h"
#include "telephony/SmsInbox.h"
#include "telephony/SmsQueuePacing.h"
#include "telephony/SmsSender.h"

namespace CliCommands {
namespace {

const char *const Usage = "用法：tangyue-cli sms-queue run [--once] [--port PORT] [--rate N] [--carrier "
                          "全部|联通|移动] | sms-queue unknown | sms-queue settle ID sent|resend | sms-queue add "
                          "(--to 号码[;号码...] | --category 目录名) --text 内容 [--salutation 0-11]";

// Options for "run". A rate of 0 means not given, and the carrier defaults to All unless --carrier
// names one.
struct Options {
    bool once = false;
    QString port;
    int rate = 0;
    SmsQueue::Carrier carrier = SmsQueue::Carrier::All;
};

bool parse(const QStringList &args, Options &o, QString &error)
{
    // Index 1 skips the word "run". --once takes no value and the other options take the next
    // argument. Anything else, including a value option left at the end, returns the usage text as
    // the error.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--once")) {
            o.once = true;
        } else if (a == QLatin1String("--port") && i + 1 < args.size()) {
            o.port = args[++i];
        } else if (a == QLatin1String("--rate") && i + 1 < args.size()) {
            bool ok = false;
            o.rate = args[++i].toInt(&ok);
            if (!ok || o.rate <= 0) {
                error = QStringLiteral("--rate 必须是正整数。");
                return false;
            }
        } else if (a == QLatin1String("--carrier") && i + 1 < args.size()) {
            const QString c = args[++i];
            // "全部" keeps the default carrier All; any other word is an error.
            if (c == QStringLiteral("联通"))
                o.carrier = SmsQueue::Carrier::Unicom;
            else if (c == QStringLiteral("移动"))
                o.carrier = SmsQueue::Carrier::Mobile;
            else if (c != QStringLiteral("全部")) {
                error = QStringLiteral("--carrier 只能是 全部、联通 或 移动。");
                return false;
            }
        } else {
            error = QString::fromUtf8(Usage);
            return false;
        }
    }
    return true;
}

int runQueue(Context &c)
{
    Options o;
    QString error;
    if (!parse(c.args, o, error)) {
        c.err << error << Qt::endl;
        return 1;
    }
    if (!c.openDatabase())
        return 1;
    const ComSettings set = ComSettings::fromDataModule();
    // --port beats the settings. The rate is --rate, then the saved rate, then 9600; with no
    // --rate and a saved rate of 0, the phone runs at 9600.
    const QString port = o.port.isEmpty() ? set.comPort : o.port;
    int rate = o.rate > 0 ? o.rate : set.comRate;
    if (rate <= 0)
        rate = 9600;
    // A blank port, or the settings value "关闭", counts as no phone port and is refused before the
    // hub is touched.
    if (port.trimmed().isEmpty() || port == QStringLiteral("关闭")) {
        c.err << QStringLiteral("手机端口没有设置：请在通讯设置中设置手机端口，或者用 --port 指定。") << Qt::endl;
        return 1;
    }
    DeviceHub &hub = DeviceHub::instance();
    // Unlike the fetch commands, this also copies the beep-on-error and auto-receive settings into
    // the hub's state.
    hub.updateState([&](CommState &s) {
        s.phonePort = port;
        s.phoneRate = rate;
        s.isBeepError = set.isBeepError;
        s.isAutoRecieve = set.isAutoRecieve;
    });
    // Pacing is loaded once from the program's home directory. It supplies each run's total count
    // and interval, and the pause after a paused run.
    const SmsQueuePacing pacing = SmsQueuePacing::load(AppHome::filePath(SmsQueuePacing::fileName()));

    int status = 0;
    // Each pass is one sender run. The loop goes round again only after a Paused end that is
    // followed by a Wait pause.
    for (;;) {
        try {
            // Undecided messages are reported on every pass but never resent here. A DbError at
            // this point ends the command with 1.
            const QList<SmsQueue::QueuedSms> unknown = SmsQueue::unknownState();
            if (!unknown.isEmpty())
                c.out << QStringLiteral("有%1条短信发送状态未知，不会自动重发，请在待发箱中处理。").arg(unknown.size())
                      << Qt::endl;
        } catch (const DbError &e) {
            c.err << e.message() << Qt::endl;
            return 1;
        }
        // A new sender on each pass, so the connections below belong to this run only and go away
        // with it.
        SmsSender sender(hub);
        // One line per message: the number, the result and what the phone said.
        QString line;
        // Memo lines are assembled into one record per message. A "正在发送:" line starts the record,
        // later lines are appended, and messageSettled prints and clears it. Lines that arrive
        // with no record open are printed at once.
        QObject::connect(&sender, &SmsSender::memo, [&](const QString &text, bool newLine) {
            if (!newLine)
                return; // pacing dots
            // While the link has failed, memo text is held back; the reason is printed from
            // linkResult after the run.
            if (sender.linkFailed())
                return; // said below with its reason
            if (text.startsWith(QStringLiteral("正在发送:"))) {
                line = text;
            } else if (!line.isEmpty()) {
                line += QLatin1Char(' ') + text;
            } else {
                c.out << text << Qt::endl;
            }
        });
        QObject::connect(&sender, &SmsSender::messageSettled, [&](qint64 id, bool ok) {
            // Output is "id 是 record" for a sent message and "id 否 record" for one that failed.
            c.out << id << ' ' << (ok ? QStringLiteral("是") : QStringLiteral("否")) << ' ' << line << Qt::endl;
            line.clear();
        });
        // The per-run settings come from pacing on every pass, together with the carrier chosen by
        // --carrier.
        SmsSender::Settings s;
        s.carrier = o.carrier;
        s.totalCount = pacing.totalCountValue();
        s.intervalSeconds = pacing.intervalValue();
        s.linkFirst = true;
        const SmsSender::End end = sender.run(s);
        // A record that was started but never settled is still printed, so its text is not lost.
        if (!line.isEmpty())
            c.out << line << Qt::endl;
        if (end == SmsSender::End::Failed) {
            // The window's "初始化出错！" does not say what to fix; a port missing, held by the running program
            // or silent each needs something else.
            if (sender.linkFailed())
                c.err << sender.linkResult().detail() << Qt::endl;
            // A failed run sets exit code 1 and leaves the loop without pausing.
            status = 1;
            break;
        }
        // Any end other than Paused, or a Paused end with --once, stops the loop with the status
        // unchanged.
        if (end != SmsSender::End::Paused || o.once)
            break;
        const SmsQueuePacing::Pause pause = pacing.pause();
        // Only a Wait pause sleeps and sends again; any other kind prints its message and stops.
        if (pause.kind != SmsQueuePacing::Pause::Kind::Wait) {
            c.out << pause.message << Qt::endl;
            break;
        }
        c.out << QStringLiteral("暂停%1分钟后开始发送（开始时间%2）")
                     .arg(pause.minutes)
                     .arg(Dates::display(Clock::current().now()))
              << Qt::endl;
        // Sleeps one minute at a time through Clock, so a pause of N minutes is N sleeps of 60000
        // ms.
        for (int minute = 0; minute < pause.minutes; ++minute)
            Clock::current().sleep(60 * 1000);
    }
    // Reached after a failed run and after a normal end alike.
    DeviceHub::shutdown();
    return status;
}

// Messages a crash left undecided (claimed, never settled): one line each, "ID  number  name  text".
int listUnknown(Context &c)
{
    // Only the word "unknown" is allowed, with no extra arguments.
    if (c.args.size() != 1) {
        c.err << QStringLiteral("sms-queue unknown 不带参数。") << Qt::endl;
        return 1;
    }
    if (!c.openDatabase())
        return 1;
    try {
        for (const SmsQueue::QueuedSms &s : SmsQueue::unknownState())
            c.out << s.id << "  " << s.mobileNo << "  " << s.customName << "  "
                  << QString(s.smsInfo).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'))
                  << Qt::endl;
    } catch (const DbError &e) {
        c.err << QStringLiteral("数据库出错：") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// The operator's word on an undecided message: it reached the phone (logged as sent) or it goes out again.
int settleUnknown(Context &c)
{
    bool ok = false;
    const qint64 id = c.args.value(1).toLongLong(&ok);
    const QString verdict = c.args.value(2);
    // The argument shape is checked before the number, so a wrong count prints the usage, while
    // "settle abc sent" gets the id message below.
    if (c.args.size() != 3 || (verdict != QLatin1String("sent") && verdict != QLatin1String("resend"))) {
        c.err << QStringLiteral(
                     "用法：sms-queue settle 序号 sent|resend（sent：已经发出，记入发送记录；resend：重新发送）")
              << Qt::endl;
        return 1;
    }
    if (!ok || id <= 0) {
        c.err << QStringLiteral("短信序号不正确：%1").arg(c.args.value(1)) << Qt::endl;
        return 1;
    }
    if (!c.openDatabase())
        return 1;
    try {
        // The verdict "sent" passes true. A false return means the id is not a message in the
        // unknown state.
        if (!SmsQueue::settleUnknown(id, verdict == QLatin1String("sent"))) {
            c.err << QStringLiteral("短信%1不是发送状态未知的短信。").arg(id) << Qt::endl;
            return 1;
        }
    } catch (const DbError &e) {
        c.err << QStringLiteral("数据库出错：") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// Queues one text for numbers or for a customer category, with the group send's salutations and its rule for
// which customers of a category are offered. All rows are checked first: one bad number, an unknown category, an
// empty text or a wrong salutation queues nothing.
int addToQueue(Context &c)
{
    QString to, category, text;
    bool hasTo = false, hasCategory = false, hasText = false;
    // Without --salutation, no salutation is applied.
    int type = Salutation::kNone;
    for (int i = 1; i < c.args.size(); ++i) {
        const QString &a = c.args[i];
        const bool hasValue = i + 1 < c.args.size();
        if (a == QLatin1String("--to") && hasValue) {
            to = c.args[++i];
            hasTo = true;
        } else if (a == QLatin1String("--category") && hasValue) {
            category = c.args[++i];
            hasCategory = true;
        } else if (a == QLatin1String("--text") && hasValue) {
            text = c.args[++i];
            hasText = true;
        } else if (a == QLatin1String("--salutation") && hasValue) {
            bool ok = false;
            type = c.args[++i].toInt(&ok);
            if (!ok || !Salutation::isValidType(type)) {
                c.err << QStringLiteral("称呼类型必须是0到11之间的数字：%1").arg(c.args[i]) << Qt::endl;
                return 1;
            }
        } else {
            c.err << Usage << Qt::endl;
            return 1;
        }
    }
    // Exactly one of --to and --category is required, plus --text; giving both or neither prints
    // the usage.
    if (hasTo == hasCategory || !hasText) {
        c.err << Usage << Qt::endl;
        return 1;
    }
    // The text is normalised before the empty check, so a text that normalises to nothing is
    // refused.
    text = Salutation::normalise(text);
    if (text.isEmpty()) {
        c.err << QStringLiteral("不能发送消息。必须填写短信内容。") << Qt::endl;
        return 1;
    }
    const Salutation::Check check = Salutation::check(text, type);
    // Only these two mismatches between the text's placeholder and the salutation type stop the
    // command; other check results pass.
    if (check == Salutation::Check::TypeWithoutPlaceholder || check == Salutation::Check::PlaceholderWithoutType) {
        c.err << Salutation::checkMessage(check) << Qt::endl;
        return 1;
    }
    // The database is opened only after every argument check has passed.
    if (!c.openDatabase())
        return 1;
    try {
        QList<GroupSendCandidates::Recipient> rows;
        if (hasTo) {
            // Empty pieces are skipped: "a;;b;" gives two numbers, and a value of only separators
            // gives none.
            const QStringList numbers = to.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (numbers.isEmpty()) {
                c.err << QStringLiteral("请填写手机号码。") << Qt::endl;
                return 1;
            }
            for (const QString &raw : numbers) {
                const QString number = raw.trimmed();
                // A known customer's details are used with the typed number, and the carrier is
                // taken from the number when the customer's is blank. An unknown number gets a row
                // with only its number and carrier.
                if (const auto customer = GroupSendCandidates::customerWithNumber(number)) {
                    GroupSendCandidates::Recipient r = *customer;
                    r.mobileNo = number;
                    if (r.mobileType.trimmed().isEmpty())
                        r.mobileType = PhoneNumber::carrier(number);
                    rows.append(r);
                } else {
                    GroupSendCandidates::Recipient r;
                    r.mobileNo = number;
                    r.mobileType = PhoneNumber::carrier(number);
                    rows.append(r);
                }
            }
        } else {
            const CategoryTree tree;
            qint64 nodeId = 0;
            // Matched by exact name, and the first match wins; nodeId stays 0 when nothing
            // matches.
            for (const CategoryTree::Node &n : tree.nodes())
                if (n.name == category) {
                    nodeId = n.id;
                    break;
                }
            if (nodeId == 0) {
                c.err << QStringLiteral("客户目录不存在：%1").arg(category) << Qt::endl;
                return 1;
            }
            GroupSendCandidates::Filter f;
            f.nodeId = nodeId;
            f.hours = 0;
            f.owner = QStringLiteral("tangyue-cli");
            rows = GroupSendCandidates::recipients(f, Clock::current().now());
        }
        QList<SmsQueue::NewSms> messages;
        QStringList bad;
        for (const auto &r : rows) {
            // The salutation is filled in for each recipient from their name, position, sex and
            // nickname.
            const SmsQueue::NewSms m{Salutation::apply(text, type, {r.name, r.position, r.sex, r.nickname}),
                                     r.mobileNo,
                                     r.nodeName,
                                     r.name,
                                     r.mobileType,
                                     hasTo};
            // The number is checked first, and the text only when the number passes, so each bad
            // row shows one reason.
            QString why = SmsQueue::numberProblem(m.mobileNo);
            if (why.isEmpty())
                why = SmsQueue::textProblem(m.smsInfo);
            if (!why.isEmpty())
                bad << QStringLiteral("%1 %2：%3").arg(r.name, r.mobileNo, why).trimmed();
            // Bad rows are still appended, but any entry in bad returns before enqueue, so nothing
            // is queued.
            messages.append(m);
        }
        if (!bad.isEmpty()) {
            c.err << QStringLiteral("以下手机号码有错误，没有加入待发列表：") << Qt::endl;
            for (const QString &line : bad)
                c.err << line << Qt::endl;
            return 1;
        }
        // Every built message is echoed, and the total printed is result.queued as enqueue reports
        // it.
        const SmsQueue::EnqueueResult result = SmsQueue::enqueue(messages);
        for (const SmsQueue::NewSms &m : messages)
            c.out << m.mobileNo << "  " << m.customName << "  "
                  << QString(m.smsInfo).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'))
                  << Qt::endl;
        c.out << QStringLiteral("短信添加到待发送列表完成，共%1条记录。").arg(result.queued) << Qt::endl;
    } catch (const DbError &e) {
        c.err << QStringLiteral("数据库出错：") << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

const char *const InboxUsage = "用法：tangyue-cli sms-inbox fetch [--port PORT] [--rate N] [--keep]";

// Downloads the messages stored in the phone and on its SIM through the program's own download: one line per new
// message ("number  time  customer  text", "-" for a stranger), then the summary. Messages are deleted from the
// phone once stored, unless --keep.
int fetchInbox(Context &c)
{
    QString port;
    int rate = 0;
    // --keep is a flag with no value; the port and rate options follow the same rules as "run".
    bool keep = false;
    for (int i = 1; i < c.args.size(); ++i) {
        const QString &a = c.args[i];
        if (a == QLatin1String("--keep")) {
            keep = true;
        } else if (a == QLatin1String("--port") && i + 1 < c.args.size()) {
            port = c.args[++i];
        } else if (a == QLatin1String("--rate") && i + 1 < c.args.size()) {
            bool ok = false;
            rate = c.args[++i].toInt(&ok);
            if (!ok || rate <= 0) {
                c.err << QStringLiteral("--rate 必须是正整数。") << Qt::endl;
                return 1;
            }
        } else {
            c.err << InboxUsage << Qt::endl;
            return 1;
        }
    }
    if (!c.openDatabase())
        return 1;
    const ComSettings set = ComSettings::fromDataModule();
    if (port.isEmpty())
        port = set.comPort;
    if (rate <= 0)
        rate = set.comRate > 0 ? set.comRate : 9600;
    // Same rule as "run": a blank port or "关闭" counts as no port.
    if (port.trimmed().isEmpty() || port == QStringLiteral("关闭")) {
        c.err << QStringLiteral("手机端口没有设置：请在通讯设置中设置手机端口，或者用 --port 指定。") << Qt::endl;
        return 1;
    }
    DeviceHub &hub = DeviceHub::instance();
    hub.updateState([&](CommState &s) {
        s.phonePort = port;
        s.phoneRate = rate;
    });
    // !keep is passed to both calls, so by default the phone's copies are deleted. The hub is shut
    // down right after the fetch, before any output, on every path.
    const SmsInbox::Result r = SmsInbox::fetch(hub, !keep);
    DeviceHub::shutdown();
    if (!r.linked) {
        // The joined problem list is preferred, and the single error is used only when the list is
        // empty.
        c.err << (r.problems.isEmpty() ? r.error : r.problems.join(QLatin1Char('\n'))) << Qt::endl;
        return 1;
    }
    for (const ReceivedSms::Row &row : r.newRows) {
        // A sender named "未知" or with no name is shown as "-".
        const QString name =
            row.customName == QStringLiteral("未知") || row.customName.isEmpty() ? QStringLiteral("-") : row.customName;
        c.out << row.mobileNo << "  " << Dates::toStorage(row.time) << "  " << name << "  "
              << QString(row.content).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'))
              << Qt::endl;
    }
    // "\r\n" breaks in the summary become plain newlines for the terminal.
    c.out << SmsInbox::resultText(r, !keep).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::endl;
    return 0;
}

} // namespace

void registerSmsCommands()
{
    add(QStringLiteral("sms-inbox"),
        QStringLiteral("sms-inbox fetch [--port PORT] [--rate N] [--keep]   download the SMS stored in the phone and "
                       "on its SIM, print the new ones and delete them from the phone once stored (--keep: "
                       "delete nothing)"),
        [](Context &c) {
            // "fetch" is the only sub-command; anything else prints the inbox usage.
            if (c.args.value(0) == QLatin1String("fetch"))
                return fetchInbox(c);
            c.err << InboxUsage << Qt::endl;
            return 1;
        });
    add(QStringLiteral("sms-queue"),
        QStringLiteral(
            "sms-queue run [--once] [--port PORT] [--rate N] [--carrier 全部|联通|移动]   send the queued SMS "
            "through the phone\n  "
            "sms-queue unknown   messages whose delivery a crash left unknown\n  "
            "sms-queue settle ID sent|resend   record such a message as sent, or send it again\n  "
            "sms-queue add (--to NUMBER[;NUMBER...] | --category NAME) --text TEXT [--salutation 0-11]   queue a "
            "message for numbers or for a customer category (0 无称呼 ... 11 仅姓; ?%? in the text marks the "
            "salutation)"),
        [](Context &c) {
            // Dispatches on the first word; an empty or unknown word prints the usage.
            const QString sub = c.args.value(0);
            if (sub == QLatin1String("run"))
                return runQueue(c);
            if (sub == QLatin1String("unknown"))
                return listUnknown(c);
            if (sub == QLatin1String("settle"))
                return settleUnknown(c);
            if (sub == QLatin1String("add"))
                return addToQueue(c);
            c.err << Usage << Qt::endl;
            return 1;
        });
}
} // namespace CliCommands
