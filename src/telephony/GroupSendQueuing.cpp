/*
 * Turns an owner's staged list into queued messages inside one transaction: blank rows are
 * removed, each row gets its text, the rows are enqueued, and then the work is committed.
 * Returning early on a cancel leaves the Transaction guard to undo every step, and the add flag is
 * raised only after the commit.
 */
#include "telephony/GroupSendQueuing.h"

#include "customers/RecipientStaging.h"
#include "data/Db.h"
#include "data/Transaction.h"
#include "telephony/Salutation.h"

namespace GroupSendQueuing {

Result run(const Request &request, const Progress &progress)
{
    Result r;
    // Normalised once, before any row gets it.
    const QString text = Salutation::normalise(request.text);
    {
        Transaction tx(Db::connection());
        r.blanks = RecipientStaging::removeBlankSms(request.owner);
        if (request.salutationType == Salutation::kNone) {
            const int n = RecipientStaging::setSmsText(request.owner, text);
            // Without a salutation the text is set in one step, so progress is told once as n of
            // n; a cancel still rolls back the whole run.
            if (progress && !progress(n, n)) {
                r.cancelled = true;
                // The blank rows' deletion is rolled back as well, so none are reported.
                r.blanks = 0;
                return r;
            }
        } else {
            const bool done = RecipientStaging::personaliseSms(
                request.owner,
                [&](const RecipientStaging::StagedSms &row) {
                    // Each row's salutation comes from its own name, position, sex and nickname.
                    return Salutation::apply(text, request.salutationType,
                                             {row.name, row.position, row.sex, row.nickname}, request.useNickname);
                },
                progress);
            if (!done) {
                r.cancelled = true;
                r.blanks = 0;
                return r; // the guard rolls everything back
            }
        }
        r.queue = SmsQueue::enqueueStaged(request.owner);
        tx.commit();
    }
    // enqueueStaged raised the flag inside this transaction; a sender that looked before the commit saw nothing.
    if (r.queue.queued > 0)
        SmsQueue::setAddFlag();
    return r;
}

QString blanksMessage(int blanks)
{
    return QStringLiteral("有%1条待发手机号码为空记录，已删除。").arg(blanks);
}

QString doneQuestion(int queued)
{
    return QStringLiteral("短信添加到待发送列表完成，共%1条记录。\r\n\r\n继续添加吗？").arg(queued);
}

} // namespace GroupSendQueuing
