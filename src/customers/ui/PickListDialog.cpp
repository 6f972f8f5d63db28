/*
 * Edits a list of strings kept in a file under AppHome. The file's entries fill a QListWidget, and
 * a line edit holds the text to add or to put in place of the current item. Buttons add, change,
 * delete or move items, but nothing is written until Save, which writes the whole list back and
 * accepts. Close rejects and drops the changes.
 */
#include "PickListDialog.h"

#include "common/AppHome.h"
#include "common/ListFile.h"
#include "common/Prompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PickListDialog::PickListDialog(const QString &title, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_path(AppHome::filePath(fileName))
    , m_list(new QListWidget(this))
    , m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("PickListDialog"));
    setWindowTitle(title);
    m_list->addItems(ListFile::read(m_path));
    m_edit->setMaxLength(255);
    // Choosing an item copies its text into the edit, so Change starts from the current text.
    connect(m_list, &QListWidget::currentTextChanged, m_edit, &QLineEdit::setText);

    auto *buttons = new QVBoxLayout;
    const QList<std::tuple<const char *, QString, void (PickListDialog::*)()>> commands{
        {"BB_add", QStringLiteral("添加(&A)"), &PickListDialog::BB_addClick},
        {"BB_change", QStringLiteral("修改(&E)"), &PickListDialog::BB_changeClick},
        {"BB_delete", QStringLiteral("删除(&D)"), &PickListDialog::BB_deleteClick},
        {"BB_up", QStringLiteral("上移(&U)"), &PickListDialog::BB_upClick},
        {"BB_down", QStringLiteral("下移(&N)"), &PickListDialog::BB_downClick}};
    for (const auto &[name, text, slot] : commands) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &PickListDialog::BB_saveClick);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto *left = new QVBoxLayout;
    left->addWidget(m_list);
    left->addWidget(m_edit);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // Pressing Enter in the edit adds its text.
    connect(m_edit, &QLineEdit::returnPressed, this, &PickListDialog::BB_addClick);
    resize(380, 360);
}

QPushButton *PickListDialog::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QStringList PickListDialog::entries() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void PickListDialog::BB_addClick()
{
    const QString text = m_edit->text().trimmed();
    // The text is trimmed first; empty text and an exact duplicate are ignored.
    if (text.isEmpty() || entries().contains(text))
        return;
    m_list->addItem(text);
    // Selecting the new item also copies its text back into the edit through currentTextChanged.
    m_list->setCurrentRow(m_list->count() - 1);
}

void PickListDialog::BB_changeClick()
{
    const QString text = m_edit->text().trimmed();
    QListWidgetItem *item = m_list->currentItem();
    if (!item || text.isEmpty())
        return;
    item->setText(text);
}

void PickListDialog::BB_deleteClick()
{
    // With no current row, takeItem gets -1 and returns nullptr, so the delete does nothing.
    delete m_list->takeItem(m_list->currentRow());
}

void PickListDialog::move(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    // Moves stay within the list. For example, up on row 0 gives to = -1 and nothing moves; down
    // on the last row likewise does nothing.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // The item is taken out and inserted at the target, then made current so repeated clicks keep
    // moving it.
    m_list->insertItem(to, m_list->takeItem(row));
    m_list->setCurrentRow(to);
}

void PickListDialog::BB_upClick()
{
    move(-1);
}

void PickListDialog::BB_downClick()
{
    move(1);
}

bool PickListDialog::BB_saveClick()
{
    // A failed write keeps the dialog open with the list as it was, so the user can retry.
    if (!ListFile::write(m_path, entries())) {
        Prompt::error(QStringLiteral("无法写入文件：") + m_path);
        return false;
    }
    accept();
    return true;
}
