#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

// Writes the shown rows and columns of a grid to .xlsx, .csv, .txt or .htm, chosen by the file's suffix.
namespace GridExport {

enum class Format { Xlsx, Csv, Text, Html };

// By suffix; .xls is written as .xlsx content is not, so it counts as unknown.
bool formatOf(const QString &path, Format *format);
// columns: model columns in the order shown; rows: model rows, empty for every row.
// Returns false and the reason in *error when the file cannot be written.
bool write(const QString &path, const QAbstractItemModel &model, const QList<int> &columns, const QList<int> &rows,
           QString *error = nullptr);
// The same rows as an HTML table (escaped), as printed.
QString toHtml(const QAbstractItemModel &model, const QList<int> &columns, const QList<int> &rows,
               const QString &title = QString());

} // namespace GridExport
