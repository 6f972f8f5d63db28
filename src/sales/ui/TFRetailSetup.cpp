/*
 * Shows the sales defaults from SaleSettings::load and the SMS template, and writes both back on
 * save. modeGroup builds the same send, pay and print-style boxes for retail and wholesale and
 * stores the widgets it creates in a ModeBoxes. settings() later reads those boxes to assemble a
 * SaleSettings::Settings. Saving writes the settings first and the template second; if either
 * fails the window stays open with an error, and if both succeed it is accepted. Restoring the
 * template only replaces the editor's text, and nothing is written until save.
 */
#include "TFRetailSetup.h"

#include "app/ui/NamedButton.h"
#include "common/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The args map is ignored.
TFRetailSetup::TFRetailSetup(const QVariantMap &, QWidget *parent)
    : QDialog(parent)
    , m_amountDec(new QComboBox(this))
    , m_profitChk(new QCheckBox(QStringLiteral("商品没有登记成本价时不提示"), this))
    , m_useSms(new QCheckBox(QStringLiteral("发短信时使用短信模板"), this))
    , m_nameType(new QComboBox(this))
    , m_template(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TFRetailSetup"));
    setWindowTitle(QStringLiteral("零售和批发默认设置"));
    const SaleSettings::Settings s = SaleSettings::load();

    auto *modes = new QHBoxLayout;
    // modeGroup fills m_retail and m_wholesale, whose pointers start null, so both calls must run
    // before settings() is used.
    modes->addWidget(modeGroup(QStringLiteral("零售"), QStringLiteral("retail"), m_retail, s.retail));
    modes->addWidget(modeGroup(QStringLiteral("批发"), QStringLiteral("whole"), m_wholesale, s.wholesale));

    m_amountDec->setObjectName(QStringLiteral("CB_amountDec"));
    m_amountDec->addItem(QStringLiteral("0"), 0);
    m_amountDec->addItem(QStringLiteral("2"), 2);
    // Any stored value other than 0 selects the "2" item, and saving then writes 2.
    m_amountDec->setCurrentIndex(s.amountDecimals == 0 ? 0 : 1);
    m_profitChk->setObjectName(QStringLiteral("CB_profitChk"));
    m_profitChk->setChecked(s.profitCheckOff);
    auto *other = new QGroupBox(QStringLiteral("其他"), this);
    auto *otherForm = new QFormLayout(other);
    otherForm->addRow(QStringLiteral("销售数量的小数位数"), m_amountDec);
    otherForm->addRow(m_profitChk);

    m_useSms->setObjectName(QStringLiteral("CB_isUseSms"));
    m_useSms->setChecked(s.useSmsTemplate);
    m_nameType->setObjectName(QStringLiteral("CB_nameType"));
    m_nameType->addItems(SaleSettings::salutationTypes());
    // qBound keeps an out-of-range stored index selecting a real entry: with three types, 5
    // becomes 2 and -1 becomes 0.
    m_nameType->setCurrentIndex(qBound(0, s.nameType, int(SaleSettings::salutationTypes().size()) - 1));
    m_template->setObjectName(QStringLiteral("Memo_template"));
    m_template->setPlainText(SaleSettings::smsTemplate());
    auto *restore = namedButton(this, "BB_restore", QStringLiteral("恢复原始模板"));
    connect(restore, &QPushButton::clicked, this, &TFRetailSetup::BB_restoreClick);
    auto *sms = new QGroupBox(QStringLiteral("销售后发短信"), this);
    auto *smsLayout = new QVBoxLayout(sms);
    auto *smsTop = new QHBoxLayout;
    smsTop->addWidget(m_useSms);
    smsTop->addStretch();
    smsTop->addWidget(new QLabel(QStringLiteral("称呼"), this));
    smsTop->addWidget(m_nameType);
    smsLayout->addLayout(smsTop);
    smsLayout->addWidget(new QLabel(QStringLiteral("短信模板（可用 [称呼] [金额] [积分] [目前积分]）："), this));
    smsLayout->addWidget(m_template);
    auto *restoreRow = new QHBoxLayout;
    restoreRow->addStretch();
    restoreRow->addWidget(restore);
    smsLayout->addLayout(restoreRow);

    auto *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(save, &QPushButton::clicked, this, &TFRetailSetup::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(other);
    layout->addWidget(sms, 1);
    layout->addLayout(buttons);
    resize(560, 560);
}

QWidget *TFRetailSetup::modeGroup(const QString &title, const QString &prefix, ModeBoxes &boxes,
                                  const SaleSettings::ModeDefaults &values)
{
    auto *group = new QGroupBox(title, this);
    boxes.send = new QComboBox(group);
    boxes.pay = new QComboBox(group);
    boxes.style = new QSpinBox(group);
    boxes.send->setObjectName(QStringLiteral("CB_%1Send").arg(prefix));
    boxes.pay->setObjectName(QStringLiteral("CB_%1Pay").arg(prefix));
    boxes.style->setObjectName(QStringLiteral("SE_%1Style").arg(prefix));
    // The boxes are editable with NoInsert, so free text can be typed without being added to the
    // list. setEditText runs after addItems, so a stored value that is not in the list still
    // shows.
    for (QComboBox *c : {boxes.send, boxes.pay}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(10);
    }
    boxes.send->addItems(SaleSettings::sendWays());
    boxes.pay->addItems(SaleSettings::payWays());
    boxes.send->setEditText(values.send);
    boxes.pay->setEditText(values.pay);
    // -1 leaves the bill window's print style box as it is.
    boxes.style->setRange(-1, 99);
    boxes.style->setSpecialValueText(QStringLiteral("不指定"));
    // A stored style outside -1 to 99 is clamped by the spin box and is saved back clamped.
    boxes.style->setValue(values.defaultStyle);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("送货方式"), boxes.send);
    form->addRow(QStringLiteral("付款方式"), boxes.pay);
    form->addRow(QStringLiteral("打印样式序号"), boxes.style);
    return group;
}

// The send and pay texts are trimmed, decimals comes from the item data, and nameType is saved as
// the combo index.
SaleSettings::Settings TFRetailSetup::settings() const
{
    SaleSettings::Settings s;
    s.retail = {m_retail.send->currentText().trimmed(), m_retail.pay->currentText().trimmed(), m_retail.style->value()};
    s.wholesale = {m_wholesale.send->currentText().trimmed(), m_wholesale.pay->currentText().trimmed(),
                   m_wholesale.style->value()};
    s.amountDecimals = m_amountDec->currentData().toInt();
    s.profitCheckOff = m_profitChk->isChecked();
    s.useSmsTemplate = m_useSms->isChecked();
    s.nameType = m_nameType->currentIndex();
    return s;
}

void TFRetailSetup::BB_restoreClick()
{
    m_template->setPlainText(SaleSettings::defaultSmsTemplate());
}

void TFRetailSetup::BB_saveClick()
{
    // If the settings fail to save, the template is not tried. If the template fails after the
    // settings succeeded, the settings stay written even though an error is shown.
    if (!SaleSettings::save(settings()) || !SaleSettings::saveSmsTemplate(m_template->toPlainText())) {
        Prompt::error(QStringLiteral("无法保存设置。"));
        return;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}
