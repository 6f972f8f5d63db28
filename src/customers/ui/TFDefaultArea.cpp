/*
 * A dialog that edits the default area values. The constructor loads a DefaultArea and copies its
 * five fields into named line edits. The save button trims each box back into a fresh DefaultArea
 * and saves it. A failed save reports an error and keeps the dialog open with the input, while a
 * successful one reports completion and accepts. The key handler turns a plain Enter into a move
 * to the next focusable child, so the form can be filled by pressing Enter from box to box.
 */
#include "TFDefaultArea.h"

#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "customers/DefaultArea.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

TFDefaultArea::TFDefaultArea(QWidget *parent)
    : QDialog(parent)
    , m_city(new QLineEdit(this))
    , m_province(new QLineEdit(this))
    , m_areaCode(new QLineEdit(this))
    , m_postcode(new QLineEdit(this))
    , m_address(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFDefaultArea"));
    setWindowTitle(QStringLiteral("默认地区设置"));
    // These object names are what edit() matches against, so renaming one changes which name finds
    // that box.
    m_city->setObjectName(QStringLiteral("CustomCity"));
    m_province->setObjectName(QStringLiteral("CustomProvince"));
    m_areaCode->setObjectName(QStringLiteral("userDefField3"));
    m_postcode->setObjectName(QStringLiteral("postCode"));
    m_address->setObjectName(QStringLiteral("CompanyAddress"));

    const DefaultArea area = DefaultArea::load();
    m_city->setText(area.city);
    m_province->setText(area.province);
    m_areaCode->setText(area.areaCode);
    m_postcode->setText(area.postcode);
    m_address->setText(area.address);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("城市"), m_city);
    form->addRow(QStringLiteral("省份"), m_province);
    form->addRow(QStringLiteral("区号"), m_areaCode);
    form->addRow(QStringLiteral("邮编"), m_postcode);
    form->addRow(QStringLiteral("地址"), m_address);
    QPushButton *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    QPushButton *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(close, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &TFDefaultArea::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(380, 240);
}

QLineEdit *TFDefaultArea::edit(const QString &name) const
{
    // The match ignores case, so "postcode" finds the postCode box. An unknown name gives nullptr,
    // which callers must check.
    for (QLineEdit *e : {m_city, m_province, m_areaCode, m_postcode, m_address})
        if (e->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TFDefaultArea::BB_saveClick()
{
    // The area is built fresh from the boxes with surrounding spaces trimmed, so the saved values
    // are exactly what is typed now, not what load() returned.
    DefaultArea area;
    area.city = m_city->text().trimmed();
    area.province = m_province->text().trimmed();
    area.areaCode = m_areaCode->text().trimmed();
    area.postcode = m_postcode->text().trimmed();
    area.address = m_address->text().trimmed();
    // On failure this returns before accept(), so the dialog stays open with the typed text for
    // another try.
    if (!area.save()) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}

void TFDefaultArea::keyPressEvent(QKeyEvent *event)
{
    // Return and keypad Enter both qualify, because the keypad flag is masked off before the
    // check. Enter with Ctrl, Shift or Alt falls through to QDialog instead.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    // A memo keeps Enter for new lines, and a focused button keeps it so that it can be pressed.
    // In those cases focus does not move.
    const bool inMemo = qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus);
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !inMemo &&
        !qobject_cast<QPushButton *>(focus)) {
        focusNextChild();
        return;
    }
    // Every other key, Escape included, gets QDialog's own handling, which rejects the dialog on
    // Escape.
    QDialog::keyPressEvent(event);
}
