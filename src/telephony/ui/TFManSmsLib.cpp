/*
 * Manages the SMS message library, with a category tree on the left and the current category's
 * messages in a paged grid on the right. The tree's single root has id 0. Changing the current
 * item reruns the message query through showMessages, while reload rebuilds the tree from the
 * database, selects a category and then shows its messages. Message commands open editor or import
 * dialogs or call SmsLibrary, and category commands go through SmsCategoryActions. Afterwards each
 * either reloads or requeries. When opened with choose set, the dialog gains a default Select
 * button, and double-click leaves a message's text in the chosenText property and accepts.
 */
#include "TFManSmsLib.h"

#include "SmsCategoryActions.h"
#include "SmsCategoryList.h"

#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "telephony/SmsLibrary.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString rootName()
{
    // Caption of the tree's top-level item, whose id is 0.
    return QStringLiteral("所有短信类别");
}

} // namespace

TFManSmsLib::TFManSmsLib(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_choose(args.value(QStringLiteral("choose")).toBool())
    , m_tree(new QTreeWidget(this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFManSmsLib"));
    setWindowTitle(QStringLiteral("短信库管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_tree->setObjectName(QStringLiteral("TV_class"));
    m_tree->setHeaderHidden(true);
    m_grid->setObjectName(QStringLiteral("DBG_sms"));
    // Stretching starts off and is turned on only when no saved layout loads, so a saved layout
    // keeps its own last-column width.
    m_grid->view()->horizontalHeader()->setStretchLastSection(false);
    m_count->setObjectName(QStringLiteral("L_count"));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_tree, 1);
    auto *classButtons = new QGridLayout;
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_count);
    buttons->addStretch();
    auto add = [this](const char *name, const QString &text, void (TFManSmsLib::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    classButtons->addWidget(add("BB_addClass", QStringLiteral("增加类别"), &TFManSmsLib::BB_addClassClick), 0, 0);
    classButtons->addWidget(add("BB_editClass", QStringLiteral("修改类别"), &TFManSmsLib::BB_editClassClick), 0, 1);
    classButtons->addWidget(add("BB_deleteClass", QStringLiteral("删除类别"), &TFManSmsLib::BB_deleteClassClick), 1, 0);
    classButtons->addWidget(add("BB_manClass", QStringLiteral("管理短信类别"), &TFManSmsLib::BB_manClassClick), 1, 1);
    leftLayout->addLayout(classButtons);
    // Choose mode adds a default Select button ahead of the message buttons.
    if (m_choose) {
        QPushButton *choose = add("BB_choose", QStringLiteral("选择(&S)"), &TFManSmsLib::BB_chooseClick);
        choose->setDefault(true);
        buttons->addWidget(choose);
    }
    buttons->addWidget(add("BB_new", QStringLiteral("新增(&N)"), &TFManSmsLib::BB_newClick));
    buttons->addWidget(add("BB_edit", QStringLiteral("修改(&M)"), &TFManSmsLib::BB_editClick));
    buttons->addWidget(add("BB_delete", QStringLiteral("删除(&D)"), &TFManSmsLib::BB_deleteClick));
    buttons->addWidget(add("BB_import", QStringLiteral("导入(&I)"), &TFManSmsLib::BB_importClick));
    buttons->addWidget(add("BB_export", QStringLiteral("导出(&E)"), &TFManSmsLib::BB_exportClick));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    rightLayout->addLayout(buttons);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);

    // The model gets its query, for category 0, before it is set on the grid, so its columns exist
    // when the layout is loaded.
    SmsLibrary::showMessages(*m_model, 0);
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLSmsLib.ini"), QStringLiteral("Sec_sms"));
    if (!m_grid->loadLayout()) {
        m_grid->view()->setColumnWidth(0, 440);
        m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    }
    // Any change of the current tree item requeries the messages; reload blocks this signal while
    // it rebuilds the tree.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showMessages(); });
    connect(m_grid, &DataGrid::rowActivated, this, &TFManSmsLib::rowActivated);
    // Builds the tree and selects the root.
    reload(0);
    resize(820, 520);
}

TFManSmsLib::~TFManSmsLib()
{
    // A changed column layout is written back on destruction.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
}

QPushButton *TFManSmsLib::button(const char *name) const
{
    return findChild<QPushButton *>(QLatin1String(name));
}

qint64 TFManSmsLib::currentClassId() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    // No current item gives 0, the same as the root.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void TFManSmsLib::selectClass(qint64 classId)
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *target = root;
    // Only the root's direct children are searched. An id that is not found, including 0, leaves
    // the root current; for example, after a category is deleted its id matches nothing and the
    // root is selected.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toLongLong() == classId)
            target = root->child(i);
    m_tree->setCurrentItem(target);
}

void TFManSmsLib::reload(qint64 selectClassId)
{
    // A negative id keeps the category that was current before the rebuild. For example, reload(5)
    // selects category 5, and reload(-1) keeps the current one.
    const qint64 keep = selectClassId >= 0 ? selectClassId : currentClassId();
    {
        // Signals are blocked while the tree is cleared and refilled, so showMessages runs once at
        // the end rather than at each change of current item.
        const QSignalBlocker block(m_tree);
        m_tree->clear();
        auto *root = new QTreeWidgetItem(m_tree, {rootName()});
        root->setData(0, Qt::UserRole, qint64(0));
        try {
            for (const SmsLibrary::Category &c : SmsLibrary::categories()) {
                auto *item = new QTreeWidgetItem(root, {c.name});
                item->setData(0, Qt::UserRole, c.id);
            }
        } catch (const DbError &e) {
            // On a read error the tree keeps the root and any categories added before the error.
            Prompt::error(e.message());
        }
        m_tree->expandAll();
        selectClass(keep);
    }
    showMessages();
}

void TFManSmsLib::showMessages()
{
    // The filter is set before the reload. A failed reload leaves the model as it was, and the
    // count shows its rows.
    SmsLibrary::filterMessages(*m_model, currentClassId());
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_count->setText(QStringLiteral("记录数：%1").arg(m_model->rowCount()));
}

void TFManSmsLib::rowActivated(int row)
{
    if (row < 0)
        return;
    // Double-click chooses in choose mode and edits otherwise.
    if (m_choose)
        BB_chooseClick();
    else
        BB_editClick();
}

void TFManSmsLib::BB_chooseClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // The text is stored on the chosenText property before accept closes the dialog.
    setProperty("chosenText", m_model->value(row, QStringLiteral("SmsContent")).toString());
    accept();
}

void TFManSmsLib::BB_newClick()
{
    // New messages start in the current category; the tree is rebuilt only when the editor is
    // accepted.
    if (WindowRegistry::open(QStringLiteral("TFEditSmsLib"), {{QStringLiteral("classId"), currentClassId()}}, this) ==
        QDialog::Accepted)
        reload(); // a category typed in the editor is new in the tree
}

void TFManSmsLib::BB_editClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (WindowRegistry::open(QStringLiteral("TFEditSmsLib"), {{QStringLiteral("smsId"), m_model->keyAt(row)}}, this) ==
        QDialog::Accepted) {
        reload();
        // The same row index is reselected, clamped to the new last row. For example, row 7 of a
        // list now 5 rows long selects row 4, and an empty list gives -1.
        m_grid->setCurrentRow(qMin(row, m_model->rowCount() - 1));
    }
}

void TFManSmsLib::BB_deleteClick()
{
    QList<qint64> ids;
    for (int row : m_grid->selectedRows())
        ids << m_model->keyAt(row).toLongLong();
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        SmsLibrary::removeMessages(ids);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除失败。\n\r\n\r") + e.message());
        return;
    }
    // Only the messages are requeried, since categories did not change.
    showMessages();
}

void TFManSmsLib::BB_importClick()
{
    // Imports target the current category, and the tree is rebuilt when the dialog is accepted.
    if (WindowRegistry::open(QStringLiteral("TFSmsImport"), {{QStringLiteral("classId"), currentClassId()}}, this) ==
        QDialog::Accepted)
        reload();
}

bool TFManSmsLib::exportMessages(const QString &path)
{
    QString error;
    // The grid writes the file and fills error with the reason when it fails.
    if (!m_grid->exportTo(path, &error)) {
        Prompt::error(QStringLiteral("导出出错：") + error);
        return false;
    }
    Prompt::info(QStringLiteral("导出完成"));
    return true;
}

void TFManSmsLib::BB_exportClick()
{
    const QString excel = QStringLiteral("Excel (*.xlsx)");
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(),
                                                excel + QStringLiteral(";;文本文件 (*.txt)"), &filter);
    if (path.isEmpty())
        return;
    // A path typed without a suffix gets one from the chosen filter: "list" becomes "list.xlsx"
    // with the Excel filter and "list.txt" with the text filter.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == excel ? QStringLiteral(".xlsx") : QStringLiteral(".txt");
    exportMessages(path);
}

void TFManSmsLib::BB_addClassClick()
{
    // A nonzero id is the new category, selected after the rebuild; 0 means nothing was added.
    if (const qint64 id = SmsCategoryActions::add(this))
        reload(id);
}

void TFManSmsLib::BB_editClassClick()
{
    const qint64 id = currentClassId();
    // Id 0 means the root or no item, so there is no category to edit.
    if (!id) {
        Prompt::info(QStringLiteral("请选择要修改的短信类别。"));
        return;
    }
    if (SmsCategoryActions::edit(this, id))
        reload(id);
}

void TFManSmsLib::BB_deleteClassClick()
{
    const qint64 id = currentClassId();
    if (!id) {
        Prompt::info(QStringLiteral("请选择要删除的短信类别。"));
        return;
    }
    // After a deletion the root is selected, because the deleted id is gone.
    if (SmsCategoryActions::remove(this, id))
        reload(0);
}

void TFManSmsLib::BB_manClassClick()
{
    // QPointer becomes null if the list is destroyed while exec runs, and deleting a null pointer
    // afterwards does nothing.
    QPointer<SmsCategoryList> list = new SmsCategoryList(this);
    // Window-modal, so it blocks only this dialog and its parent windows.
    list->setWindowModality(Qt::WindowModal);
    list->exec();
    delete list;
    reload(); // renamed or deleted there, or both
}
