/*
 * Reads .xlsx workbooks. Package opens the zip archive read-only and returns one named part whole,
 * capped at Workbook::maxPartBytes. open follows the package relationships to the workbook part,
 * collects the sheet names with their relationship ids and the date1904 flag, then resolves those
 * ids through the workbook's own relationships into the worksheet, shared-strings and styles part
 * names stored in the Workbook. readSheet reopens the archive, loads the shared strings, the
 * per-format date flags and the sheet part, streams through its rows and cells, turns each cell
 * into text by its type and style, and hands it to Workbook::put. open has to run first, because
 * readSheet uses only the part names open recorded.
 */
#include "WorkbookXlsx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

QString damagedText()
{
    return QStringLiteral("Excel文件已损坏或不完整，请在Excel中打开后重新保存。");
}

// The parts of one .xlsx package, read whole into memory and never past Workbook::maxPartBytes, whatever
// sizes the archive claims.
class Package
{
public:
    // Missing means there is no such entry or the name is empty; Failed means libzip could not
    // open or decompress the entry; TooLarge means the cap would have been crossed.
    enum class Result { Ok, Missing, Failed, TooLarge };

    explicit Package(const QString &path)
    {
        int status = 0;
        // The libzip error code is not kept; a failed open leaves m_zip null, which isOpen
        // reports.
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &status);
    }
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    Result read(const QString &name, QByteArray *out) const
    {
        out->clear();
        // An empty name counts as Missing, so an optional part that open never found (shared
        // strings, styles) reads as absent rather than as an error.
        if (name.isEmpty())
            return Result::Missing;
        // Part names are matched without regard to case.
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return Result::Missing;
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            return Result::Failed;
        Result result = Result::Ok;
        // Reading in 64 KiB chunks counts the bytes that actually come out instead of trusting the
        // size stored in the archive.
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                result = Result::Failed; // also a wrong checksum or a size that does not match
                break;
            }
            if (n == 0)
                break;
            // The check comes before appending, so out never holds more than maxPartBytes: with
            // maxPartBytes − 10 bytes held, a further full chunk gives TooLarge.
            if (out->size() + n > Workbook::maxPartBytes) {
                result = Result::TooLarge;
                break;
            }
            out->append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        // After any failure the caller gets an empty array, never part of a part.
        if (result != Result::Ok)
            out->clear();
        return result;
    }

private:
    zip_t *m_zip = nullptr;
};

// "xl/workbook.xml" gives "xl"; a name without a slash gives an empty folder.
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target: absolute ("/xl/worksheets/sheet1.xml") or relative to the source part's folder.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    // A leading slash means the package root; cleanPath also resolves "..", so folder "xl" with
    // "../customXml/item1.xml" gives "customXml/item1.xml".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(sourceFolder.isEmpty() ? target : sourceFolder + u'/' + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part at the root such as "workbook.xml"
// gives "_rels/workbook.xml.rels".
QString relsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.size() + (folder.isEmpty() ? 0 : 1));
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

struct Relationship {
    QString type; // the last segment of the type URI: "worksheet", "sharedStrings", "styles", "officeDocument"
    QString target;
};

// Relationships by id; false when the part is not well-formed.
bool readRelationships(const QByteArray &xmlText, const QString &sourceFolder, QHash<QString, Relationship> *out)
{
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            // External targets lie outside the package and can never be read as parts, so they are
            // left out.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            const QString type = a.value(QLatin1String("Type")).toString();
            // A later Relationship with the same Id replaces the earlier one in the hash.
            out->insert(a.value(QLatin1String("Id")).toString(),
                        {type.mid(type.lastIndexOf(u'/') + 1),
                         resolveTarget(sourceFolder, a.value(QLatin1String("Target")).toString())});
        }
    }
    // A well-formed part without any Relationship element still succeeds and adds nothing.
    return !xml.hasError();
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of every rich-text run, without the
// phonetic guide (<rPh>). The reader stands on the item's start element and ends on its end element.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    // phonetic counts open <rPh> levels, so a <t> anywhere inside a phonetic guide is skipped.
    int phonetic = 0;
    // The item's own name is remembered so that one function serves both <si> and <is> and stops
    // on the matching end tag.
    const QString itemName = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == itemName)
                break;
        }
    }
    return text;
}

bool readSharedStrings(const QByteArray &xmlText, QStringList *out)
{
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        xml.readNext();
        // Every <si> is appended, empty ones included, so the number in a cell's <v> is directly
        // its position in the list.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            *out << readStringItem(xml);
    }
    return !xml.hasError();
}

// For every cell format (the s attribute of a cell): whether it shows a date or a time.
bool readDateStyles(const QByteArray &xmlText, QList<bool> *out)
{
    QXmlStreamReader xml(xmlText);
    // Custom number formats by id, collected from <numFmt> elements that come before the cell
    // formats.
    QHash<int, QString> codes;
    // Only <xf> inside <cellXfs> is counted; those under <cellStyleXfs> would shift the positions
    // that a cell's s attribute indexes.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                *out << Workbook::isDateFormat(codes.contains(id) ? -1 : id, codes.value(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return !xml.hasError();
}

// "C5" -> column 2, row 4. A missing row part keeps *row.
bool parseCellName(QStringView name, int *row, int *column)
{
    // Letters are read as bijective base 26: "AB" gives 1×26+2 = 28, stored as column 27.
    qsizetype i = 0;
    int col = 0;
    while (i < name.size() && name.at(i).isLetter()) {
        const char16_t c = name.at(i).toUpper().unicode();
        // toUpper can yield letters outside A–Z, such as accented ones, and those names are
        // rejected.
        if (c < u'A' || c > u'Z')
            return false;
        col = col * 26 + (c - u'A' + 1);
        // 16384 is the last column, "XFD"; stopping inside the loop also keeps col from
        // overflowing on a long run of letters.
        if (col > 16384)
            return false;
        ++i;
    }
    if (col == 0)
        return false;
    // A name with letters only, such as "C", keeps the caller's row.
    if (i < name.size()) {
        bool ok = false;
        const int r = name.mid(i).toInt(&ok);
        // The remainder has to be a whole number from 1 to 1048576, so "C5x" or "C0" fails.
        if (!ok || r < 1 || r > 1048576)
            return false;
        *row = r - 1;
    }
    *column = col - 1;
    return true;
}

// The raw pieces of one <c>, before readSheet decides what text they make.
struct CellXml {
    QString type;
    int style = 0;
    QString value;
    QString inlineText;
    bool formula = false;
};

// The reader stands on <c>; reads to its end.
CellXml readCell(QXmlStreamReader &xml)
{
    CellXml cell;
    const auto a = xml.attributes();
    cell.type = a.value(QLatin1String("t")).toString();
    // A cell without s reads as format 0.
    cell.style = a.value(QLatin1String("s")).toInt();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("v"))
                cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("is"))
                cell.inlineText = readStringItem(xml);
            else if (xml.name() == QLatin1String("f")) {
                cell.formula = true;
                // Only the presence of a formula is kept; readSheet uses it to show a computed
                // number with displayed precision.
                xml.skipCurrentElement();
            } else {
                // Any other child is skipped whole, so its text never reaches the cell.
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            break;
        }
    }
    return cell;
}

QString isoDateText(const QString &value)
{
    // left(19) keeps the "yyyy-MM-ddTHH:mm:ss" part, dropping fractional seconds and any zone
    // suffix.
    const QDateTime dt = QDateTime::fromString(value.left(19), Qt::ISODate);
    if (dt.isValid())
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate d = QDate::fromString(value.left(10), Qt::ISODate);
    // A value that is neither a date-time nor a date is returned unchanged.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : value;
}

} // namespace

bool WorkbookXlsx::open(Workbook &workbook, QString *error)
{
    Package zip(workbook.m_path);
    if (!zip.isOpen()) {
        *error = damagedText();
        return false;
    }
    // Maps each read result to open's error text; a missing optional part counts as success with
    // empty bytes.
    auto readPart = [&](const QString &name, QByteArray *out, bool required) {
        switch (zip.read(name, out)) {
        case Package::Result::Ok:
            return true;
        case Package::Result::Missing:
            if (!required)
                return true;
            *error = QStringLiteral("不是Excel工作簿：压缩包中没有工作簿内容。");
            return false;
        case Package::Result::TooLarge:
            *error = Workbook::tooLargeText();
            return false;
        case Package::Result::Failed:
            break;
        }
        *error = damagedText();
        return false;
    };

    // The package names its workbook part; files written by simple tools may leave the name out.
    QByteArray bytes;
    // The root relationships are optional, and an absent part just leaves rels empty.
    if (!readPart(QStringLiteral("_rels/.rels"), &bytes, false))
        return false;
    QHash<QString, Relationship> rels;
    if (!readRelationships(bytes, QString(), &rels)) {
        *error = damagedText();
        return false;
    }
    // The conventional location, replaced by the target of an officeDocument relationship when the
    // package names one.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &r : std::as_const(rels))
        if (r.type == QLatin1String("officeDocument"))
            workbookPart = r.target;

    if (!readPart(workbookPart, &bytes, true))
        return false;
    // Kept in workbook order, which becomes the sheet order the caller sees.
    QList<QPair<QString, QString>> sheets; // name, relationship id
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                // Both "1" and "true" switch on the 1904 date base that serial dates are converted
                // with.
                workbook.m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // The id is matched by local name in any namespace, so a prefix other than r
                // works; an unqualified id attribute is not taken.
                for (const QXmlStreamAttribute &attr : a)
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                        id = attr.value().toString();
                sheets << qMakePair(a.value(QLatin1String("name")).toString(), id);
            }
        }
        if (xml.hasError()) {
            *error = damagedText();
            return false;
        }
    }

    // The workbook's relationships are required: without them no sheet id can be turned into a
    // part name.
    if (!readPart(relsPartOf(workbookPart), &bytes, true))
        return false;
    rels.clear();
    // Targets resolve against the workbook's folder: "worksheets/sheet1.xml" from "xl" gives
    // "xl/worksheets/sheet1.xml".
    if (!readRelationships(bytes, folderOf(workbookPart), &rels)) {
        *error = damagedText();
        return false;
    }
    for (const Relationship &r : std::as_const(rels)) {
        if (r.type == QLatin1String("sharedStrings"))
            workbook.m_sharedStringsPart = r.target;
        else if (r.type == QLatin1String("styles"))
            workbook.m_stylesPart = r.target;
    }
    // Names and parts are appended together so that one index serves both lists in readSheet; an
    // id without a relationship yields an empty type and is skipped.
    for (const auto &[name, id] : sheets) {
        const Relationship r = rels.value(id);
        if (r.type != QLatin1String("worksheet"))
            continue; // chart sheets hold no cells
        workbook.m_sheetNames << name;
        workbook.m_sheetParts << r.target;
    }
    if (workbook.m_sheetNames.isEmpty()) {
        *error = QStringLiteral("Excel文件中没有工作表。");
        return false;
    }
    return true;
}

std::optional<Workbook::Sheet> WorkbookXlsx::readSheet(const Workbook &workbook, int index, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<Workbook::Sheet> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Package zip(workbook.m_path);
    if (!zip.isOpen())
        return fail(damagedText());
    // Returns the error text, or nothing on success; a missing optional part is not an error.
    auto readPart = [&](const QString &name, QByteArray *out, bool required) -> std::optional<QString> {
        switch (zip.read(name, out)) {
        case Package::Result::Ok:
            return std::nullopt;
        case Package::Result::Missing:
            return required ? std::optional<QString>(damagedText()) : std::nullopt;
        case Package::Result::TooLarge:
            return Workbook::tooLargeText();
        case Package::Result::Failed:
            break;
        }
        return damagedText();
    };

    QByteArray bytes;
    QStringList shared;
    if (auto why = readPart(workbook.m_sharedStringsPart, &bytes, false))
        return fail(*why);
    // Empty bytes mean an absent part, since read clears out on every result other than Ok, and
    // then no shared strings are parsed.
    if (!bytes.isEmpty() && !readSharedStrings(bytes, &shared))
        return fail(damagedText());
    QList<bool> dateStyles;
    if (auto why = readPart(workbook.m_stylesPart, &bytes, false))
        return fail(*why);
    if (!bytes.isEmpty() && !readDateStyles(bytes, &dateStyles))
        return fail(damagedText());
    // An index beyond the list gives an empty part name, which reads as Missing and, being
    // required, as damaged.
    if (auto why = readPart(workbook.m_sheetParts.value(index), &bytes, true))
        return fail(*why);
    // The list is kept for the whole sheet, so its spare capacity is released.
    shared.squeeze();

    Workbook::Sheet sheet;
    sheet.name = workbook.m_sheetNames.value(index);
    qint64 cells = 0;
    // Starting at −1 lets an unnumbered first row become row 0 and an unnumbered first cell column
    // 0.
    int row = -1;
    int column = -1;
    QXmlStreamReader xml(bytes);
    bytes.clear();
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Rows and cells may leave their numbers out: then they follow the previous one.
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            if (ok && (r < 1 || r > 1048576))
                return fail(damagedText());
            // Without r the row follows the previous one, e.g. after r="5" (row 4) an unnumbered
            // row becomes row 5.
            row = ok ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const auto name = xml.attributes().value(QLatin1String("r"));
        // A cell before any <row> falls into row 0, and without its own r a cell takes the next
        // column.
        int cellRow = qMax(row, 0);
        int cellColumn = column + 1;
        if (!name.isEmpty() && !parseCellName(name, &cellRow, &cellColumn))
            return fail(damagedText());
        // Also catches an unnumbered cell that runs past the last column.
        if (cellColumn > 16383)
            return fail(damagedText());
        // The cell's position becomes the base for the next unnumbered cell or row.
        row = cellRow;
        column = cellColumn;

        const CellXml c = readCell(xml);
        QString text;
        if (c.type == QLatin1String("s")) {
            bool ok = false;
            const int i = c.value.toInt(&ok);
            // A shared-string index outside the list is recorded as a damaged cell, and the cell
            // is still put with empty text.
            if (ok && i >= 0 && i < shared.size())
                text = shared.at(i);
            else
                sheet.damaged << Workbook::DamagedCell{row, column, QStringLiteral("单元格引用的文本不存在")};
        } else if (c.type == QLatin1String("inlineStr")) {
            // An inline string with no <is> text falls back to the <v> value.
            text = c.inlineText.isEmpty() ? c.value : c.inlineText;
        } else if (c.type == QLatin1String("str") || c.type == QLatin1String("e")) {
            text = c.value; // a formula's text, or an error shown as "#DIV/0!"
        } else if (c.type == QLatin1String("b")) {
            // Anything but "1", after trimming, shows as FALSE.
            text = c.value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (c.type == QLatin1String("d")) {
            text = isoDateText(c.value.trimmed());
        } else if (!c.value.isEmpty()) {
            bool ok = false;
            const double v = c.value.trimmed().toDouble(&ok);
            if (!ok) {
                text = c.value;
            } else {
                // A style index beyond the list reads as false; serialDateText may return empty
                // text, and then the number paths below apply.
                if (dateStyles.value(c.style))
                    text = Workbook::serialDateText(v, workbook.m_date1904);
                if (text.isEmpty() && c.formula) {
                    // A result the spreadsheet computed, not a number typed: shown with 15 digits.
                    text = Workbook::displayedNumberText(v);
                } else if (text.isEmpty()) {
                    bool damaged = false;
                    text = Workbook::numberText(v, &damaged);
                    if (damaged) {
                        sheet.damaged << Workbook::DamagedCell{row, column, Workbook::lostDigitsReason(text)};
                        text.clear();
                    }
                }
            }
        }
        // Each cell reaches put, blank text included, and put also enforces the cell limit across
        // the sheet.
        if (!Workbook::put(sheet, row, column, text, &cells))
            return fail(Workbook::tooLargeText());
    }
    // Checked after the loop, so malformed XML anywhere in the part fails the whole sheet.
    if (xml.hasError())
        return fail(damagedText());
    Workbook::finish(sheet);
    return sheet;
}
