/*
 * Runs the job on a worker thread behind a modal progress dialog and spins a local event loop
 * until the thread finishes, so the dialog keeps handling events and run returns only after the
 * job.
 */
#include "shell/ui/BackupProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <memory>

namespace BackupProgress {

void run(QWidget *parent, const QString &label, const std::function<void(const BackupArchive::Progress &)> &job)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("BackupProgress"));
    dialog.setWindowTitle(QStringLiteral("提示"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setValue(0);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Cancel only raises a flag; the job learns of it as a false return from its next progress
    // call.
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, cancelled] {
        *cancelled = true;
        dialog.setLabelText(QStringLiteral("正在取消..."));
    });
    QProgressDialog *target = &dialog; // outlives the worker: the loop below waits for it
    QThread *worker = QThread::create([&job, cancelled, target] {
        job([cancelled, target](qint64 done, qint64 total) {
            // Scaled to 0..1000: done 3 of total 8 gives 375, overshoot clamps to 1000 and a zero
            // total gives 0.
            const int value = total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 0;
            // Posted to the GUI thread, since the worker must not touch the widget.
            QMetaObject::invokeMethod(
                target, [target, value] { target->setValue(value); }, Qt::QueuedConnection);
            return !cancelled->load();
        });
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    dialog.show();
    loop.exec();
    worker->wait();
    delete worker;
    dialog.hide();
}

} // namespace BackupProgress
