#pragma once

#include "common/Workbook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Goods from a workbook (.xls, .xlsx, .csv): the first sheet's first row holds the titles, each of the 13
// fields of a goods is matched to one column (automatically by title, or as the window sets it), every row is
// checked first, and only a sheet without a single bad row is imported, in one transaction.
class GoodsImport
{
public:
    enum class Kind { Text, Number, Date };
    struct Field {
        QString column; // S_GoodsLib's column
        Kind kind;
        int maxLength;       // Text only
        QString missingText; // the refusal when a required field is unmatched; empty: optional
    };
    struct Result {
        bool imported = false;
        int rows = 0;      // rows imported
        int emptyRows = 0; // rows whose matched cells were all empty, dropped
        QString report;    // the error lines ("第N行：" and the row's errors); empty when every row was good
        QString message;   // what the window shows: the summary, or why nothing was imported
    };

    // The 13 fields in the order the match boxes read them.
    static const QList<Field> &fields();

    // Opens the file and reads one sheet (the first by default). False with a Chinese explanation on failure,
    // including a sheet without data ("该Excel文件没有数据。"); the sheet names are known whenever the file opened.
    bool load(const QString &path, QString *error = nullptr, int sheet = 0);
    QStringList sheetNames() const { return m_sheetNames; }
    // The sheet read (titles in row 0), for a preview; null before a successful load.
    const Workbook::Sheet *sheet() const { return m_sheet ? &*m_sheet : nullptr; }
    QStringList titles() const { return m_titles; }
    int columnCount() const { return int(m_titles.size()); }
    int dataRowCount() const; // rows below the titles

    // Per field (in fields() order) the matched column, -1 when unmatched.
    QList<int> match() const { return m_match; }
    void setMatch(const QList<int> &match);
    int matchedCount() const;
    // The matching by title that load() applies.
    static QList<int> matchByTitle(const QStringList &titles);
    // The refusal when a required field is unmatched, else empty.
    QString checkMatch() const;

    // Checks every row and, when all are good, adds them to the category typeId in one transaction. Errors are
    // written to ErrorInfo.txt in the program home. Throws DbError only when the database fails.
    Result run(qint64 typeId);

    static QString errorFileName() { return QStringLiteral("ErrorInfo.txt"); }

private:
    std::optional<Workbook::Sheet> m_sheet;
    QStringList m_sheetNames;
    QStringList m_titles;
    QList<int> m_match;
};
