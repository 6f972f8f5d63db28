/*
 * Dialog that edits the timed e-mail backup: radio buttons turn it on or off, and two combo boxes
 * pick the day and the hour. The constructor loads the stored settings into the controls and ties
 * the combos' enabled state to the "on" radio button. BB_okClick writes the settings through
 * BackupSchedule and closes only when the write succeeds.
 */
#include "app/ui/TFAutoBackup.h"

#include "app/BackupSchedule.h"
#include "app/ui/NamedButton.h"
#include "common/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TFAutoBackup::TFAutoBackup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFAutoBackup"));
    setWindowTitle(QStringLiteral("定时备份设置"));
    rbAuto = new QRadioButton(QStringLiteral("定时备份到邮箱"), this);
    rbAuto->setObjectName(QStringLiteral("rbAuto"));
    rbClose = new QRadioButton(QStringLiteral("关闭定时备份"), this);
    rbClose->setObjectName(QStringLiteral("rbClose"));
    cbDay = new QComboBox(this);
    cbDay->setObjectName(QStringLiteral("cbDay"));
    cbDay->addItems(BackupSchedule::dayItems());
    cbHour = new QComboBox(this);
    cbHour->setObjectName(QStringLiteral("cbHour"));
    // Items are added in hour order, so a combo index equals the hour it shows, e.g. index 14 is
    // "14:00"; BB_okClick relies on this when it stores the index as the hour.
    for (int h = 0; h < 24; ++h)
        cbHour->addItem(QStringLiteral("%1:00").arg(h));
    BB_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    // OK is the default button, so Enter in the dialog presses it; Cancel comes from namedButton
    // and is never default.
    BB_ok->setDefault(true);
    BB_cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));

    auto *when = new QGridLayout;
    when->setContentsMargins(20, 0, 0, 0);
    when->addWidget(new QLabel(QStringLiteral("备份日期："), this), 0, 0);
    when->addWidget(cbDay, 0, 1);
    when->addWidget(new QLabel(QStringLiteral("备份时间："), this), 1, 0);
    when->addWidget(cbHour, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    auto *box = new QVBoxLayout(this);
    box->addWidget(rbAuto);
    box->addLayout(when);
    box->addWidget(rbClose);
    box->addLayout(buttons);
    setMinimumWidth(320);

    const BackupSchedule::Settings s = BackupSchedule::read();
    rbAuto->setChecked(s.enabled);
    rbClose->setChecked(!s.enabled);
    // Out-of-range stored values fall back to the first day item and to hour 3, shown as 3:00.
    cbDay->setCurrentIndex(s.day >= 0 && s.day <= 7 ? s.day : 0);
    cbHour->setCurrentIndex(s.hour >= 0 && s.hour <= 23 ? s.hour : 3);
    const auto follow = [this] {
        cbDay->setEnabled(rbAuto->isChecked());
        cbHour->setEnabled(rbAuto->isChecked());
    };
    follow();
    // Choosing rbClose unchecks rbAuto, which also emits toggled, so switching either way reaches
    // follow.
    connect(rbAuto, &QRadioButton::toggled, this, follow);
    connect(BB_ok, &QPushButton::clicked, this, &TFAutoBackup::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFAutoBackup::BB_okClick()
{
    BackupSchedule::Settings s;
    s.enabled = rbAuto->isChecked();
    s.day = cbDay->currentIndex();
    s.hour = cbHour->currentIndex();
    // On a failed write the dialog stays open and names the ini file, so the user can retry or
    // cancel.
    if (!BackupSchedule::write(s)) {
        Prompt::error(QStringLiteral("无法保存设置：") + BackupSchedule::iniPath());
        return;
    }
    Prompt::info(QStringLiteral("设置完成！"));
    accept();
}
