/*
 * Draws the program's pictures at run time with QPainter on transparent pixmaps, scaling every
 * shape from the requested size. tile is the base of tileIcon and appIcon, while diamond and purse
 * are fixed drawings with their own colours.
 */
#include "app/ui/IconPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace IconPainter {

QPixmap tile(const QString &glyph, const QColor &color, int size, bool highlighted)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile is inset by one pixel so the antialiased edge and the highlight border stay inside
    // the pixmap.
    const QRectF r(1, 1, size - 2, size - 2);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    // The gradient runs diagonally from top left to bottom right, and a highlighted tile is
    // lighter at both ends.
    g.setColorAt(0, highlighted ? color.lighter(135) : color.lighter(115));
    g.setColorAt(1, highlighted ? color : color.darker(115));
    QPainterPath path;
    path.addRoundedRect(r, size * 0.22, size * 0.22);
    p.fillPath(path, g);
    if (highlighted) {
        // The border width grows with the tile: it is 2 px up to size 71, and size 72 gives 3.
        p.setPen(QPen(QColor(255, 255, 255, 220), qMax(2, size / 24)));
        p.drawPath(path);
    }
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // The character's height is 52 percent of the tile, e.g. 16 px on a 32 px tile.
    f.setPixelSize(int(size * 0.52));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
    return pm;
}

QIcon tileIcon(const QString &glyph, const QColor &color)
{
    QIcon icon;
    // Five sizes let QIcon pick the nearest pixmap instead of scaling one; none of them is
    // highlighted.
    for (int s : {16, 24, 32, 48, 64})
        icon.addPixmap(tile(glyph, color, s));
    return icon;
}

QPixmap diamond(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPolygonF outline{
        {s * 0.2, s * 0.15}, {s * 0.8, s * 0.15}, {s * 0.97, s * 0.38}, {s * 0.5, s * 0.92}, {s * 0.03, s * 0.38}};
    QLinearGradient g(0, 0, s, s);
    g.setColorAt(0, QColor(0x9be7ff));
    g.setColorAt(1, QColor(0x1e88e5));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x0d47a1), 1));
    p.drawPolygon(outline);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    // Light lines across the widest part and from the top down to the tip suggest facets.
    p.drawLine(QPointF(s * 0.03, s * 0.38), QPointF(s * 0.97, s * 0.38));
    p.drawLine(QPointF(s * 0.35, s * 0.15), QPointF(s * 0.5, s * 0.92));
    p.drawLine(QPointF(s * 0.65, s * 0.15), QPointF(s * 0.5, s * 0.92));
    return pm;
}

QPixmap purse(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath bag;
    bag.moveTo(s * 0.35, s * 0.25);
    // Two cubic curves form the bag, running from the left of its neck round the bottom to the
    // right.
    bag.cubicTo(s * 0.0, s * 0.55, s * 0.1, s * 0.95, s * 0.5, s * 0.95);
    bag.cubicTo(s * 0.9, s * 0.95, s * 1.0, s * 0.55, s * 0.65, s * 0.25);
    bag.closeSubpath();
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(0xffe082));
    g.setColorAt(1, QColor(0xf9a825));
    p.setBrush(g);
    p.setPen(QPen(QColor(0xb26a00), 1));
    p.drawPath(bag);
    // The line just above the bag's opening marks its tie.
    p.drawLine(QPointF(s * 0.3, s * 0.22), QPointF(s * 0.7, s * 0.22));
    QFont f;
    f.setPixelSize(int(s * 0.42));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x8d4e00));
    // The currency sign sits in the lower 60 percent of the picture, below the neck.
    p.drawText(QRectF(0, s * 0.35, s, s * 0.6), Qt::AlignCenter, QStringLiteral("¥"));
    return pm;
}

QIcon appIcon()
{
    return tileIcon(QStringLiteral("棠"), QColor(0xc0392b));
}

} // namespace IconPainter
