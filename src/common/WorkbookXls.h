#pragma once

#include "common/Workbook.h"

// Excel 97-2003 (.xls) workbooks through FreeXL.
struct WorkbookXls {
    static bool open(Workbook &workbook, QString *error);
    static std::optional<Workbook::Sheet> readSheet(const Workbook &workbook, int index, QString *error);
};
