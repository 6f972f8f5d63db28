#pragma once

#include <QDialog>

// The right checks every receivable window makes when it opens: without the right the window says why,
// leaves its controls disabled and closes as soon as it runs, so that no path around the menu opens it.
namespace SalesRights {
// True when the user may sell (L15); otherwise shows SaleBills::forbiddenText() and closes the dialog.
bool admit(QDialog *dialog);
// The fees right (L16 "禁止管理费用"), with the same behaviour.
bool admitFees(QDialog *dialog);
QString feesForbiddenText(); // "您没有管理费用的权限。"
} // namespace SalesRights
