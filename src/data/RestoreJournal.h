#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The swap at the end of a restore, written so that a process killed at any point leaves the home either as it
// was or as restored. The restore prepares everything in a staging folder of the home (the checked database,
// the new Data and Record folders), records that folder in a journal file, then moves the database in with one
// rename and the folders after it. The data module's open runs recover() before it touches the database: a
// swap whose database is in place is finished, one whose database is not is forgotten.
namespace RestoreJournal {

QString fileName(); // "restore.journal" in the home
// The prefix of staging folders in the home; anything else is never removed by recover().
QString stagingPrefix(); // "tempUnzip-"

// Called between the steps of finish() ("swapped", "Data:aside", "Data:in", ..., "cleaned", "done"); tests stop
// or kill the process there.
using Stage = std::function<void(const QString &stage)>;

struct Plan {
    QString staging;     // the staging folder's name inside the home
    QStringList folders; // of "Data" and "Record": the home folders the staging folder replaces
};

// Writes the journal durably (beside, synced, renamed). From then on the swap is finished, at the latest at the
// next start. Returns an empty string or why it could not.
QString begin(const QString &home, const Plan &plan);
// Carries out or completes the swap the journal describes: database, then each folder, then cleanup. Every step
// may be repeated after a kill. Returns an empty string or why it stopped (the journal stays for the next start).
QString finish(const QString &home, const Stage &stage = {});
// At start-up: finishes a swap whose database was moved in, rolls back one whose database was not, and removes
// staging folders no journal names. Returns an empty string or what could not be done.
QString recover(const QString &home);

} // namespace RestoreJournal
