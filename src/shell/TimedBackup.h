#pragma once

#include "app/BackupSchedule.h"
#include "shell/MailBackup.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QThread;
class TEmailTrd;

// The timed backup by e-mail (tmrAutoBackup). Every ten minutes the schedule of "Autoback.ini" is asked
// whether a backup is due; when it is, the backup is zipped on a worker thread, its mail queued and the mail
// queue started. LastTime is written only when the sender reports that very mail delivered; a mail that
// failed, or could not be made, leaves the schedule due, so the next tick tries again (a mail still waiting
// from an earlier try is sent again with a fresh zip rather than queued twice).
class TimedBackup : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 600000;

    explicit TimedBackup(QObject *parent = nullptr);
    ~TimedBackup() override;

    // The user whose name the zip carries; the session's user when not set.
    void setUserName(std::function<QString()> userName) { m_userName = std::move(userName); }
    // Reads "Autoback.ini": the timer runs while the timed backup is on.
    void reload();
    bool isRunning() const { return m_timer.isActive(); }
    bool busy() const { return m_busy; }
    // The mail of the current try, while it waits for the sender's word.
    qint64 pendingMail() const { return m_pending.waitId; }

public slots:
    // One tick of the timer.
    void tick();

signals:
    // The backup mail was delivered and LastTime written.
    void delivered();
    // This try ended without a delivered mail (why, when there is something to say); the timer runs again.
    void failed(const QString &why);

private:
    void zipAndSend(const QString &zip, bool queueMail, const QString &recipient);
    void startRun();
    void mailFinished(const QString &recipients, bool delivered);
    void runFinished();
    void finish(bool ok, const QString &why = QString());

    QTimer m_timer;
    std::function<QString()> m_userName;
    bool m_busy = false;
    bool m_restarted = false; // the queue was started again for a run that began before the mail was queued
    bool m_tried = false;     // the current run finished the mail one way or the other
    QPointer<TEmailTrd> m_run;
    quint64 m_runSerial = 0;
    QThread *m_worker = nullptr; // the zip being written
    MailBackup::Queued m_pending;
    QString m_pendingZip;
};
