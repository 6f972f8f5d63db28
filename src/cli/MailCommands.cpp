#include "cli/CliCommands.h"

#include "data/DbError.h"
#include "mail/MailQueue.h"
#include "mail/TEmailTrd.h"

#include <QThread>

#include <atomic>
#include <csignal>

namespace {

std::atomic<TEmailTrd *> g_running{nullptr};
std::atomic_bool g_interrupted{false};

void onSignal(int)
{
    g_interrupted = true;
    if (TEmailTrd *t = g_running.load())
        t->requestStop();
}

// One run of the queue in this thread; every finished mail is one line. 1 when a mail it took was not sent
// or the run could not finish its work (no log-in, a database error), each with its reason on stderr.
int sendOnce(CliCommands::Context &ctx, int *delivered)
{
    TEmailTrd run;
    QObject::connect(&run, &TEmailTrd::mailFinished,
                     [&ctx](int, const QString &recipients, bool ok, const QString &detail) {
                         ctx.out << (ok ? "成功 " : "失败 ") << recipients.trimmed() << "  "
                                 << QString(detail).replace(QLatin1String("\r\n"), QLatin1String(" / ")) << Qt::endl;
                     });
    QStringList shown;
    QObject::connect(&run, &TEmailTrd::memo, [&shown, &ctx](const QString &line) {
        // Lines that explain why nothing or not everything went out.
        if (line.contains(QStringLiteral("失败：")) || line.contains(QStringLiteral("没有")) ||
            line.contains(QStringLiteral("未知")) || line.contains(QStringLiteral("无法")) ||
            line.startsWith(QStringLiteral("共发送"))) {
            ctx.err << line << Qt::endl;
            shown << line;
        }
    });
    g_running = &run;
    if (g_interrupted)
        run.requestStop();
    const TEmailTrd::Outcome out = run.execute();
    g_running = nullptr;
    *delivered = out.delivered;
    if (!out.error.isEmpty() && !shown.contains(out.error))
        ctx.err << out.error << Qt::endl;
    return out.failed > 0 || !out.error.isEmpty() ? 1 : 0;
}

const char kUsage[] = "用法：mail-queue run [--once] | mail-queue unknown | mail-queue settle ID sent|resend";

// Mails a crash left undecided (claimed, never confirmed): one line each, "ID  recipients  subject".
int listUnknown(CliCommands::Context &ctx)
{
    for (const MailQueue::WaitingMail &m : MailQueue::unknownState())
        ctx.out << m.id << "  " << (m.recipient.sendToList + QLatin1Char(' ') + m.recipient.ccList).trimmed() << "  "
                << m.recipient.subject << Qt::endl;
    return 0;
}

// The operator's word on an undecided mail: it arrived (moved to the results) or it goes out again.
int settle(CliCommands::Context &ctx)
{
    bool ok = false;
    const qint64 id = ctx.args.value(1).toLongLong(&ok);
    const QString verdict = ctx.args.value(2);
    if (!ok || ctx.args.size() != 3 || (verdict != QLatin1String("sent") && verdict != QLatin1String("resend"))) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!MailQueue::settleUnknown(id, verdict == QLatin1String("sent"))) {
        ctx.err << "邮件" << id << "不是发送状态未知的邮件。" << Qt::endl;
        return 1;
    }
    return 0;
}

int mailQueue(CliCommands::Context &ctx)
{
    const QString sub = ctx.args.value(0);
    if (sub == QLatin1String("unknown") || sub == QLatin1String("settle")) {
        if (sub == QLatin1String("unknown") && ctx.args.size() != 1) {
            ctx.err << kUsage << Qt::endl;
            return 1;
        }
        if (!ctx.openDatabase())
            return 1;
        try {
            return sub == QLatin1String("unknown") ? listUnknown(ctx) : settle(ctx);
        } catch (const DbError &e) {
            ctx.err << "数据库出错：" << e.what() << Qt::endl;
            return 1;
        }
    }
    if (sub != QLatin1String("run") || ctx.args.size() > 2 ||
        (ctx.args.size() == 2 && ctx.args.at(1) != QLatin1String("--once"))) {
        ctx.err << kUsage << Qt::endl;
        return 1;
    }
    if (!ctx.openDatabase())
        return 1;
    const bool once = ctx.args.size() == 2;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        int rc = 0;
        for (;;) {
            int delivered = 0;
            // A failure of any pass decides the exit code: a later pass that fails nothing does not hide it.
            rc = qMax(rc, sendOnce(ctx, &delivered));
            // Without --once the queue is sent again while runs still deliver, so mails queued meanwhile go
            // out too; a run that delivers nothing ends it (the failures wait for the operator).
            if (once || g_interrupted || delivered == 0 || MailQueue::sendableIds().isEmpty())
                return g_interrupted ? 130 : rc;
        }
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.what() << Qt::endl;
        return 1;
    }
}

} // namespace

namespace CliCommands {
void registerMailCommands()
{
    add(QStringLiteral("mail-queue"),
        QStringLiteral("mail-queue run [--once]  send the waiting mail, one line a mail\n  "
                       "mail-queue unknown  mails whose delivery a crash left unknown\n  "
                       "mail-queue settle ID sent|resend  record such a mail as delivered, or send it again"),
        mailQueue);
}
} // namespace CliCommands
