#include "shell/ui/ShellHotKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

ShellHotKeys::ShellHotKeys(QWidget *mainWindow, QMenu *trayMenu, const QIcon &icon, const QString &toolTip)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_active([] { return true; })
{
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_keyMsecs = [steady] { return steady->elapsed(); };

    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setToolTip(toolTip);
    m_tray->setContextMenu(trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            emit trayActivated();
    });
    m_tray->show();
    // An application filter rather than shortcuts: a shortcut of the main window is shadowed by any modal
    // window, and the customer list is one.
    qApp->installEventFilter(this);
}

ShellHotKeys::~ShellHotKeys()
{
    qApp->removeEventFilter(this);
}

void ShellHotKeys::showHiddenMessage()
{
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(QStringLiteral("棠岳提示您"), QStringLiteral("祝您工作愉快，财源广进！"),
                            QSystemTrayIcon::Information, 10000);
}

bool ShellHotKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false; // a key reaches the window handle first, then its widget: act on the widget only
    auto *w = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Hide) {
        if (w->isWindow() && w != m_main && !w->objectName().isEmpty())
            emit windowHidden(w->objectName());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if ((k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F6) && key->modifiers() == Qt::NoModifier) {
        if (!m_active())
            return false;
        // Taken here, so that the parents the key would travel up to never see it a second time.
        emit hotKey(k);
        return true;
    }
    if (w->window() != m_main)
        return false;
    // A key travels up the parents when ignored: look at it once, at the widget that has the focus.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? w != focus : w != m_main)
        return false;
    if (m_wedge.feed(k, key->text(), m_keyMsecs()) == CardWedgeBuffer::Result::Complete) {
        QMetaObject::invokeMethod(this, &ShellHotKeys::scanComplete, Qt::QueuedConnection);
        return true;
    }
    return false;
}

void ShellHotKeys::scanComplete()
{
    const QString number = m_wedge.take();
    if (number.size() > 1 && m_active())
        emit cardScanned(number);
}
