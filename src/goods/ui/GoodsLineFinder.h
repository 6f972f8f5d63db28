#pragma once

#include <QString>
#include <optional>

class QWidget;

// The purchase windows' way from a typed article number, name or pinyin to one goods: one exact match is taken,
// several open the chooser on exactly those, none open it with the text in its search box when a "contains"
// search finds any. Tells the user "该货号不存在！" or "该商品不存在！" when nothing was chosen.
namespace GoodsLineFinder {

std::optional<qint64> find(QWidget *owner, const QString &text, bool nameCell);
// The scanner: goods with exactly this barcode; "该商品不存在！" when there is none.
std::optional<qint64> findBarcode(QWidget *owner, const QString &code);

} // namespace GoodsLineFinder
