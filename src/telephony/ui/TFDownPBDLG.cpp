/*
 * Asks which phonebook to download, with the SIM choice checked by default; accepting stores the
 * matching memory code on the dialog for the caller to read once exec returns. A hidden Ctrl+1
 * shortcut writes the garbled-names switch through MobilePhonebook and reports whether the setting
 * could be saved.
 */
#include "TFDownPBDLG.h"

#include "common/Prompt.h"
#include "telephony/MobilePhonebook.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

TFDownPBDLG::TFDownPBDLG(QWidget *parent)
    : QDialog(parent)
    , RB_sim(new QRadioButton(QStringLiteral("SIM卡"), this))
    , RB_phone(new QRadioButton(QStringLiteral("手机"), this))
{
    setObjectName(QStringLiteral("TFDownPBDLG"));
    setWindowTitle(QStringLiteral("下载手机号码簿"));
    RB_sim->setObjectName(QStringLiteral("RB_sim"));
    RB_phone->setObjectName(QStringLiteral("RB_phone"));
    RB_sim->setChecked(true);

    auto *box = new QGroupBox(QStringLiteral("请选择要下载的号码簿"), this);
    auto *choices = new QVBoxLayout(box);
    choices->addWidget(RB_sim);
    choices->addWidget(RB_phone);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BB_ok"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    connect(ok, &QPushButton::clicked, this, &TFDownPBDLG::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);

    auto *garbled = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    connect(garbled, &QShortcut::activated, this, &TFDownPBDLG::askGarbledNames);
}

QString TFDownPBDLG::memory() const
{
    // Only the phone button gives "ME"; any other state, including the default SIM choice, gives
    // "SM".
    return RB_phone->isChecked() ? QStringLiteral("ME") : QStringLiteral("SM");
}

void TFDownPBDLG::BB_okClick()
{
    // Set before accept() so the property is already there when exec() returns Accepted.
    setProperty("memory", memory());
    accept();
}

void TFDownPBDLG::askGarbledNames()
{
    const bool on = Prompt::ask(QStringLiteral("您下载的手机号码簿有乱码？"));
    // Either answer is written, so answering no turns the switch off; a false return means the
    // settings file could not be written, and the success message is then skipped.
    if (!MobilePhonebook::setGarbledNames(on)) {
        Prompt::error(QStringLiteral("无法保存设置：Phonebook.ini 不能写入。"));
        return;
    }
    Prompt::info(QStringLiteral("设置完成，请重新下载电话号码簿！"));
}
