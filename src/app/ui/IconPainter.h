#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, drawn rather than shipped: flat rounded tiles with a Chinese character, the
// reward diamond and purse, and the tray icon.
namespace IconPainter {

QPixmap tile(const QString &glyph, const QColor &color, int size, bool highlighted = false);
QIcon tileIcon(const QString &glyph, const QColor &color);
QPixmap diamond(int size);
QPixmap purse(int size);
QIcon appIcon();

} // namespace IconPainter
