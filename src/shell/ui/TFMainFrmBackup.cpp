// The main window's backup, restore and screen lock.
#include "shell/ui/TFMainFrm.h"

#include "app/BackgroundJobs.h"
#include "app/BackupArchive.h"
#include "app/BackupRestore.h"
#include "app/Session.h"
#include "app/ShellServices.h"
#include "app/ui/IconPainter.h"
#include "app/ui/TFLogin.h"
#include "app/ui/TFSelectBack.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "shell/IdleLock.h"
#include "shell/IdleSource.h"
#include "shell/MailBackup.h"
#include "shell/TimedBackup.h"
#include "shell/ui/BackupProgress.h"
#include "shell/ui/ShellHotKeys.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSystemTrayIcon>

namespace {
// Question asked before mailing a backup to the sender's own address. Answering no ends
// backupToMail before any archive is made.
const QString kSameAddress = QStringLiteral("发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？");

// Builds the warning text for a failed archive. It uses the result's own error, or a generic text
// when that is empty, and adds the detail on a new line when there is one. For example, an empty
// error with detail "disk full" gives the generic text, a CRLF, then "disk full".
QString zipFailed(const BackupArchive::Result &r)
{
    const QString text = r.error.isEmpty() ? QStringLiteral("压缩失败！") : r.error;
    return r.detail.isEmpty() ? text : text + QStringLiteral("\r\n") + r.detail;
}

// What the lock hides: the program's own windows, not its menus and tips.
bool hiddenByLock(const QWidget *w)
{
    // Only visible windows are taken. Popups, tooltips, the desktop widget and splash screens are
    // skipped, so a menu that is open at lock time is never recorded and never shown again at
    // unlock.
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop &&
           type != Qt::SplashScreen;
}
} // namespace

// The unique_ptr is moved, so the idle lock takes the source over and the window keeps no handle
// to it.
void TFMainFrm::setIdleSource(std::unique_ptr<IdleSource> source)
{
    m_idleLock->setSource(std::move(source));
}

// Backup returns at once when the L12 right is forbidden. The choice window's result then decides
// between disk, mail, or nothing.
void TFMainFrm::backupDatabase()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L12")))
        return;
    const int choice = openWindow(QStringLiteral("TFSelectBack"));
    // Reloaded whatever the choice, cancel included, because the schedule can change in the window
    // even when no backup follows.
    m_timedBackup->reload(); // its "高级..." may have changed the schedule
    if (choice == TFSelectBack::ToDisk)
        backupToDisk();
    else if (choice == TFSelectBack::ToMail)
        backupToMail();
}

// Returns true only after the archive was written and reported. Every other path returns false:
// folder not creatable, file dialog cancelled, progress cancelled, or archive failed. Only success
// clears m_dataChanged.
bool TFMainFrm::backupToDisk()
{
    const QString folder = BackupArchive::defaultFolder();
    if (!QDir().mkpath(folder)) {
        Prompt::warning(QStringLiteral("Cannot create ") + folder);
        return false;
    }
    // The proposed name comes from the user name and the injected clock's date.
    // DontConfirmOverwrite means choosing an existing file asks nothing.
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("备份数据库"), QDir(folder).filePath(BackupArchive::defaultFileName(m_userName, today())),
        QStringLiteral("压缩文件 (*.zip)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return false;
    BackupArchive::Result r;
    // r is captured by reference and read right after run returns, so the job's outcome must be in
    // it by then. file is captured by value.
    BackupProgress::run(this, QStringLiteral("正在备份数据库..."), [&r, file](const BackupArchive::Progress &progress) {
        BackupArchive::Options options;
        options.target = file;
        r = BackupArchive::create(options, progress);
    });
    // A cancel ends quietly, with no warning, and m_dataChanged stays as it was.
    if (r.cancelled)
        return false;
    if (!r.ok) {
        Prompt::warning(zipFailed(r));
        return false;
    }
    Prompt::info(QStringLiteral("备份数据库完成。\r\n\r\n建议定期刻录成光盘、保存到邮箱等。"));
    setDataChanged(false);
    return true;
}

// The account is read once. When there is none, the account window is opened and the account read
// again; a second miss returns false without another message. A DbError from either read ends with
// an error prompt.
bool TFMainFrm::backupToMail()
{
    MailBackup::Addresses a;
    try {
        a = MailBackup::addresses();
        if (!a.hasAccount) {
            Prompt::warning(QStringLiteral("请先进行邮件设置！"));
            openWindow(QStringLiteral("TFManEmailAcount"));
            a = MailBackup::addresses();
            if (!a.hasAccount)
                return false;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取邮件设置。\r\n") + e.message());
        return false;
    }
    // Without the composer there is nowhere else to give the recipient.
    if (a.recipient.isEmpty()) {
        Prompt::warning(QStringLiteral("您没有填写备份邮箱！"));
        return false;
    }
    // When sender and recipient are the same, the user must confirm before anything is compressed.
    if (a.same() && !Prompt::ask(kSameAddress))
        return false;
    const QString zip = MailBackup::archivePath(m_userName, today());
    BackupArchive::Result r;
    BackupProgress::run(this, QStringLiteral("正在压缩数据库..."), [&r, zip](const BackupArchive::Progress &progress) {
        r = MailBackup::makeArchive(zip, progress);
    });
    if (r.cancelled)
        return false;
    if (!r.ok) {
        Prompt::warning(zipFailed(r));
        return false;
    }
    // Thrown or returned, a failed enqueue ends with serialNo 0. The caught message goes into
    // q.error, so one check covers both.
    MailBackup::Queued q;
    try {
        q = MailBackup::enqueue(zip, a.recipient, today());
    } catch (const DbError &e) {
        q.error = e.message();
    }
    if (q.serialNo == 0) {
        Prompt::warning(QStringLiteral("无法加入待发邮件。\r\n") + q.error);
        return false;
    }
    // The waiting-mail counter is updated first so the new entry shows. The mail run starts only
    // when that service is set.
    statEmail();
    if (ShellServices::instance().startMailRun)
        ShellServices::instance().startMailRun();
    return true;
}

// Order: right check, overwrite question, file choice, running-senders check. Only then is the
// connection closed, so backing out at any earlier step leaves the database open.
void TFMainFrm::restoreDatabase()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L12")))
        return;
    if (!Prompt::ask(QStringLiteral("恢复数据操作将覆盖目前的数据库，确定吗？"), QStringLiteral("警告")))
        return;
    const QString folder = BackupArchive::defaultFolder();
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("请选择文件"), QFileInfo(folder).isDir() ? folder : QString(),
                                     QStringLiteral("备份文件 (*.zip);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    // A sender writes its results as it goes: the database is not swapped under it.
    if (BackgroundJobs::anyRunning()) {
        Prompt::warning(QStringLiteral("正在发送短信或邮件，请先停止发送，再恢复数据库。"));
        return;
    }
    Db::closeConnection();
    BackupRestore::Result r;
    BackupProgress::run(this, QStringLiteral("正在恢复数据库..."), [&r, file](const BackupArchive::Progress &progress) {
        r = BackupRestore::restore(file, progress);
    });
    // Failure and cancel both keep the program running. The warning is shown only when not
    // cancelled, and refreshAll reloads the counters after the connection was closed.
    if (!r.ok) {
        if (!r.cancelled)
            Prompt::warning(r.message.isEmpty() ? QStringLiteral("恢复数据库出错！") : r.message);
        refreshAll();
        return;
    }
    Prompt::info(r.message.isEmpty() ? QStringLiteral("恢复数据库完成。请重新运行软件。") : r.message);
    // The program ends on the restored files: no question, the senders stopped, the connections closed.
    endSession();
}

// Skipped while locked; unlocked() reloads the settings itself before restarting the idle timer.
void TFMainFrm::reloadLockSettings()
{
    if (m_locked)
        return; // applied when the screen is unlocked
    m_idleLock->reload();
}

// Does nothing when already locked or when no user name is set. It records whether the idle timer
// was running so unlock can restore that state. Notice windows are closed, not hidden, so they are
// never brought back.
void TFMainFrm::lockScreen()
{
    if (m_locked || m_userName.isEmpty())
        return;
    m_idleWasOn = m_idleLock->isRunning();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TFNoticeWin") && w->isVisible())
            w->close();
    m_locked = true;
    m_hotKeys->trayIcon()->setIcon(IconPainter::tileIcon(QStringLiteral("锁"), QColor(0x757575)));
    m_idleLock->setRunning(false);
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        m_hotKeys->trayIcon()->showMessage(QStringLiteral("提示"), QStringLiteral("界面已锁定"),
                                           QSystemTrayIcon::Information, 10000);
    // The list is rebuilt on each lock. QPointer turns windows destroyed while locked into null,
    // and unlocked() skips those.
    m_hiddenByLock.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (hiddenByLock(w))
            m_hiddenByLock << w;
    for (const QPointer<QWidget> &w : std::as_const(m_hiddenByLock))
        // QWidget's own hide: QDialog's would end a modal dialog's exec() and lose what is typed in it.
        w->QWidget::setVisible(false);
    for (const char *id : {"tray.lockSetup", "tray.lockNow"})
        m_actions.value(QLatin1String(id))->setEnabled(false);
}

// m_unlocking stops a second call while the log-in window runs its own event loop in exec(). The
// loop repeats until unlocked() clears m_locked or an exit is confirmed. userBefore lets
// unlocked() tell whether the same user came back.
void TFMainFrm::unlockScreen()
{
    if (!m_locked || m_unlocking)
        return;
    m_unlocking = true;
    const int userBefore = Session::userId();
    while (m_locked && !m_exitConfirmed) {
        TFLogin login;
        bool ok = false;
        // A new dialog and connection on each pass; ok turns true only when loggedIn fires, and
        // the name is taken before the same-user check.
        connect(&login, &TFLogin::loggedIn, this, [this, &ok](int, const QString &name) {
            ok = true;
            setUserName(name);
        });
        login.exec();
        if (ok)
            unlocked(Session::userId() == userBefore);
    }
    m_unlocking = false;
}

// m_locked is cleared before updateAvailability so commands are judged as unlocked. The hidden
// list is copied and cleared before showFromTray, so a new lock during the loop starts from an
// empty list.
void TFMainFrm::unlocked(bool sameUser)
{
    m_hotKeys->trayIcon()->setIcon(IconPainter::appIcon());
    m_idleLock->reload();
    m_idleLock->setRunning(m_idleWasOn);
    m_locked = false;
    updateAvailability();
    const QList<QPointer<QWidget>> windows = m_hiddenByLock;
    m_hiddenByLock.clear();
    showFromTray();
    for (const QPointer<QWidget> &w : windows) {
        // Null entries were destroyed while locked. The main window is skipped because
        // showFromTray already brought it back.
        if (!w || w == this)
            continue;
        if (sameUser) {
            w->show();
        } else if (auto *dialog = qobject_cast<QDialog *>(w.data())) {
            // Another user's rights apply: what the previous user had open is not handed over. A dialog hidden
            // behind QDialog's back must be visible for reject() to end its exec(); it never reaches the screen.
            dialog->setAttribute(Qt::WA_DontShowOnScreen, true);
            dialog->show();
            dialog->reject();
            // Cleared after the reject so the same dialog can appear normally if it is shown
            // again.
            dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
        } else {
            w->close();
        }
    }
}
