#pragma once

#include "app/CardWedgeBuffer.h"

#include <QObject>
#include <functional>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon and the program's hot keys. F2/F3/F6 work in every window of the program, also while a
// modal window such as the customer list has the focus; a card wedge (a reader that types the number and
// Enter quickly) is recognised in the main window. Windows of the program that close are reported, so that
// the dashboard can catch up with what they changed.
class ShellHotKeys : public QObject
{
    Q_OBJECT
public:
    ShellHotKeys(QWidget *mainWindow, QMenu *trayMenu, const QIcon &icon, const QString &toolTip);
    ~ShellHotKeys() override;

    // The hot keys act only while this says so (a user logged in, the screen not locked).
    void setActive(std::function<bool()> active) { m_active = std::move(active); }
    void setKeyClock(std::function<qint64()> msecs) { m_keyMsecs = std::move(msecs); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The greeting of the tray balloon when the main window hides.
    void showHiddenMessage();

signals:
    void hotKey(int key); // Qt::Key_F2, Qt::Key_F3 or Qt::Key_F6
    void cardScanned(const QString &number);
    void trayActivated();
    void windowHidden(const QString &objectName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scanComplete();

    QWidget *m_main;
    QSystemTrayIcon *m_tray;
    std::function<bool()> m_active;
    std::function<qint64()> m_keyMsecs;
    CardWedgeBuffer m_wedge;
};
