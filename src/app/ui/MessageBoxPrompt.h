/*
 * Prompt implementation whose dialogs are real QMessageBox windows.
 */
#pragma once

#include "common/Prompt.h"

// The program's message boxes.
class MessageBoxPrompt : public Prompt
{
protected:
    Answer show(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons) override;
};
