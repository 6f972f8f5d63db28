#pragma once

#include <QString>
#include <QStringList>

// The pick lists of the goods editor (units, display positions), kept as list files in the program home, and
// the rules of the dialog that maintains such a list by hand.
namespace GoodsLists {

QString unitFile();     // GoodsUnit.ini
QString positionFile(); // GoodsWhere.ini

// A list entry longer than this does not fit the editor's boxes (nor the columns they are saved to).
constexpr int maxEntryLength = 20;

struct Result {
    enum Outcome { Unchanged, TooLong, Saved, Failed };
    Outcome outcome = Unchanged;
    QString text; // what the dialog shows
};

// The dialog's "保存": edited is the memo as the user left it, original as it was loaded. Writes the
// non-empty lines (trimmed) only when something changed and no line is longer than maxLength (refused with the
// line + "超过了<maxLength>个字符，请检查。"). Other lists (the salespersons) keep shorter entries.
Result save(const QString &path, const QString &original, const QString &edited, int maxLength = maxEntryLength);

// The memo text of a list file: one entry a line.
QString memoText(const QString &path);

} // namespace GoodsLists
