/*
 * Helpers for the note editors. open turns the opener's argument map into a note to edit,
 * customerName looks up a display name, and save stores a note. Each one catches DbError and tells
 * the user instead of letting the error propagate.
 */
#include "NoteEditing.h"

#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "data/DbError.h"

namespace NoteEditing {

Opened open(const QVariantMap &args)
{
    Opened opened;
    if (!args.contains(QStringLiteral("historyId"))) {
        // A missing customId converts to 0.
        opened.note.customId = args.value(QStringLiteral("customId")).toLongLong();
        return opened;
    }
    try {
        opened.note = FollowUps::load(args.value(QStringLiteral("historyId")).toLongLong());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // Existence rests only on a nonzero id after the load, whether the read failed or the row is
    // gone.
    opened.existing = opened.note.id != 0;
    if (!opened.existing)
        Prompt::warning(QStringLiteral("该记录已被删除。"));
    return opened;
}

QString customerName(qint64 customId)
{
    // Keys of 0 or less return empty without a query.
    if (customId <= 0)
        return {};
    try {
        return CustomerRepository::load(customId).value(QStringLiteral("CustomName")).toString();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    return {};
}

qint64 save(const FollowUps::Note &note, const QString &failure)
{
    try {
        return FollowUps::save(note);
    } catch (const DbError &e) {
        // A rule of the save (no date, no type, customer gone) says what to do; an engine error only that it failed.
        if (e.statement().isEmpty())
            Prompt::warning(e.message());
        else
            Prompt::error(failure + QStringLiteral("\n\r") + e.message());
    }
    // Reached only after one of the two messages has been shown.
    return 0;
}

} // namespace NoteEditing
