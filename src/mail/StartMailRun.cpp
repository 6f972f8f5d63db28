/*
 * Keeps the single sender thread in a guarded pointer, together with the status window's two
 * hooks. A start checks for a run in progress and for missing files, deletes the ended previous
 * run, creates the new one, lets the window attach to it, and then starts its thread.
 */
#include "mail/StartMailRun.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "mail/MailQueue.h"
#include "mail/TEmailTrd.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<TEmailTrd> g_run;
std::function<void()> g_show;
std::function<void(TEmailTrd *)> g_attach;
} // namespace

void SetMailRunWindow(std::function<void()> show, std::function<void(TEmailTrd *)> attach)
{
    g_show = std::move(show);
    g_attach = std::move(attach);
}

TEmailTrd *CurrentMailRun()
{
    // A run that has ended stays in g_run until the next start, but it is not reported as current.
    return MailRunActive() ? g_run.data() : nullptr;
}

bool MailRunActive()
{
    return g_run && (g_run->isRunning() || g_run->isSending());
}

void StopMailRunAndWait()
{
    if (!g_run)
        return;
    g_run->requestStop();
    g_run->wait();
}

bool StartMailRun()
{
    if (g_show)
        g_show();
    if (MailRunActive()) {
        emit g_run->memo(QStringLiteral("正在发送！"));
        return false;
    }
    try {
        if (const auto missing = MailQueue::firstMissingFile()) {
            Prompt::warning((missing->image ? QStringLiteral("邮件中包含图片，但无法找到它，请检查：\r\n")
                                            : QStringLiteral("邮件中包含附件，但无法找到它，请检查：\r\n")) +
                            missing->path);
            return false;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取待发邮件。\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    // Deletion waits until all checks have passed, so a refused start leaves the last run's object
    // and its connections in place.
    if (g_run)
        delete g_run.data(); // the previous run has ended
    // Parented to the application object; attach runs before start() so the window is connected
    // before the first signal is emitted.
    auto *run = new TEmailTrd(QCoreApplication::instance());
    g_run = run;
    if (g_attach)
        g_attach(run);
    run->start();
    return true;
}
