#pragma once

#include "app/LoginThrottle.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "系统登录": chooses a user and checks the password. On success the user's rights are loaded, the
// session is set and loggedIn() is emitted before the window closes with OK.
class TFLogin : public QDialog
{
    Q_OBJECT
public:
    // autoLogin: started with "/install"; a remembered log-in then completes by itself.
    explicit TFLogin(QWidget *parent = nullptr, bool autoLogin = false);

    int userId() const { return m_userId; }
    QString userName() const { return m_userName; }
    // Milliseconds of a steady clock (tests inject one).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // What the autostart entry starts.
    void setProgram(const QString &executable, const QString &home);

    QComboBox *cbUser = nullptr;
    QLineEdit *Epass = nullptr;
    QCheckBox *cbRemember = nullptr;
    QCheckBox *cbAutoRun = nullptr;
    QLabel *lblHint = nullptr;
    QPushButton *BB_ok = nullptr;
    QPushButton *BB_cancel = nullptr;

signals:
    void loggedIn(int userId, const QString &userName);

public slots:
    void BB_okClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadUsers();
    void saveSettings(int userId);

    std::function<qint64()> m_clock;
    LoginThrottle m_throttle;
    QString m_executable, m_home;
    bool m_autoLogin = false;
    bool m_filling = false;
    bool m_autoRunMark = false;
    bool m_rememberMark = false;
    bool m_useToken = false; // the remembered token stands in for the empty password box
    int m_userId = -1;
    QString m_userName;
};
