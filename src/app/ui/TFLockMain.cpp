/*
 * Dialog for the automatic interface lock: one radio button turns it on with a minute count, the
 * other turns it off, and OK writes both through LockSettings. The constructor loads the stored
 * values into the controls. The spin box is enabled only while the lock is on.
 */
#include "app/ui/TFLockMain.h"

#include "app/LockSettings.h"
#include "app/ui/NamedButton.h"
#include "common/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFLockMain::TFLockMain(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFLockMain"));
    setWindowTitle(QStringLiteral("锁定界面设置"));
    rbLock = new QRadioButton(QStringLiteral("默认离开"), this);
    rbLock->setObjectName(QStringLiteral("rbLock"));
    seMinutes = new QSpinBox(this);
    seMinutes->setObjectName(QStringLiteral("seMinutes"));
    // The spin box holds values within LockSettings' own limits, so a stored minute count outside
    // them is clamped when loaded.
    seMinutes->setRange(LockSettings::MinMinutes, LockSettings::MaxMinutes);
    rbNoLock = new QRadioButton(QStringLiteral("关闭自动锁定界面功能"), this);
    rbNoLock->setObjectName(QStringLiteral("rbNoLock"));
    BB_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    BB_ok->setDefault(true);
    BB_cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));

    auto *lockRow = new QHBoxLayout;
    lockRow->addWidget(rbLock);
    lockRow->addWidget(seMinutes);
    lockRow->addWidget(new QLabel(QStringLiteral("分钟后自动锁定界面"), this));
    lockRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(lockRow);
    box->addWidget(rbNoLock);
    box->addLayout(buttons);

    const LockSettings s = LockSettings::read();
    rbLock->setChecked(s.enabled);
    rbNoLock->setChecked(!s.enabled);
    seMinutes->setValue(s.minutes);
    seMinutes->setEnabled(s.enabled);
    // Choosing rbNoLock unchecks rbLock, and the same signal then disables the spin box.
    connect(rbLock, &QRadioButton::toggled, seMinutes, &QSpinBox::setEnabled);
    connect(BB_ok, &QPushButton::clicked, this, &TFLockMain::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFLockMain::BB_okClick()
{
    LockSettings s;
    s.enabled = rbLock->isChecked();
    // The minute count is written even when the lock is turned off.
    s.minutes = seMinutes->value();
    // A failed write keeps the dialog open and names the ini file.
    if (!s.write()) {
        Prompt::error(QStringLiteral("无法保存设置：") + LockSettings::iniPath());
        return;
    }
    Prompt::info(QStringLiteral("设置完成！"));
    accept();
}
