/*
 * The command-line "backup-mail" and "backup-schedule" commands. backup-mail checks the mail
 * settings, zips the data, queues the zip as a mail and can then send the queue. It counts as
 * delivered only when a finished mail matches this mail's recipients and the queued entry is gone.
 * backup-schedule shows or changes the timed-backup settings and reports the time of the last
 * timed backup.
 */
#include "cli/CliCommands.h"

#include "app/BackupSchedule.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "data/DbError.h"
#include "mail/MailQueue.h"
#include "mail/TEmailTrd.h"
#include "shell/MailBackup.h"

namespace {

const char kMailUsage[] = "用法：backup-mail [--send] [--if-due] [--user NAME]";
const char kScheduleUsage[] =
    "用法：backup-schedule [show | off | DAY HOUR]（DAY 0 每天，1-7 星期一至星期日；HOUR 0-23）";

// Queues the backup mail the program's timed backup sends; with --send the queue is sent at once and the exit
// code says whether this mail was delivered. --if-due does it only when the timed backup is due (and then
// records the delivery as the program does), so a scheduler may call it as often as it likes.
int backupMail(CliCommands::Context &ctx)
{
    bool send = false, ifDue = false;
    QString user;
    // "--if-due" also turns on sending. "--user" needs a following value; without one it falls
    // through to the usage message, as any unknown argument does.
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == QLatin1String("--send")) {
            send = true;
        } else if (a == QLatin1String("--if-due")) {
            ifDue = send = true;
        } else if (a == QLatin1String("--user") && i + 1 < ctx.args.size()) {
            user = ctx.args.at(++i);
        } else {
            ctx.err << kMailUsage << Qt::endl;
            return 1;
        }
    }
    if (!ctx.openDatabase())
        return 1;
    const QDateTime now = Clock::current().now();
    // When the backup is not due, the command still exits 0, so a scheduler treats this as a
    // normal run.
    if (ifDue && BackupSchedule::evaluate(BackupSchedule::read(), now) != BackupSchedule::Verdict::Due) {
        ctx.out << "定时备份现在不需要进行。" << Qt::endl;
        return 0;
    }
    try {
        const MailBackup::Addresses a = MailBackup::addresses();
        if (!a.hasAccount) {
            ctx.err << "请先进行邮件设置！" << Qt::endl;
            return 1;
        }
        if (a.recipient.isEmpty()) {
            ctx.err << "您没有填写备份邮箱！" << Qt::endl;
            return 1;
        }
        // Identical sender and recipient addresses only produce a warning; the mail is still
        // queued.
        if (a.same())
            ctx.err << "发信人和收信人地址相同，可能无法成功发送。" << Qt::endl;
        const QString zip = MailBackup::archivePath(user, now.date());
        const BackupArchive::Result r = MailBackup::makeArchive(zip);
        if (!r.ok) {
            ctx.err << (r.error.isEmpty() ? QStringLiteral("压缩失败！") : r.error) << ' ' << r.detail << Qt::endl;
            return 1;
        }
        const MailBackup::Queued q = MailBackup::enqueue(zip, a.recipient, now.date());
        // A serial number of 0 means queueing failed, and the queue result carries the reason.
        if (q.serialNo == 0) {
            ctx.err << q.error << Qt::endl;
            return 1;
        }
        ctx.out << "备份邮件已加入待发邮件：" << zip << Qt::endl;
        if (!send)
            return 0;
        TEmailTrd run;
        bool delivered = false;
        // Other mails in the queue may finish in the same run. Only a success for these exact
        // recipients, after which the queued entry can no longer be loaded, counts as this mail's
        // delivery.
        QObject::connect(&run, &TEmailTrd::mailFinished, [&](int, const QString &recipients, bool ok, const QString &) {
            if (ok && recipients.trimmed() == q.recipients && !MailQueue::load(q.waitId))
                delivered = true;
        });
        const TEmailTrd::Outcome out = run.execute();
        if (!delivered) {
            ctx.err << "备份邮件未能发出。" << out.error << Qt::endl;
            return 1;
        }
        if (ifDue)
            BackupSchedule::writeLastTime(Clock::current().now());
        ctx.out << "备份邮件已发出。" << Qt::endl;
        return 0;
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.what() << Qt::endl;
        return 1;
    }
}

int backupSchedule(CliCommands::Context &ctx)
{
    const QStringList &args = ctx.args;
    // Starts from the stored settings, so "off" keeps the day and hour, and a new day and hour
    // keep the last time.
    BackupSchedule::Settings s = BackupSchedule::read();
    if (args.size() == 1 && args.first() == QLatin1String("off")) {
        s.enabled = false;
    } else if (args.size() == 2) {
        bool okDay = false, okHour = false;
        const int day = args.at(0).toInt(&okDay), hour = args.at(1).toInt(&okHour);
        // DAY must be 0 to 7 and HOUR 0 to 23. For example, "3 9" is accepted, while "8 9" or "3
        // 24" print the usage message.
        if (!okDay || !okHour || day < 0 || day > 7 || hour < 0 || hour > 23) {
            ctx.err << kScheduleUsage << Qt::endl;
            return 1;
        }
        s.enabled = true;
        s.day = day;
        s.hour = hour;
    } else if (!(args.isEmpty() || (args.size() == 1 && args.first() == QLatin1String("show")))) {
        ctx.err << kScheduleUsage << Qt::endl;
        return 1;
    }
    // Settings are written only when arguments were given and the first one is not "show". A bare
    // call or "show" only prints.
    if (!args.isEmpty() && args.first() != QLatin1String("show") && !BackupSchedule::write(s)) {
        ctx.err << "无法保存设置：" << BackupSchedule::iniPath() << Qt::endl;
        return 1;
    }
    if (!s.enabled) {
        ctx.out << "关闭定时备份" << Qt::endl;
    } else {
        // The day index picks its label from dayItems, and the hour is printed as "H:00".
        ctx.out << "定时备份到邮箱：" << BackupSchedule::dayItems().value(s.day) << ' ' << s.hour << ":00" << Qt::endl;
    }
    ctx.out << "上次定时备份：" << Dates::display(s.lastTime) << Qt::endl;
    return 0;
}

} // namespace

namespace CliCommands {
void registerBackupMailCommands()
{
    // Registers both commands, each with the help text shown in the command list.
    add(QStringLiteral("backup-mail"),
        QStringLiteral("backup-mail [--send] [--if-due] [--user NAME]  zip the data into TEMP and mail it to the "
                       "backup address (--if-due: only when the timed backup is due)"),
        backupMail);
    add(QStringLiteral("backup-schedule"),
        QStringLiteral("backup-schedule [show | off | DAY HOUR]  the timed backup by e-mail (DAY 0 every day, "
                       "1-7 Monday-Sunday)"),
        backupSchedule);
}
} // namespace CliCommands
