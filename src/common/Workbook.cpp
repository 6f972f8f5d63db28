/*
 * Opens spreadsheet and text table files and turns their cells into the text a person sees. open
 * looks at the first eight bytes to pick the Xls or Xlsx reader, which fill in the sheet names,
 * and otherwise accepts a .csv or .txt by extension as a single-sheet text table. readSheet
 * dispatches on the recorded format; for text tables it reads the whole file, decodes it with
 * GbkText::decodeAuto and parses it here. The static helpers keep number, date, size-limit and
 * trimming rules in one place; put and finish are private and reachable from the two friend
 * readers.
 */
#include "Workbook.h"

#include "common/GbkText.h"
#include "common/WorkbookXls.h"
#include "common/WorkbookXlsx.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// The digits of the mantissa of the shortest text that reads back as the same double.
int significantDigits(double value)
{
    // Uses the shortest round-trip form in exponent notation, so 13912345678 becomes
    // "1.3912345678e+10" and the count stops at 'e' with 11 digits, leaving out the exponent.
    const QString e = QString::number(value, 'e', QLocale::FloatingPointShortest);
    int digits = 0;
    for (QChar c : e) {
        if (c == u'e')
            break;
        if (c.isDigit())
            ++digits;
    }
    return digits;
}

QString plainNumber(double value)
{
    // Zero is answered directly so that -0 does not print as "-0".
    if (value == 0)
        return QStringLiteral("0"); // also -0
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString Workbook::tooLargeText()
{
    return QStringLiteral("文件太大，无法读取。");
}

QString Workbook::DamagedCell::cellName() const
{
    QString letters;
    // Bijective base 26: column 0 gives "A", 25 gives "Z", and 26 gives c = 27, first 'A' from 26
    // % 26, then c = 1 gives another 'A', so "AA"; row 4 gives "5".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

int Workbook::Sheet::columnCount() const
{
    // Rows differ in length, so the widest row decides.
    qsizetype n = 0;
    for (const QStringList &r : rows)
        n = qMax(n, r.size());
    return int(n);
}

QString Workbook::Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0)
        return QString();
    // value returns an empty text for a column past the end of the row.
    return rows.at(row).value(column);
}

const Workbook::DamagedCell *Workbook::Sheet::damagedAt(int row, int column) const
{
    for (const DamagedCell &d : damaged)
        if (d.row == row && d.column == column)
            return &d;
    return nullptr;
}

std::optional<Workbook> Workbook::open(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<Workbook> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件打不开：%1").arg(QFileInfo(path).fileName()));
    const QByteArray magic = f.read(8);
    f.close();

    Workbook wb;
    wb.m_path = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The content decides before the extension does: a file named .csv that carries the Xlsx
    // signature is read as a workbook.
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        wb.m_format = Format::Xls;
        QString why;
        if (!WorkbookXls::open(wb, &why))
            return fail(why);
    } else if (magic.startsWith("PK\x03\x04")) {
        wb.m_format = Format::Xlsx;
        QString why;
        if (!WorkbookXlsx::open(wb, &why))
            return fail(why);
    } else if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        wb.m_format = Format::Text;
        // A text table has one sheet, named after the file without its last extension, e.g.
        // "a.b.csv" gives "a.b".
        wb.m_sheetNames << QFileInfo(path).completeBaseName();
    } else {
        return fail(QStringLiteral("不是Excel工作簿（.xls、.xlsx），也不是.csv或.txt文本表格。"));
    }
    return wb;
}

std::optional<Workbook::Sheet> Workbook::readSheet(int index, QString *error) const
{
    auto fail = [error](const QString &why) -> std::optional<Sheet> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The index is checked against the sheet names once for every format, before dispatching to a
    // reader.
    if (index < 0 || index >= m_sheetNames.size())
        return fail(QStringLiteral("工作簿中没有第%1张工作表。").arg(index + 1));
    switch (m_format) {
    case Format::Xls:
        return WorkbookXls::readSheet(*this, index, error);
    case Format::Xlsx:
        return WorkbookXlsx::readSheet(*this, index, error);
    case Format::Text:
        break;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件打不开：%1").arg(QFileInfo(m_path).fileName()));
    // The size is checked before readAll, so an oversized text file is never loaded; the cell
    // limit can only be checked after parsing.
    if (f.size() > maxPartBytes)
        return fail(tooLargeText());
    Sheet sheet;
    sheet.name = m_sheetNames.first();
    sheet.rows = parseText(GbkText::decodeAuto(f.readAll()));
    qint64 cells = 0;
    for (const QStringList &r : sheet.rows)
        cells += r.size();
    if (cells > maxCells)
        return fail(tooLargeText());
    finish(sheet);
    return sheet;
}

bool Workbook::put(Sheet &sheet, int row, int column, const QString &text, qint64 *cells)
{
    // Empty texts are never stored, so rows grow only for real content.
    if (text.isEmpty())
        return true;
    if (row >= sheet.rows.size()) {
        *cells += row + 1 - sheet.rows.size();
        if (*cells > maxCells)
            return false;
        sheet.rows.resize(row + 1);
    }
    QStringList &r = sheet.rows[row];
    if (column >= r.size()) {
        *cells += column + 1 - r.size();
        if (*cells > maxCells)
            return false;
        r.resize(column + 1);
    }
    r[column] = text;
    return true;
}

void Workbook::finish(Sheet &sheet)
{
    for (QStringList &r : sheet.rows)
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
        sheet.rows.removeLast();
}

QString Workbook::lostDigitsReason(const QString &shown)
{
    return QStringLiteral("数字超过15位，末尾几位已丢失（显示为%1），请把该列设为文本后重新输入").arg(shown);
}

QString Workbook::numberText(double value, bool *damaged)
{
    // 13912345678 has 11 digits and prints plainly; 1234567890123456789 rounds to 17 shortest
    // digits and is reported damaged. Infinity and NaN are always damaged.
    const bool lost = !std::isfinite(value) || significantDigits(value) > 15;
    if (damaged)
        *damaged = lost;
    return lost ? displayedNumberText(value) : plainNumber(value);
}

QString Workbook::displayedNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // Rounds to 15 significant digits by going through text with 14 digits after the point.
    const double shown = QString::number(value, 'e', 14).toDouble();
    // For 1234567890123456789 this yields "1.23456789012346E+18".
    if (std::fabs(shown) >= 1e15)
        return QString::number(shown, 'g', 15).toUpper(); // as the spreadsheet shows it: 1.23456789012346E+16
    // Below 1e15 the rounded value prints in fixed notation, so 0.1 + 0.2 gives "0.3".
    return plainNumber(shown);
}

QString Workbook::serialDateText(double serial, bool date1904)
{
    // 31 December 9999, the last day a spreadsheet shows.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return QString();
    // Rounding to whole seconds before splitting days means 0.99999999 becomes day 1 at midnight
    // rather than 23:59:59 and a fraction.
    qint64 seconds = qRound64(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds %= 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // A serial below one day with a time gives only the time in either system: 0.5 gives
    // "12:00:00".
    if (days == 0 && seconds > 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (days == 0 && !date1904)
        return QString(); // day 0 of the 1900 system is no date
    QDate date;
    // In the 1900 system serial 1 gives 1900-01-01 and 59 gives 1900-02-28; from 61 the origin
    // moves back a day to skip the counted leap day, so 61 gives 1900-03-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        date = QDate(1900, 2, 28); // the 29 February 1900 that the 1900 date system counts but never was
    else
        date = QDate(1899, 12, 31).addDays(days);
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool Workbook::isDateFormat(int numFmtId, const QString &formatCode)
{
    // Built-in ids: 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian date and time formats
    // ("yyyy年m月d日", "h时mm分") that Chinese copies of Excel store without a format code.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47) ||
        (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    // Only the first section (positive numbers) decides. Quoted text, escaped characters, colours and
    // conditions carry no date letters; an elapsed time "[h]" does count.
    QString code;
    // Builds a lower-case copy of the first section without quoted text, escaped characters or
    // bracketed parts, keeping only elapsed-time brackets: "[Red]0.00" leaves "0.00" (no date),
    // "[h]:mm" leaves "h:mm" (a time).
    bool quoted = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal (or padding)
        } else if (c == u';') {
            break;
        } else if (c == u'[') {
            const qsizetype end = formatCode.indexOf(u']', i);
            // An unclosed bracket ends the scan, so only what was collected before it counts.
            if (end < 0)
                break;
            const QString inside = formatCode.mid(i + 1, end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inside).hasMatch())
                code += inside;
            i = end;
        } else {
            code += c.toLower();
        }
    }
    if (code.contains(QLatin1String("general")))
        return false;
    for (QChar c : code)
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
            return true;
    return false;
}

QList<QStringList> Workbook::parseText(const QString &text)
{
    QStringView t(text);
    if (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1);
    const qsizetype firstEnd = t.indexOf(u'\n');
    const QStringView firstLine = firstEnd < 0 ? t : t.left(firstEnd);
    // The separator is chosen from the first line only; a tie, including a line with neither,
    // gives a comma.
    const QChar separator = firstLine.count(u'\t') > firstLine.count(u',') ? QChar(u'\t') : QChar(u',');

    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool quoted = false; // the field began with a quote: an empty "" is still a field
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const QChar next = i + 1 < t.size() ? t.at(i + 1) : QChar();
        if (inQuotes) {
            if (c == u'"') {
                if (next == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == u'\r' && next == u'\n') {
                continue; // a line break inside a cell is kept as one "\n"
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            quoted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one line break, and a lone CR also ends a row; an empty line yields a
            // row with one empty field.
            if (c == u'\r' && next == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            quoted = false;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line break after it; after a final line break nothing is
    // pending, so no extra empty row appears, but a lone "" still makes a row.
    if (!field.isEmpty() || !row.isEmpty() || quoted) {
        row << field;
        rows << row;
    }
    return rows;
}
