#pragma once

#include "common/Workbook.h"

// Excel 2007 and later (.xlsx) workbooks: the zip parts are read into memory with libzip, with a size
// limit, and parsed with QXmlStreamReader.
struct WorkbookXlsx {
    static bool open(Workbook &workbook, QString *error);
    static std::optional<Workbook::Sheet> readSheet(const Workbook &workbook, int index, QString *error);
};
