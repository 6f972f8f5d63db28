#pragma once

#include "app/BackupArchive.h"
#include "data/RestoreJournal.h"

#include <QString>

// Restoring a backup into the program home without ever losing what is there: a safety copy of the current
// database into BackLast first (no copy, no restore), the archive checked and unpacked into a fresh temporary
// folder (entries with "..", absolute paths or links refused), the candidate database opened and checked
// (integrity, schema not newer than ours, then upgraded), and only then swapped in atomically, Data and
// Record replaced after the database swap succeeded. A restore that stops at any step leaves the home as it
// was. The caller closes its database connections first and ends the program after a success.
namespace BackupRestore {

struct Result {
    bool ok = false;
    bool cancelled = false;
    QString message; // the Chinese text to show: "恢复数据库完成。请重新运行软件。" or why it stopped
    QString safetyCopy; // the BackLast file made before anything changed
    bool dataRestored = false;
};

// Whether the file starts like an archive: the zip signature "PK" or the RAR signature "Rar!".
bool looksLikeArchive(const QString &file);

// Restores `file` (a backup zip, or a plain database file, which leaves Data and Record untouched) into the
// home. Blocking: run it on a worker thread.
Result restore(const QString &file, const BackupArchive::Progress &progress = {});

// Called after each step ("safety-copy", "unpacked", "checked", "released", "journal", then the swap's own
// steps); tests stop or kill the process there. Empty by default.
void setStageHook(RestoreJournal::Stage hook);

} // namespace BackupRestore
