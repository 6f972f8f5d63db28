#pragma once

#include <QLabel>
#include <functional>

// A label that reacts like a link: maroon and bold under the mouse.
class ClickLabel : public QLabel
{
public:
    ClickLabel(const QString &text, QWidget *parent, bool light);
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    void restyle(bool hover);
    bool m_light;
};
