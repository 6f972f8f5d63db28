#pragma once

#include <QObject>
#include <memory>

// How long the user has not touched keyboard or mouse. The screen lock asks it; tests put in their own.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    virtual qint64 idleSeconds() = 0;

    // The best source of this session: the X server's screen-saver extension (input anywhere on the desktop)
    // when the program runs on X11 and the server has it, else the program's own input events.
    static std::unique_ptr<IdleSource> system();
};

// Input to this program's windows only (offscreen, Wayland, an X server without the extension). Counts from
// the last key, mouse, wheel or touch event any of its windows received; time from the injectable clock.
class InputIdleSource : public QObject, public IdleSource
{
public:
    InputIdleSource();
    ~InputIdleSource() override;
    qint64 idleSeconds() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 m_lastInputMs = 0;
};
