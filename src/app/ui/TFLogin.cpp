/*
 * Runs the log-in dialog. The constructor builds the form and fills the user list, showEvent
 * restores a remembered log-in, and BB_okClick checks the password through the throttle and the
 * user store. A remembered user is marked by m_useToken, which lets an empty password pass when
 * RememberedLogin::valid accepts the id; typing a password or picking another user clears it.
 * Clicks on the two check boxes set marks, so that saveSettings, run only after a successful
 * log-in, writes autostart and remembered state only when the user touched them.
 */
#include "app/ui/TFLogin.h"

#include "app/Autostart.h"
#include "app/RememberedLogin.h"
#include "app/Session.h"
#include "app/ShellQueries.h"
#include "app/Users.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFLogin::TFLogin(QWidget *parent, bool autoLogin)
    : QDialog(parent)
    , m_autoLogin(autoLogin)
{
    setObjectName(QStringLiteral("TFLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    // The timer is held by a shared_ptr captured in m_clock, so it lives as long as the clock
    // does. It counts from construction, so throttle times are milliseconds since the dialog was
    // built, unless setClock replaces the clock.
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_clock = [steady] { return steady->elapsed(); };

    auto *title = new QLabel(DataModule::productName(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title->setFont(tf);

    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    Epass = new QLineEdit(this);
    Epass->setObjectName(QStringLiteral("Epass"));
    Epass->setEchoMode(QLineEdit::Password);
    cbRemember = new QCheckBox(QStringLiteral("记住密码"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    cbAutoRun = new QCheckBox(QStringLiteral("开机自动运行"), this);
    cbAutoRun->setObjectName(QStringLiteral("cbAutoRun"));
    lblHint = new QLabel(QStringLiteral("初次使用，密码为空。"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: #b03a2e;"));
    BB_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    BB_ok->setDefault(true);
    BB_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BB_cancel->setObjectName(QStringLiteral("BB_cancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户："), cbUser);
    form->addRow(QStringLiteral("密码："), Epass);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbRemember);
    checks->addWidget(cbAutoRun);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblHint);
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(24, 20, 24, 16);
    box->setSpacing(12);
    box->addWidget(title);
    box->addLayout(form);
    box->addLayout(checks);
    box->addLayout(buttons);
    setMinimumWidth(380);

    connect(BB_ok, &QPushButton::clicked, this, &TFLogin::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The marks record that the user touched a box, even when the final state equals the initial
    // one; showEvent resets them after it restores state.
    connect(cbAutoRun, &QCheckBox::clicked, this, [this] { m_autoRunMark = true; });
    connect(cbRemember, &QCheckBox::clicked, this, [this] { m_rememberMark = true; });
    // Typing means the remembered token no longer applies: the typed text is checked instead, and
    // on success the remember state is written again.
    connect(Epass, &QLineEdit::textEdited, this, [this] {
        m_rememberMark = true;
        m_useToken = false;
        Epass->setPlaceholderText(QString());
    });
    // Picking a different user drops the token, which belongs to the remembered user. m_filling
    // keeps selections made while the list is being filled or restored from counting as user
    // changes.
    connect(cbUser, &QComboBox::activated, this, [this] {
        if (m_filling)
            return;
        m_rememberMark = true;
        m_useToken = false;
        Epass->setPlaceholderText(QString());
    });

    // The user list must exist before showEvent looks up the remembered user by id.
    loadUsers();
    cbAutoRun->setChecked(Autostart::enabled());
    // The empty-password hint shows while startCount is 3 or less, so it is shown on the third
    // start but not on the fourth.
    lblHint->setVisible(ShellQueries::startCount() <= 3);
    // Defaults the autostart target to this executable with an empty home; a later setProgram call
    // replaces both.
    setProgram(QCoreApplication::applicationFilePath(), QString());
}

void TFLogin::setProgram(const QString &executable, const QString &home)
{
    m_executable = executable;
    m_home = home;
}

void TFLogin::loadUsers()
{
    m_filling = true;
    cbUser->clear();
    try {
        // Each item stores the user id as item data. BB_okClick and showEvent find users by that
        // id, not by the shown name.
        for (const Users::User &u : Users::list())
            cbUser->addItem(u.name, u.id);
    } catch (const DbError &e) {
        // On a database error the list stays empty or partial and the dialog still opens.
        // BB_okClick then refuses to go on while no user is selected.
        Prompt::error(QStringLiteral("无法读取用户列表。\r\n") + e.message());
    }
    if (cbUser->count() > 0)
        cbUser->setCurrentIndex(0);
    m_filling = false;
}

void TFLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_filling = true;
    Epass->setFocus();
    // A negative id means nothing is remembered. findData also gives -1 for an id that is no
    // longer in the list, and the dialog then shows as a plain log-in.
    const int remembered = RememberedLogin::rememberedUser();
    const int index = remembered >= 0 ? cbUser->findData(remembered) : -1;
    if (index >= 0) {
        cbUser->setCurrentIndex(index);
        cbRemember->setChecked(true);
        Epass->clear();
        Epass->setPlaceholderText(QStringLiteral("（已记住密码）"));
        m_useToken = true;
        // With autoLogin the click is delayed by 900 ms. The check inside drops it if the dialog
        // was closed or the user typed in the meantime, since typing clears m_useToken.
        if (m_autoLogin)
            QTimer::singleShot(900, this, [this] {
                if (isVisible() && m_useToken)
                    BB_okClick();
            });
    }
    // Marks are reset last, so that restoring the remembered state above never counts as a change
    // that saveSettings would write back.
    m_autoRunMark = false;
    m_rememberMark = false;
    m_filling = false;
}

void TFLogin::BB_okClick()
{
    if (cbUser->currentIndex() < 0) {
        Prompt::warning(QStringLiteral("请选择用户！"));
        cbUser->setFocus();
        return;
    }
    // Asks the throttle for the remaining lock-out, if any. Seconds are rounded up: a wait of 1500
    // ms shows 2 seconds, and 1 ms shows 1.
    const qint64 wait = m_throttle.waitMs(m_clock());
    if (wait > 0) {
        Prompt::warning(QStringLiteral("密码错误次数过多，请%1秒后再试。").arg((wait + 999) / 1000));
        Epass->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int id = cbUser->currentData().toInt();
    const QString name = cbUser->currentText();
    const QString password = Epass->text().trimmed();
    bool ok = false;
    try {
        // The token stands in only while the box is empty. Any typed password goes to
        // Users::authenticate, even for a remembered user.
        if (m_useToken && password.isEmpty() && RememberedLogin::valid(id))
            ok = true;
        else
            ok = Users::authenticate(id, password);
    } catch (const DbError &e) {
        // The cursor is restored before the prompt. A database error is not counted as a failed
        // attempt by the throttle.
        QApplication::restoreOverrideCursor();
        Prompt::error(QStringLiteral("无法检查密码。\r\n") + e.message());
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // Only a wrong password counts toward the throttle. selectAll lets the next attempt
        // overwrite the whole entry.
        m_throttle.failed(m_clock());
        Prompt::warning(QStringLiteral("密码错误！"));
        Epass->setFocus();
        Epass->selectAll();
        return;
    }
    // Rights are loaded and the session is set before loggedIn is emitted, so listeners see the
    // new user. Settings are saved only after that, and the dialog closes last.
    m_throttle.succeeded();
    m_userId = id;
    m_userName = name;
    DataModule::instance().loadRights(id);
    Session::setUser(id, name);
    emit loggedIn(id, name);
    saveSettings(id);
    hide();
    accept();
}

void TFLogin::saveSettings(int userId)
{
    // Failures here are not worth stopping the log-in for.
    if (m_autoRunMark && !Autostart::setEnabled(cbAutoRun->isChecked(), m_executable, m_home))
        qWarning("autostart entry could not be written");
    // Remembering uses the id that has just been authenticated; unticking the box forgets whatever
    // was stored.
    if (m_rememberMark) {
        if (cbRemember->isChecked())
            RememberedLogin::save(userId);
        else
            RememberedLogin::forget();
    }
}
