/*
 * Stands in for the program's prompt while it is alive. It records each box and answers from the
 * plan.
 */
#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
{
    Prompt::install(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::install(nullptr);
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const Box &b : m_boxes)
        out << b.text;
    return out;
}

Prompt::Answer ScriptedPrompt::show(Icon icon, const QString &caption, const QString &text,
                                    const QList<Answer> &buttons)
{
    m_boxes.append({icon, caption, text});
    m_heldEveryTime = m_heldEveryTime && ReminderHold::active();
    // A box with one button takes no entry from the plan.
    if (buttons.size() == 1)
        return buttons.first();
    Answer a = m_plan.isEmpty() ? m_default : m_plan.takeFirst();
    // If the box does not offer the planned answer, the answer becomes No when the box has it,
    // otherwise its first button.
    if (!buttons.contains(a))
        a = buttons.contains(No) ? No : buttons.first();
    return a;
}
