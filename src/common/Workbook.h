#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The cells of a workbook as the text a person sees in them, for the imports: Excel 97-2003 (.xls),
// Excel 2007 and later (.xlsx) and text tables (.csv, .txt; UTF-8 or GBK, comma or tab separated).
// Numbers keep every digit the user typed (13912345678, never 1.39E+10), dates come back as ISO text.
// Nothing is extracted to disk; every part of a file is read with a size limit.
class Workbook
{
public:
    enum class Format { Xls, Xlsx, Text };

    // A cell whose stored value cannot be what the user typed (a number of more than 15 significant digits
    // kept as floating point lost its last digits). The sheet holds an empty text in its place.
    struct DamagedCell {
        int row = 0;    // 0-based, as in Sheet::rows
        int column = 0; // 0-based
        QString reason;
        QString cellName() const; // "C5", as the spreadsheet names the cell
    };

    struct Sheet {
        QString name;
        // rows[r][c]; a row ends at its last non-empty cell; trailing empty rows are dropped.
        QList<QStringList> rows;
        QList<DamagedCell> damaged;

        int rowCount() const { return int(rows.size()); }
        int columnCount() const;
        // Empty outside the rows read.
        QString cell(int row, int column) const;
        const DamagedCell *damagedAt(int row, int column) const;
    };

    // Opens the file and reads its sheet names. The kind is decided by the content (a renamed file still
    // opens); text tables are recognised by the .csv and .txt extensions. On failure returns nothing and
    // sets error to a Chinese explanation.
    static std::optional<Workbook> open(const QString &path, QString *error = nullptr);

    QString path() const { return m_path; }
    Format format() const { return m_format; }
    QStringList sheetNames() const { return m_sheetNames; }

    // Reads one sheet. On failure returns nothing and sets error.
    std::optional<Sheet> readSheet(int index, QString *error = nullptr) const;

    // The text a person sees for a number kept as floating point: no exponent, no trailing zeros. A value
    // of 16 or more significant digits cannot have been typed (spreadsheets keep 15): damaged is set and
    // the text shows the value as the spreadsheet displays it, for the error report.
    static QString numberText(double value, bool *damaged = nullptr);
    // A number as the spreadsheet displays it: 15 significant digits (formula results).
    static QString displayedNumberText(double value);
    // A spreadsheet date serial as ISO text: "yyyy-MM-dd", with a time "yyyy-MM-dd HH:mm:ss", below 1 (a
    // time of day only) "HH:mm:ss". Empty for a value that is no date.
    static QString serialDateText(double serial, bool date1904 = false);
    // Whether an Excel number format shows a date or a time (built-in id or format code).
    static bool isDateFormat(int numFmtId, const QString &formatCode = QString());

    // Splits a text table; the separator is a tab when the first line holds more tabs than commas.
    static QList<QStringList> parseText(const QString &text);

    // The error of a file or sheet past the limits below.
    static QString tooLargeText();

    // The limits against files that unpack or expand to far more than they hold.
    static constexpr qint64 maxPartBytes = 256ll * 1024 * 1024;
    static constexpr qint64 maxCells = 10'000'000;

private:
    Workbook() = default;
    // Puts a cell into a sheet being read; false when the sheet grows past maxCells.
    static bool put(Sheet &sheet, int row, int column, const QString &text, qint64 *cells);
    // Drops trailing empty cells and rows.
    static void finish(Sheet &sheet);
    // Why a number cell is reported damaged, with the value as the spreadsheet shows it.
    static QString lostDigitsReason(const QString &shown);

    QString m_path;
    Format m_format = Format::Text;
    QStringList m_sheetNames;
    // .xlsx: where each sheet's part is and what every sheet shares.
    QStringList m_sheetParts;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    bool m_date1904 = false;

    friend struct WorkbookXlsx;
    friend struct WorkbookXls;
};
