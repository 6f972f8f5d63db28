#pragma once

#include "common/Workbook.h"
#include "data/PagedQueryModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The message library: ready texts (S_SMS) in categories (S_SmsClass) that the composers take from. The one
// owner of both tables. Every function throws DbError on a database failure.
namespace SmsLibrary {

struct Category {
    qint64 id = 0;
    QString name;
};

struct Message {
    qint64 id = 0;
    qint64 classId = 0;
    QString content;
};

// Ordered by name.
QList<Category> categories();
QString categoryName(qint64 id);
// The category of that name (names are compared after trimming); 0 when there is none.
qint64 categoryId(const QString &name);
int maxCategoryNameLength(); // 50, the column's length

// Why a category cannot take the name (empty when it can): blank, too long, or another category has it.
// exceptId is the category being renamed, which may keep its own name.
QString categoryNameProblem(const QString &name, qint64 exceptId = 0);
// Returns the new id, or 0 and the reason in *problem. Checked and written in one transaction.
qint64 addCategory(const QString &name, QString *problem = nullptr);
bool renameCategory(qint64 id, const QString &name, QString *problem = nullptr);
// The category of that name, added when there is none yet (the editors and the import let the user type a
// new one). 0 and the reason in *problem when the name cannot be used.
qint64 findOrAddCategory(const QString &name, QString *problem = nullptr);
// Deletes the category and its messages in one transaction; returns how many messages went with it.
int removeCategory(qint64 id);

// Messages of a category; 0 counts every message, also those whose category is gone.
qint64 messageCount(qint64 classId = 0);
std::optional<Message> message(qint64 id);
// Why a text cannot be kept (empty when it can).
QString contentProblem(const QString &content);
// Returns the new id. Throws DbError; a bad text or category throws as well (check first).
qint64 addMessage(qint64 classId, const QString &content);
void updateMessage(const Message &message);
int removeMessages(const QList<qint64> &ids);

// Points a list model at the messages of a category (0: every message), oldest first. Columns: "SmsContent"
// ("短信内容"), "ClassName" ("短信类别").
void showMessages(PagedQueryModel &model, qint64 classId);
void filterMessages(PagedQueryModel &model, qint64 classId);

// The columns a sheet offers for the import: the titles of its first row; a column without a title is
// named F<n> (its 1-based position), as spreadsheets opened as tables name them.
QStringList columnTitles(const Workbook::Sheet &sheet);

struct InvalidCell {
    int row = 0; // as the spreadsheet numbers rows
    QString cellName;
    QString reason;
};

struct ImportResult {
    int records = 0;  // rows under the title row
    int imported = 0; // messages added
    int empty = 0;    // rows whose cell was empty
    QList<InvalidCell> invalid;
};

// Appends one message per non-empty cell of the column (0-based) under the title row into the category of
// that name (added when missing), all in one transaction. Cells the reader reported damaged are left out
// and listed. Throws DbError (nothing is added); *problem is set, and nothing is done, for a category name
// that cannot be used or a column the sheet does not have.
ImportResult importColumn(const Workbook::Sheet &sheet, int column, const QString &categoryName,
                          QString *problem = nullptr);
// Writes the invalid cells to ErrorInfo.txt in the program home, one line per cell ("第<row>行：..."); returns
// the file's path, empty when it cannot be written.
QString writeErrorInfo(const QList<InvalidCell> &invalid);

} // namespace SmsLibrary
