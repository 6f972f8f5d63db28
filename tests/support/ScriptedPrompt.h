#pragma once

#include "common/Prompt.h"

#include <QList>
#include <QStringList>

// Answers message boxes from a plan and records every box, so whole windows run under test.
class ScriptedPrompt : public Prompt
{
public:
    struct Box {
        Icon icon;
        QString caption;
        QString text;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    // Answers for the next questions, in order; when the plan is empty, questions get defaultAnswer.
    void plan(const QList<Answer> &answers) { m_plan += answers; }
    void setDefaultAnswer(Answer answer) { m_default = answer; }

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    QString lastText() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().text; }
    bool shown(const QString &text) const { return texts().contains(text); }
    int count(const QString &text) const { return texts().count(text); }
    void clear() { m_boxes.clear(); }
    // True when a reminder hold was active while each box was up.
    bool heldEveryTime() const { return m_heldEveryTime; }

protected:
    Answer show(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons) override;

private:
    QList<Box> m_boxes;
    QList<Answer> m_plan;
    Answer m_default = Yes;
    bool m_heldEveryTime = true;
};
