/*
 * Stages the customers through RecipientStaging, tells the user about any that were skipped, then
 * opens TFGroupSend with fromSearch set. A staging error shows its message and returns false
 * before the window opens.
 */
#include "GroupSmsStaging.h"

#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/RecipientStaging.h"
#include "data/DbError.h"

bool stageSmsAndOpenGroupSend(const QList<qint64> &customIds, QWidget *parent)
{
    try {
        const auto r = RecipientStaging::stageSms(customIds);
        if (r.skipped > 0)
            Prompt::info(RecipientStaging::smsSkippedMessage(r));
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    WindowRegistry::open(QStringLiteral("TFGroupSend"), {{QStringLiteral("fromSearch"), true}}, parent);
    return true;
}
