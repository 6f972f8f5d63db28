#pragma once

#include <QString>
#include <QStringList>

// Every message box of the program goes through here, so that reminders hold while a box is up and
// tests can answer boxes without a screen.
class Prompt
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Answer { Ok, Cancel, Yes, No };

    virtual ~Prompt() = default;

    static Prompt &instance();
    // Installs the implementation (the widget one in the program, a scripted one in tests). Not owned.
    static void install(Prompt *prompt);

    static void info(const QString &text, const QString &caption = defaultCaption());
    static void warning(const QString &text, const QString &caption = defaultCaption());
    static void error(const QString &text, const QString &caption = defaultCaption());
    // Yes/No question; true on Yes.
    static bool ask(const QString &text, const QString &caption = defaultCaption());
    // Yes/No/Cancel question.
    static Answer askYesNoCancel(const QString &text, const QString &caption = defaultCaption());

    static QString defaultCaption() { return QStringLiteral("提示"); }

protected:
    // Shows one box; buttons is a set of answers the box offers.
    virtual Answer show(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons) = 0;

private:
    static Answer run(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons);
};

// Set while a message box is up: reminders do not pop up over it.
namespace ReminderHold {
bool active();
void acquire();
void release();
} // namespace ReminderHold

// Without a user interface (command line, workers before a window exists) boxes are written to the log.
class LoggingPrompt : public Prompt
{
protected:
    Answer show(Icon icon, const QString &caption, const QString &text, const QList<Answer> &buttons) override;
};
