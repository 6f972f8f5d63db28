/*
 * Reads a legacy .xls workbook through FreeXL. open lists the sheet names into the Workbook and
 * readSheet fills one sheet, each with its own XlsHandle, so the file is opened again for every
 * sheet read. readSheet selects the sheet by index, turns every cell of its dimension rectangle
 * into text, hands each to Workbook::put and ends with Workbook::finish. Any FreeXL failure
 * becomes the one damaged-file message, and a password is reported with its own message.
 */
#include "WorkbookXls.h"

#include <QFile>
#include <freexl.h>

namespace {

// Closes the handle whatever happens (FreeXL wants a close even after a failed open).
class XlsHandle
{
public:
    // The status is kept even when the open fails, because FreeXL may still hand back a handle
    // that the destructor must close.
    explicit XlsHandle(const QString &path) { m_status = freexl_open(QFile::encodeName(path).constData(), &m_handle); }
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle &) = delete;
    XlsHandle &operator=(const XlsHandle &) = delete;

    // Both conditions are needed: a FREEXL_OK status with a null handle still counts as failed.
    bool ok() const { return m_status == FREEXL_OK && m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
    int m_status = FREEXL_OK;
};

// A password-protected .xlsx is a compound file too, and FreeXL cannot open it either.
QString damagedText()
{
    return QStringLiteral("Excel文件已损坏、不完整或有密码保护，请在Excel中打开（去掉密码）后重新保存。");
}

bool isProtected(const void *handle)
{
    unsigned int info = 0;
    return freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED;
}

} // namespace

bool WorkbookXls::open(Workbook &workbook, QString *error)
{
    // Only the sheet names are read here; the handle closes on return, so readSheet relies on
    // m_path alone and reopens the file.
    XlsHandle xls(workbook.m_path);
    if (!xls.ok()) {
        *error = damagedText();
        return false;
    }
    if (isProtected(xls.get())) {
        *error = QStringLiteral("Excel文件有密码保护，请在Excel中去掉密码后重新保存。");
        return false;
    }
    unsigned int count = 0;
    // A workbook reporting zero sheets is rejected as damaged rather than opened empty.
    if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        *error = damagedText();
        return false;
    }
    // The 0xffff bound keeps i within the unsigned short that FreeXL takes, so a count of 70000
    // lists only the first 65535 names.
    for (unsigned int i = 0; i < count && i < 0xffff; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            *error = damagedText();
            return false;
        }
        // A null name becomes an empty string, so the list position still equals the FreeXL sheet
        // index that readSheet passes back.
        workbook.m_sheetNames << QString::fromUtf8(name ? name : "");
    }
    return true;
}

std::optional<Workbook::Sheet> WorkbookXls::readSheet(const Workbook &workbook, int index, QString *error)
{
    // Unlike open, readSheet accepts a null error pointer; fail writes the message only when one
    // is given.
    auto fail = [error](const QString &why) -> std::optional<Workbook::Sheet> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    XlsHandle xls(workbook.m_path);
    if (!xls.ok())
        return fail(damagedText());
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.get(), static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.get(), &rows, &columns) != FREEXL_OK)
        return fail(damagedText());
    // The product is taken in qint64 so that it cannot wrap, e.g. 65536 rows × 256 columns =
    // 16,777,216, and it is checked before any cell is read.
    if (qint64(rows) * columns > Workbook::maxCells)
        return fail(Workbook::tooLargeText());

    Workbook::Sheet sheet;
    sheet.name = workbook.m_sheetNames.value(index);
    qint64 cells = 0;
    // Every cell of the rectangle is visited, blank ones included, which then reach put with empty
    // text.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.get(), r, c, &v) != FREEXL_OK)
                return fail(damagedText());
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE: {
                bool damaged = false;
                // A double that numberText flags is recorded in sheet.damaged with a reason built
                // from its text, and the cell itself is left empty.
                text = Workbook::numberText(v.value.double_value, &damaged);
                if (damaged) {
                    sheet.damaged << Workbook::DamagedCell{int(r), int(c), Workbook::lostDigitsReason(text)};
                    text.clear();
                }
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:     // FreeXL gives "yyyy-mm-dd"
            case FREEXL_CELL_DATETIME: // "yyyy-mm-dd hh:mm:ss"
            case FREEXL_CELL_TIME:     // "hh:mm:ss"
                text = QString::fromUtf8(v.value.text_value);
                break;
            // Blank and any other cell types give empty text.
            default:
                break;
            }
            if (!Workbook::put(sheet, int(r), int(c), text, &cells))
                return fail(Workbook::tooLargeText());
        }
    }
    Workbook::finish(sheet);
    return sheet;
}
