#pragma once

#include <QList>
#include <QString>

// How a bill line finds its goods from what the user typed into the number or the name cell: exact matches
// first, and when there is none, whether a "contains" search would find any (then the chooser opens with the
// text in its box). A name cell's text is a name when it holds a wide (Chinese) character, else pinyin initials.
namespace GoodsLineLookup {

enum class Field { Number, Name, Pinyin };

Field fieldFor(const QString &text, bool nameCell);
// The catalogue chooser's search box for the field: "number", "name" or "pinyin".
QString chooserBox(Field field);
// What the user is told when nothing is chosen: "该货号不存在！" for a number, else "该商品不存在！".
QString missingText(Field field);

// Ids of the goods whose field equals the text (pinyin without regard to case), in id order.
QList<qint64> exact(Field field, const QString &text);
// How many goods hold the text in that field.
qint64 containsCount(Field field, const QString &text);

} // namespace GoodsLineLookup
