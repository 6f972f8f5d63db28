/*
 * Runs one backup try at a time: tick checks the schedule, the addresses and any earlier mail
 * still queued; zipAndSend writes the zip on a worker thread and queues its mail; startRun starts
 * the mail queue and listens to that run; mailFinished or runFinished end the try through finish.
 * m_busy marks a try and keeps the timer stopped until finish, which calls reload. m_runSerial
 * rises with each run and at finish, so signals of an older run are dropped.
 */
#include "shell/TimedBackup.h"

#include "app/CounterRefresh.h"
#include "app/Session.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "mail/MailQueue.h"
#include "mail/StartMailRun.h"
#include "mail/TEmailTrd.h"

#include <QThread>
#include <memory>

TimedBackup::TimedBackup(QObject *parent)
    : QObject(parent)
    , m_userName([] { return Session::userName(); })
{
    m_timer.setObjectName(QStringLiteral("tmrAutoBackup"));
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TimedBackup::tick);
}

TimedBackup::~TimedBackup()
{
    // The zip is finished rather than left half-written in TEMP.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void TimedBackup::reload()
{
    const bool on =
        BackupSchedule::evaluate(BackupSchedule::read(), Clock::current().now()) != BackupSchedule::Verdict::Off;
    // While busy the timer is left stopped; finish clears m_busy before calling reload, so it
    // starts again.
    if (on && !m_busy)
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

void TimedBackup::tick()
{
    if (m_busy)
        return;
    const BackupSchedule::Verdict verdict = BackupSchedule::evaluate(BackupSchedule::read(), Clock::current().now());
    if (verdict == BackupSchedule::Verdict::Off) {
        m_timer.stop();
        return;
    }
    if (verdict != BackupSchedule::Verdict::Due)
        return; // another day, a later hour or done today: asked again at the next tick
    m_busy = true;
    m_timer.stop();

    MailBackup::Addresses a;
    bool stillWaiting = false;
    try {
        a = MailBackup::addresses();
        // Either read may throw DbError, which ends the try with its message.
        stillWaiting = m_pending.waitId != 0 && MailQueue::isSendable(m_pending.waitId);
    } catch (const DbError &e) {
        finish(false, e.message());
        return;
    }
    if (!a.hasAccount) {
        Prompt::warning(QStringLiteral("定时备份需要先进行邮件设置！"));
        finish(false);
        return;
    }
    if (a.recipient.isEmpty()) {
        Prompt::warning(QStringLiteral("您没有填写备份邮箱！"));
        finish(false);
        return;
    }
    if (a.same() && !Prompt::ask(QStringLiteral("发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？"))) {
        finish(false);
        return;
    }
    // A mail of an earlier try still queued to this recipient keeps its queue entry: its zip is
    // rewritten at the old path and no second mail is queued.
    if (stillWaiting && m_pending.recipients == a.recipient)
        zipAndSend(m_pendingZip, false, a.recipient);
    else
        zipAndSend(MailBackup::archivePath(m_userName(), Clock::current().today()), true, a.recipient);
}

void TimedBackup::zipAndSend(const QString &zip, bool queueMail, const QString &recipient)
{
    // Shared so that the worker writes it and the finished handler, on this object's thread, reads
    // it after the thread ends.
    auto result = std::make_shared<BackupArchive::Result>();
    QThread *worker = QThread::create([zip, result] { *result = MailBackup::makeArchive(zip); });
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, result, zip, queueMail, recipient] {
        // finished arrives while the thread is still winding down; wait lets it end before delete.
        worker->wait();
        delete worker;
        m_worker = nullptr;
        if (!result->ok) {
            const QString text = result->error.isEmpty() ? QStringLiteral("压缩失败！") : result->error;
            Prompt::warning(result->detail.isEmpty() ? text : text + QStringLiteral("\r\n") + result->detail);
            finish(false, result->error);
            return;
        }
        if (queueMail) {
            MailBackup::Queued q;
            try {
                q = MailBackup::enqueue(zip, recipient, Clock::current().today());
            } catch (const DbError &e) {
                q.error = e.message();
            }
            // A DbError becomes q.error, so both failures share one warning and one finish.
            if (q.serialNo == 0) {
                Prompt::warning(q.error);
                finish(false, q.error);
                return;
            }
            // Kept past this try: a later tick can resend the same mail while it is still queued.
            m_pending = q;
            m_pendingZip = zip;
            CounterRefresh::request(CounterRefresh::WaitingMail);
        }
        m_restarted = false;
        startRun();
    });
    worker->start();
}

void TimedBackup::startRun()
{
    m_tried = false;
    StartMailRun(); // shows the status window; only notes "正在发送！" when a run is already on
    TEmailTrd *run = CurrentMailRun();
    m_run = run;
    // No run object means the queue did not start; the try ends at once.
    if (!run) {
        finish(false, QStringLiteral("邮件队列未能开始发送。"));
        return;
    }
    // A run's last words may arrive after this try has moved on (they are queued): only the current run counts.
    const quint64 serial = ++m_runSerial;
    connect(run, &TEmailTrd::mailFinished, this,
            [this, serial](int, const QString &recipients, bool ok, const QString &) {
                if (serial == m_runSerial)
                    mailFinished(recipients, ok);
            });
    connect(run, &TEmailTrd::runFinished, this, [this, serial] {
        if (serial == m_runSerial)
            runFinished();
    });
}

void TimedBackup::mailFinished(const QString &recipients, bool delivered)
{
    // Mails to other recipients, and reports with no try or no known queue id, are ignored.
    if (!m_busy || m_pending.waitId == 0 || recipients.trimmed() != m_pending.recipients)
        return;
    bool gone = false;
    try {
        gone = !MailQueue::load(m_pending.waitId).has_value();
    } catch (const DbError &) {
        return; // decided when the run ends
    }
    // Another mail to the same address may finish first: only ours leaves the queue when delivered.
    if (delivered && gone) {
        // A failed write is only logged; the try still ends as delivered.
        if (!BackupSchedule::writeLastTime(Clock::current().now()))
            qWarning("Autoback.ini could not be written");
        m_pending = {};
        m_pendingZip.clear();
        finish(true);
        return;
    }
    // A failed delivery with our mail still queued marks the run as tried, which keeps runFinished
    // from restarting it.
    if (!delivered && !gone)
        m_tried = true;
}

void TimedBackup::runFinished()
{
    if (!m_busy)
        return;
    bool waiting = false;
    try {
        // A DbError counts as not waiting, so the try ends as failed.
        waiting = m_pending.waitId != 0 && MailQueue::isSendable(m_pending.waitId);
    } catch (const DbError &) {
    }
    // A run that was on before the mail was queued did not list it: one more run takes it.
    if (waiting && !m_tried && !m_restarted) {
        // At most one restart per queued send: m_restarted is cleared only after a zip has been
        // written.
        m_restarted = true;
        if (m_run)
            m_run->wait(10000); // it has said its last word; its thread is ending
        startRun();
        return;
    }
    finish(false, QStringLiteral("备份邮件未能发出。"));
}

void TimedBackup::finish(bool ok, const QString &why)
{
    m_busy = false;
    ++m_runSerial;
    reload();
    if (ok)
        emit delivered();
    else
        emit failed(why);
}
