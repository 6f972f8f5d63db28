/*
 * Turns a model's chosen columns and rows into a file whose format comes from the path's suffix.
 * write dispatches the work: .xlsx goes to libxlsxwriter and .htm/.html to the table built by
 * toHtml, while .csv and .txt are built as one string of CRLF-ended lines. Cells are read with
 * Qt::DisplayRole and titles from the horizontal header data. forRows gives every model row when
 * the row list is empty and otherwise the listed rows in their order. Text formats go through
 * writeText, which writes UTF-8 through QSaveFile.
 */
#include "GridExport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

namespace GridExport {

namespace {

QString headerOf(const QAbstractItemModel &m, int column)
{
    return m.headerData(column, Qt::Horizontal).toString();
}

QVariant cell(const QAbstractItemModel &m, int row, int column)
{
    return m.data(m.index(row, column), Qt::DisplayRole);
}

template <typename F> void forRows(const QAbstractItemModel &m, const QList<int> &rows, F f)
{
    if (rows.isEmpty()) {
        for (int r = 0; r < m.rowCount(); ++r)
            f(r);
    } else {
        for (int r : rows)
            f(r);
    }
}

QString csvField(const QString &text)
{
    // A field is quoted only when a comma, quote, CR or LF would break it, and inner quotes are
    // doubled, so a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString textField(QString text)
{
    // One row a line and one tab between fields: line breaks and tabs inside a value become spaces.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // CRLF is replaced before the single characters so that it becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

bool writeText(const QString &path, const QString &content, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // A byte-order mark lets spreadsheet programs read the Chinese text as UTF-8.
    f.write("\xEF\xBB\xBF");
    f.write(content.toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool writeXlsx(const QString &path, const QAbstractItemModel &m, const QList<int> &columns, const QList<int> &rows,
               QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建文件");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headerOf(m, columns.at(c)).toUtf8().constData(), bold);
    lxw_row_t out = 1;
    forRows(m, rows, [&](int r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = cell(m, r, columns.at(c));
            const int type = v.typeId();
            // Numeric variants become spreadsheet numbers and a null variant leaves the cell
            // empty; anything else is written as its string.
            if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong)
                worksheet_write_number(sheet, out, lxw_col_t(c), v.toDouble(), nullptr);
            else if (!v.isNull())
                worksheet_write_string(sheet, out, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
        ++out;
    });
    // The workbook is written on close, so file errors surface here as libxlsxwriter's message.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

} // namespace

bool formatOf(const QString &path, Format *format)
{
    // The suffix is compared lower-cased, so "Report.CSV" counts as CSV; an unknown suffix returns
    // false and leaves *format untouched.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        *format = Format::Xlsx;
    else if (suffix == QLatin1String("csv"))
        *format = Format::Csv;
    else if (suffix == QLatin1String("txt"))
        *format = Format::Text;
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        *format = Format::Html;
    else
        return false;
    return true;
}

QString toHtml(const QAbstractItemModel &m, const QList<int> &columns, const QList<int> &rows, const QString &title)
{
    QString html;
    QTextStream s(&html);
    s << "<html><head><meta charset=\"utf-8\"><title>" << title.toHtmlEscaped()
      << "</title></head><body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
    for (int c : columns)
        s << "<th>" << headerOf(m, c).toHtmlEscaped() << "</th>";
    s << "</tr>\n";
    forRows(m, rows, [&](int r) {
        s << "<tr>";
        for (int c : columns) {
            // Escaping comes before the line-break replacement so that the inserted <br> tags are
            // not escaped themselves.
            QString text = cell(m, r, c).toString().toHtmlEscaped();
            text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            s << "<td>" << text << "</td>";
        }
        s << "</tr>\n";
    });
    s << "</table>\n</body></html>\n";
    return html;
}

bool write(const QString &path, const QAbstractItemModel &m, const QList<int> &columns, const QList<int> &rows,
           QString *error)
{
    Format format;
    if (!formatOf(path, &format)) {
        if (error)
            *error = QStringLiteral("不支持的文件类型");
        return false;
    }
    if (format == Format::Xlsx)
        return writeXlsx(path, m, columns, rows, error);
    if (format == Format::Html)
        return writeText(path, toHtml(m, columns, rows, QFileInfo(path).completeBaseName()), error);

    // CSV and text share this loop: .csv gets comma separators and quoting, .txt gets tabs and
    // flattened values.
    const bool csv = format == Format::Csv;
    const QString sep = csv ? QStringLiteral(",") : QStringLiteral("\t");
    QString out;
    QStringList line;
    for (int c : columns)
        line << (csv ? csvField(headerOf(m, c)) : textField(headerOf(m, c)));
    // The titles make the first line, and every line ends with CRLF.
    out += line.join(sep) + QStringLiteral("\r\n");
    forRows(m, rows, [&](int r) {
        line.clear();
        for (int c : columns) {
            const QString t = cell(m, r, c).toString();
            line << (csv ? csvField(t) : textField(t));
        }
        out += line.join(sep) + QStringLiteral("\r\n");
    });
    return writeText(path, out, error);
}

} // namespace GridExport
