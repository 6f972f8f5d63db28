/*
 * Routes every message box through one replaceable implementation and counts how many boxes are
 * up. instance returns the installed Prompt, or a file-static LoggingPrompt while none is
 * installed or after install(nullptr). The static helpers all funnel into run, which raises the
 * ReminderHold counter around show, so ReminderHold::active() reports true for as long as any box
 * is up. The counter is atomic and counts nested boxes; install itself is a plain pointer store.
 */
#include "common/Prompt.h"

#include <QAtomicInt>
#include <QDebug>

namespace {
LoggingPrompt g_loggingPrompt;
Prompt *g_prompt = nullptr;
QAtomicInt g_hold;
} // namespace

Prompt &Prompt::instance()
{
    return g_prompt ? *g_prompt : g_loggingPrompt;
}

void Prompt::install(Prompt *prompt)
{
    g_prompt = prompt;
}

Prompt::Answer Prompt::run(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons)
{
    ReminderHold::acquire();
    const Answer answer = instance().show(icon, caption, text, buttons);
    ReminderHold::release();
    return answer;
}

void Prompt::info(const QString &text, const QString &caption)
{
    run(Icon::Information, caption, text, {Ok});
}
void Prompt::warning(const QString &text, const QString &caption)
{
    run(Icon::Warning, caption, text, {Ok});
}
void Prompt::error(const QString &text, const QString &caption)
{
    run(Icon::Error, caption, text, {Ok});
}

bool Prompt::ask(const QString &text, const QString &caption)
{
    return run(Icon::Question, caption, text, {Yes, No}) == Yes;
}

Prompt::Answer Prompt::askYesNoCancel(const QString &text, const QString &caption)
{
    return run(Icon::Question, caption, text, {Yes, No, Cancel});
}

Prompt::Answer LoggingPrompt::show(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons)
{
    if (icon == Icon::Error || icon == Icon::Warning)
        qWarning().noquote() << caption << text;
    else
        qInfo().noquote() << caption << text;
    // Unattended: take the first offered answer for information, and the cautious one for questions.
    if (buttons.contains(No))
        return No;
    // An empty button list still answers Ok.
    return buttons.isEmpty() ? Ok : buttons.first();
}

namespace ReminderHold {
bool active()
{
    // A count rather than a flag, so a box opened while another is up keeps the hold until both
    // are released.
    return g_hold.loadRelaxed() > 0;
}
void acquire()
{
    g_hold.ref();
}
void release()
{
    g_hold.deref();
}
} // namespace ReminderHold
