/*
 * Restyles the label on hover, leave and enable changes, and calls the optional onClick or
 * onDoubleClick callbacks only while the label is enabled.
 */
#include "shell/ui/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(const QString &text, QWidget *parent, bool light)
    : QLabel(text, parent)
    , m_light(light)
{
    setCursor(Qt::PointingHandCursor);
    restyle(false);
}

void ClickLabel::enterEvent(QEnterEvent *)
{
    restyle(true);
}

void ClickLabel::leaveEvent(QEvent *)
{
    restyle(false);
}

void ClickLabel::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    // Disabling turns it grey at once; enabling returns to the unhovered colour even with the
    // mouse over it.
    if (e->type() == QEvent::EnabledChange)
        restyle(false);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *e)
{
    // Fires only for a left-button release still inside the label, so pressing and dragging off
    // cancels the click.
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()) && onClick)
        onClick();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *)
{
    if (isEnabled() && onDoubleClick)
        onDoubleClick();
}

void ClickLabel::restyle(bool hover)
{
    if (!isEnabled())
        setStyleSheet(QStringLiteral("color: #9e9e9e;"));
    else if (hover)
        setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
    else
        setStyleSheet(m_light ? QStringLiteral("color: white;") : QStringLiteral("color: #1f3b57;"));
}
