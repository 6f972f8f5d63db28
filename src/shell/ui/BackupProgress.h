#pragma once

#include "app/BackupArchive.h"

#include <QString>
#include <functional>

class QWidget;

// Runs a blocking backup or restore on a worker thread behind a modal progress window with a cancel button;
// returns when the work has ended. The job reports through the progress it is handed, which says false once
// the user cancelled.
namespace BackupProgress {

void run(QWidget *parent, const QString &label, const std::function<void(const BackupArchive::Progress &)> &job);

} // namespace BackupProgress
