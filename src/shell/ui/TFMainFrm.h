#pragma once

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DashboardPanel;
class IdleLock;
class IdleSource;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QToolButton;
class ShellHotKeys;
class TimedBackup;

// The main window: six navigation lists behind picture buttons, the dashboard of counters, menus, the
// tray icon and the F2/F3/F6 keys. Every command is a row of one table (id, caption, glyph, window or
// handler); every other window is opened through WindowRegistry by class name, and an item whose window
// is not there yet is shown disabled ("尚未开放"). Widgets keep their design names as object names.
class TFMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    // What a customer search may ask for when it closes (its dialog result).
    enum SearchResult { SearchPrintCover = 100, SearchGroupEmail = 101 };

    explicit TFMainFrm(QWidget *parent = nullptr);
    ~TFMainFrm() override;

    void setUserName(const QString &name);
    QString getUserName() const { return m_userName; }
    QString getApplicationPath() const;
    void setDataChanged(bool changed) { m_dataChanged = changed; }
    bool dataChanged() const { return m_dataChanged; }
    void setLocked(bool locked) { m_locked = locked; }
    bool locked() const { return m_locked; }
    // The screen lock: its idle timer and where the idle time comes from (tests put in their own).
    IdleLock *idleLock() const { return m_idleLock; }
    void setIdleSource(std::unique_ptr<IdleSource> source);
    TimedBackup *timedBackup() const { return m_timedBackup; }
    void setSharedMarker(const QString &marker);
    bool exitConfirmed() const { return m_exitConfirmed; }

    // Clocks (tests inject them): the wall clock for counters and the greeting, a steady one for keys.
    void setClock(std::function<QDateTime()> now);
    void setKeyClock(std::function<qint64()> msecs);

    // Builds (hidden) one of the windows that live for the whole run: TFSendState, TFMySch, TFSmsState.
    QWidget *createPersistent(const QString &name);
    // A long-lived window that reports the port or queue state (signal mainStatusChanged(QString)).
    void followStatus(QWidget *w);

    // The category for new customers from "nodeid.ini".
    bool readDefaultNode(int *nodeId, QString *nodeName);

    // Sizes the window for the screen's available area, frame included: maximised when 1280x800 and
    // its frame do not fit.
    void placeOnScreen(const QRect &available);

public slots:
    void refreshAll();
    void refreshGroups(int groups); // CounterRefresh::Groups, from any thread through a queued call
    void statEmail();               // the waiting-mail counter
    void showListView(int kind);    // 1 customers ... 6 payouts
    int NowPrintCover();
    void nowGroupEmail();
    void openByCardNo(const QString &cardNo);
    // The member-card dialog hands its number over through here before it closes with OK.
    void setHandedCardNo(const QString &cardNo) { m_handedCardNo = cardNo; }
    void checkVersion();
    void exitSystem();
    void endSession(); // the desktop session ends: close without questions
    void showFromTray();
    void hotKeyF2();
    void hotKeyF3();
    void hotKeyF6();
    // "备份数据库(&B)": the choice window, then to disk or by e-mail. Also offered at exit.
    void backupDatabase();
    // "恢复数据库(&R)"; the program ends after a restore that succeeded.
    void restoreDatabase();
    // "立即锁定界面(&L)" and the idle lock: every window of the program goes until a log-in.
    void lockScreen();
    // The log-in window again and again until someone logs in (or the program ends).
    void unlockScreen();
    // "AutoLock.ini" changed.
    void reloadLockSettings();
    // Runs a command of the lists by its id ("customers.search"); nothing when the rights removed it or
    // its window is not there.
    void runCommand(const QString &id);

signals:
    void exitRequested(); // the window really closed: the program ends

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The editor on a new customer in the default category; extra carries what the caller fills in.
    void addCustomer(const QVariantMap &extra = {});
    // The one category there is (id and name), or nothing when there are several to choose from.
    static std::optional<std::pair<qint64, QString>> onlyCategory();
    struct Command {
        QString id;
        QString caption;
        QString glyph;                   // the list tile; empty for menu commands
        QString window;                  // the window it opens or needs; empty when none
        std::function<void()> run;       // empty: opens the window, handing the title
        std::function<bool()> available; // empty: the window is registered (or there is none)
        QString title;                   // handed to the window as "title"
    };
    void buildCommands();
    void buildUi();
    void buildMenus();
    void buildLists();
    void applyRights();
    void updateAvailability();
    const Command *command(const QString &id) const;
    bool available(const Command &c) const;
    void execute(const Command &c);
    void removeItem(QListWidget *lv, const QString &id);
    QAction *addMenuCommand(QMenu *menu, const QString &id);
    int openWindow(const QString &name, const QVariantMap &args = {});
    void showPersistent(const QString &name);
    void hideToTray();
    void openCounterWindow(const QString &key, int kind);
    void windowHidden(const QString &objectName);
    bool hotKeysActive() const;
    void searchCustomers();
    void editCompany(); // the company profile, then the banner shows the saved name
    void downloadSms();
    void phoneBook();
    void newSingleEmail();
    void openOld(const QString &window);
    bool backupToDisk();
    bool backupToMail();
    void unlocked(bool sameUser);
    void installServices();
    QDate today() const { return m_now().date(); }

    std::function<QDateTime()> m_now;
    QString m_userName;
    QString m_sharedMarker;
    QString m_handedCardNo;
    bool m_dataChanged = false;
    bool m_exitConfirmed = false;
    bool m_locked = false;
    int m_currentList = 0;
    QList<Command> m_commands;
    QList<QStringList> m_listCommands; // the ids of each list, in order
    QLabel *m_title = nullptr;         // AALTitle
    QLabel *m_greeting = nullptr;      // lblToday
    QLabel *m_portStatus = nullptr;    // lblPortStatus
    DashboardPanel *m_dashboard = nullptr;
    QStackedWidget *m_lists = nullptr;
    QList<QListWidget *> m_listViews; // lvManCustom, lvSMS, lvEmail, lvTools, LvJxc, lvPayout
    QList<QToolButton *> m_pictureButtons;
    QMenu *m_popupMenu = nullptr; // PopupMenu1
    ShellHotKeys *m_hotKeys = nullptr;
    QHash<QString, QAction *> m_actions; // by command id
    QHash<QString, QPointer<QWidget>> m_persistent;
    QAction *m_backupSeparator = nullptr;
    QAction *m_salesSetupSeparator = nullptr;
    IdleLock *m_idleLock = nullptr;
    TimedBackup *m_timedBackup = nullptr;
    bool m_idleWasOn = false;
    bool m_unlocking = false;
    QList<QPointer<QWidget>> m_hiddenByLock;
};
