/*
 * Tests the main window's screen lock on a temporary home. User 张三 is logged in, 李四 has the L12
 * flag, and the idle time is a variable the test sets directly. When the lock engages it hides
 * every top-level window and the idle timer stops. While locked, hot keys and typed card numbers
 * open nothing. The log-in window returns until a correct password is given, and then the windows
 * reappear with their input intact. A different user's log-in closes what was open and applies
 * that user's rights. A manual lock restores the idle timer's state on unlock.
 */
#include "app/LockSettings.h"
#include "app/Session.h"
#include "app/ShellServices.h"
#include "app/Users.h"
#include "app/ui/TFLogin.h"
#include "app/ui/WindowRegistry.h"
#include "data/DataModule.h"
#include "shell/CoreModules.h"
#include "shell/IdleLock.h"
#include "shell/IdleSource.h"
#include "shell/ui/TFMainFrm.h"

#include "OnDialog.h"
#include "TestHome.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

namespace {
// An idle source that reports whatever the pointed-to counter holds. The counter must outlive the
// source.
struct FakeIdle : IdleSource {
    qint64 *seconds;
    explicit FakeIdle(qint64 *s)
        : seconds(s)
    {
    }
    qint64 idleSeconds() override { return *seconds; }
};

// Selects the user by its stored id, types the password and presses OK directly, as a user at the
// log-in window would.
void logIn(TFLogin &d, int userId, const QString &password)
{
    d.cbUser->setCurrentIndex(d.cbUser->findData(userId));
    d.Epass->setText(password);
    d.BB_okClick();
}
} // namespace

class tst_ScreenLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void idleLockHidesEverythingUntilALogIn();
    void anotherUserTakesOver();
    void settingsReloadTheIdleTimer();

private:
    // The main window with user 张三 logged in and an idle source the test sets.
    void start(TFMainFrm &w);
    std::unique_ptr<TestHome> m_home;
    QStringList m_opened;
    qint64 m_idle = 0;
    // Ids returned when the two users were saved, used to pick them in the log-in window.
    int m_zhang = -1, m_li = -1;
};

void tst_ScreenLock::init()
{
    m_home = std::make_unique<TestHome>();
    m_opened.clear();
    m_idle = 0;
    WindowRegistry::clear();
    WindowRegistry::setOpener([this](const QString &name, const QVariantMap &, QWidget *) {
        m_opened << name;
        return int(QDialog::Rejected);
    });
    // These names are registered with factories that build nothing, so any attempt to open them is
    // only recorded by the opener above.
    for (const char *name : {"TFEditPerson", "TFSearchPerson", "TFLockMain"})
        WindowRegistry::add(QLatin1String(name), [](QWidget *, const QVariantMap &) { return nullptr; });
    DataModule::instance().setRights({});
    registerCoreModules();
    Users::User zhang;
    zhang.name = QStringLiteral("张三");
    m_zhang = Users::save(zhang, Users::PasswordChange::Set, QStringLiteral("pw-z"));
    Users::User li;
    li.name = QStringLiteral("李四");
    // Only 李四 has the L12 flag, and anotherUserTakesOver shows his rights hide the backup command.
    li.flags.insert(QStringLiteral("L12"), true);
    m_li = Users::save(li, Users::PasswordChange::Set, QStringLiteral("pw-l"));
    Session::setUser(m_zhang, QStringLiteral("张三"));
}

void tst_ScreenLock::cleanup()
{
    WindowRegistry::clear();
    DataModule::instance().setRights({});
    Session::clear();
    m_home.reset();
}

void tst_ScreenLock::start(TFMainFrm &w)
{
    // Locking on with a limit of 1, which the idle lock reads as 60 seconds.
    LockSettings{true, 1}.write();
    // The fake source reads m_idle, so tests set idle time by assigning it.
    w.setIdleSource(std::make_unique<FakeIdle>(&m_idle));
    w.reloadLockSettings();
    w.setUserName(QStringLiteral("张三"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

void tst_ScreenLock::idleLockHidesEverythingUntilALogIn()
{
    TFMainFrm w;
    start(w);
    QVERIFY(w.idleLock()->isRunning());
    QCOMPARE(w.idleLock()->limitSeconds(), 60);

    // An editor with unsaved input, modal as the customer editor is.
    QDialog editor(&w);
    editor.setObjectName(QStringLiteral("TFEditPerson"));
    auto *typed = new QLineEdit(&editor);
    QWidget planner;
    planner.setObjectName(QStringLiteral("TFMySch"));
    planner.show();
    // Runs once the editor's modal loop below has started. The guard shows and accepts the editor
    // so exec returns even if a check here fails and returns early.
    QTimer::singleShot(0, &editor, [&] {
        auto done = qScopeGuard([&] {
            editor.show();
            editor.accept();
        });
        QTRY_VERIFY(editor.isVisible());
        typed->setText(QStringLiteral("未保存的地址"));
        // At exactly the limit nothing happens; one second more locks.
        m_idle = 60;
        w.idleLock()->check();
        QVERIFY(!w.locked());
        m_idle = 61;
        w.idleLock()->check();
        QVERIFY(w.locked());
        QVERIFY(!w.isVisible());
        QVERIFY(!editor.isVisible());
        // A separate top-level window is hidden too, not only the main window's children.
        QVERIFY(!planner.isVisible());
        QVERIFY(!w.idleLock()->isRunning());
        QVERIFY(ShellServices::instance().isLocked());
        for (const char *id : {"tray.lockNow", "tray.lockSetup"})
            QVERIFY(!w.findChild<QAction *>(QLatin1String(id))->isEnabled());
        // Hot keys and a card wedge reach nothing while locked.
        QTest::keyClick(typed, Qt::Key_F2);
        QTest::keyClick(&w, Qt::Key_F3);
        w.hotKeyF2();
        QTest::keyClicks(&w, QStringLiteral("88001234"));
        QTest::keyClick(&w, Qt::Key_Return);
        // The card number is handled through a queued call, so posted events are flushed before
        // checking that nothing opened.
        QCoreApplication::sendPostedEvents(); // the scan is completed through a queued call
        QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.join(',')));
        QVERIFY(m_home->prompt().boxes().isEmpty());

        // A wrong password and a cancel keep the lock; the log-in window comes back each time.
        int shown = 0;
        // Each handler deals with one log-in window. The next handler is armed before the current
        // window is rejected, so the window that comes back is also answered.
        std::function<void()> next;
        next = [&] {
            onDialog<TFLogin>([&](TFLogin &d) {
                ++shown;
                if (shown == 1) {
                    logIn(d, m_zhang, QStringLiteral("wrong"));
                    QVERIFY(d.isVisible());
                    next();
                    d.reject();
                } else if (shown == 2) {
                    next();
                    d.reject();
                } else {
                    logIn(d, m_zhang, QStringLiteral("pw-z"));
                }
            });
        };
        next();
        w.unlockScreen();
        QCOMPARE(shown, 3);
        QVERIFY(m_home->prompt().shown(QStringLiteral("密码错误！")));
        QVERIFY(!w.locked());
        QVERIFY(w.isVisible());
        QVERIFY(editor.isVisible());
        QVERIFY(planner.isVisible());
        // The text typed before the lock survives it.
        QCOMPARE(typed->text(), QStringLiteral("未保存的地址"));
        QVERIFY(w.idleLock()->isRunning());
        QVERIFY(w.findChild<QAction *>(QStringLiteral("tray.lockNow"))->isEnabled());
        // The checks passed, so the guard is dismissed and the editor is accepted here instead.
        done.dismiss();
        editor.accept();
    });
    // The editor's own loop went on through the lock: it ends only with its own OK.
    QCOMPARE(editor.exec(), int(QDialog::Accepted));
}

void tst_ScreenLock::anotherUserTakesOver()
{
    TFMainFrm w;
    start(w);
    w.setDataChanged(true);
    QDialog editor(&w);
    editor.setObjectName(QStringLiteral("TFEditPerson"));
    QTimer::singleShot(0, &editor, [&] {
        auto done = qScopeGuard([&] {
            editor.show();
            editor.reject();
        });
        QTRY_VERIFY(editor.isVisible());
        // Locks by hand from the tray, without waiting for idle time.
        w.findChild<QAction *>(QStringLiteral("tray.lockNow"))->trigger();
        QVERIFY(w.locked());
        onDialog<TFLogin>([&](TFLogin &d) { logIn(d, m_li, QStringLiteral("pw-l")); });
        // Opening from the tray shows the log-in window, where 李四 logs in instead of 张三.
        w.findChild<QAction *>(QStringLiteral("tray.open"))->trigger();
        QVERIFY(!w.locked());
        QCOMPARE(w.getUserName(), QStringLiteral("李四"));
        QCOMPARE(Session::userName(), QStringLiteral("李四"));
        // 李四 may not back up: his rights apply at once.
        QVERIFY(!w.findChild<QAction *>(QStringLiteral("file.backup"))->isVisible());
        done.dismiss();
    });
    // What 张三 had open is not handed to 李四.
    QCOMPARE(editor.exec(), int(QDialog::Rejected));
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    w.backupDatabase();
    // 李四's rights block the backup, so the backup target window is never asked for.
    QVERIFY(!m_opened.contains(QStringLiteral("TFSelectBack")));
}

void tst_ScreenLock::settingsReloadTheIdleTimer()
{
    TFMainFrm w;
    start(w);
    // Lock off with 5: the timer stops and even a huge idle time does not lock.
    LockSettings{false, 5}.write();
    w.reloadLockSettings();
    QVERIFY(!w.idleLock()->isRunning());
    m_idle = 100000;
    w.idleLock()->check(); // off: the limit is longer than any run
    QVERIFY(!w.locked());
    LockSettings{true, 5}.write();
    w.reloadLockSettings();
    QVERIFY(w.idleLock()->isRunning());
    // A limit of 5 gives 300 seconds.
    QCOMPARE(w.idleLock()->limitSeconds(), 300);
    // Locked at once by hand, the idle timer's state comes back with the log-in.
    w.lockScreen();
    QVERIFY(w.locked());
    onDialog<TFLogin>([&](TFLogin &d) { logIn(d, m_zhang, QStringLiteral("pw-z")); });
    w.unlockScreen();
    QVERIFY(!w.locked());
    // The manual lock stopped the timer, and logging in starts it again.
    QVERIFY(w.idleLock()->isRunning());
}

// Windows are shown, so a full application object is needed.
QTEST_MAIN(tst_ScreenLock)
#include "tst_ScreenLock.moc"
