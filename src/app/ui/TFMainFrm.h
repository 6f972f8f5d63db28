#pragma once

#include "app/CardWedgeBuffer.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class QToolButton;

// The main window: six navigation lists behind picture buttons, the dashboard of counters, menus, the
// tray icon and the F2/F3/F6 keys. Every other window is opened through WindowRegistry by class name; an
// item whose window is not there yet is shown disabled ("尚未开放").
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
    void setSharedMarker(const QString &marker);
    bool exitConfirmed() const { return m_exitConfirmed; }

    // Clocks (tests inject them): the wall clock for counters and the greeting, a steady one for keys.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setKeyClock(std::function<qint64()> msecs) { m_keyMsecs = std::move(msecs); }

    // Builds (hidden) one of the windows that live for the whole run: TFSendState, TFMySch, TFSmsState.
    QWidget *createPersistent(const QString &name);
    void followStatus(QWidget *w);

    // The category for new customers from "nodeid.ini".
    bool readDefaultNode(int *nodeId, QString *nodeName);

    QListWidget *list(int kind) const; // 1 customers ... 6 payouts
    QAction *action(const QString &caption) const;
    QLabel *counter(const QString &objectName) const;

    // Widgets under their design names.
    QLabel *AALTitle = nullptr;
    QLabel *lblToday = nullptr;
    QLabel *lblWaitSms = nullptr;
    QLabel *lblWaitEmail = nullptr;
    QLabel *lblTotal1 = nullptr;
    QLabel *lblTotal2 = nullptr;
    QLabel *lblGuerdon = nullptr;
    QList<QLabel *> rewardImages; // Image1 ... Image18
    QListWidget *lvManCustom = nullptr, *lvSMS = nullptr, *lvEmail = nullptr, *lvTools = nullptr, *LvJxc = nullptr,
                *lvPayout = nullptr;
    QToolButton *imgCustom = nullptr, *imgSms = nullptr, *imgEmail = nullptr, *imgOther = nullptr, *ImgJXC = nullptr,
                *imgPayout = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *PopupMenu1 = nullptr;

public slots:
    void refreshCustomerCounts();
    void refreshHistoryCounts();
    void refreshSaleCounts();
    void refreshSmsCounts();
    void refreshMailCounts();
    void refreshTotals();
    void refreshCallCounts();
    void statEmail(); // the waiting-mail counter
    void refreshAll();
    void refreshGroups(int groups); // CounterRefresh::Groups, from any thread through a queued call
    void showListView(int kind);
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
    void runItem(const QString &caption);

signals:
    void exitRequested(); // the window really closed: the program ends

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QString caption;
        QString glyph;
        QString window; // WindowRegistry name, or empty for special commands
    };
    void buildUi();
    void buildMenus();
    void buildLists();
    void applyRights();
    void updateAvailability();
    void fillList(QListWidget *lv, const QList<Item> &items, const QColor &color);
    bool itemAvailable(const QString &caption, const QString &window) const;
    void removeItem(QListWidget *lv, const QString &caption);
    QLabel *makeCounter(const char *name, std::function<void()> onClick);
    void setCounter(const char *name, const QString &text);
    QAction *addMenuAction(QMenu *menu, const QString &caption, const QString &window, std::function<void()> run);
    int openWindow(const QString &name, const QVariantMap &args = {});
    void showPersistent(const QString &name);
    void hideToTray();
    void openCounterWindow(const QString &kind, int period);
    bool hotKeysActive() const;
    void downloadSms();
    void phoneBook();
    void newSingleEmail();
    void openOld(const QString &window);
    void scanComplete();
    QDate today() const { return m_now().date(); }

    std::function<QDateTime()> m_now;
    std::function<qint64()> m_keyMsecs;
    QString m_userName;
    QString m_sharedMarker;
    QString m_handedCardNo;
    bool m_dataChanged = false;
    bool m_exitConfirmed = false;
    bool m_locked = false;
    int m_currentList = 0;
    CardWedgeBuffer m_wedge;
    QStackedWidget *m_lists = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QAction *, QString> m_actionWindows;
    QHash<QString, QLabel *> m_counters;
    QHash<QString, QPointer<QWidget>> m_persistent;
    QList<QToolButton *> m_pictureButtons;
    QAction *m_backupSeparator = nullptr;
};
