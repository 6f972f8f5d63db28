#include "SalesRights.h"

#include "common/Prompt.h"
#include "data/DataModule.h"
#include "sales/SaleBills.h"

#include <QMetaObject>

namespace {
void refuse(QDialog *dialog, const QString &text)
{
    Prompt::warning(text);
    // Queued: the refusal takes effect once the caller runs the dialog, whoever opened it.
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}
} // namespace

namespace SalesRights {

bool admit(QDialog *dialog)
{
    if (SaleBills::maySell())
        return true;
    refuse(dialog, SaleBills::forbiddenText());
    return false;
}

QString feesForbiddenText()
{
    return QStringLiteral("您没有管理费用的权限。");
}

bool admitFees(QDialog *dialog)
{
    if (!DataModule::instance().isForbidden(QStringLiteral("L16")))
        return true;
    refuse(dialog, feesForbiddenText());
    return false;
}

} // namespace SalesRights
