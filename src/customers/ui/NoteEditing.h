#pragma once

#include "customers/FollowUps.h"

#include <QString>
#include <QVariantMap>

// What the special-notice and memo editors share: opening a row from the opener's arguments, the customer's
// name, and saving with the user told what went wrong.
namespace NoteEditing {

struct Opened {
    FollowUps::Note note; // the stored row, or a new one's customer
    bool existing = false;
};
// The row "historyId" names, or a new row for the customer "customId" names. A named row that is gone is said
// so and opens as a new row.
Opened open(const QVariantMap &args);

// The customer's name; empty (after saying why) when it cannot be read.
QString customerName(qint64 customId);

// Saves the row and returns its key; 0 after telling the user: a rule of the save in its own words, an engine
// error as failure + its message.
qint64 save(const FollowUps::Note &note, const QString &failure);

} // namespace NoteEditing
