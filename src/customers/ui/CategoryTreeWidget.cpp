/*
 * Mirrors a CategoryTree in a QTreeWidget, each item carrying its category id in Qt::UserRole.
 * Every change goes to m_tree first; adds, deletes and moves then rebuild the whole widget through
 * reload and reselect. m_changed records that something was stored. m_loading silences the item
 * signals while reload fills the tree, so rebuilding neither renames anything nor reports
 * selection changes. Database errors are shown to the operator instead of being passed on.
 */
#include "CategoryTreeWidget.h"

#include "common/Prompt.h"
#include "data/DbError.h"

#include <QDropEvent>
#include <QHeaderView>

CategoryTreeWidget::CategoryTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // Editing starts only from the edit key or a click on the already selected item.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            emit selectedChanged(selectedId());
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (m_loading)
            return;
        const qint64 id = item->data(0, Qt::UserRole).toLongLong();
        // A name equal to the stored one stores nothing and leaves m_changed as it was.
        if (item->text(0) == m_tree.name(id))
            return;
        try {
            m_tree.rename(id, item->text(0));
            m_changed = true;
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    });
    reload();
}

void CategoryTreeWidget::reload()
{
    // Taken before clear() destroys the items; 0 (nothing selected) restores nothing.
    const qint64 keep = selectedId();
    m_loading = true;
    m_tree.reload();
    clear();
    // Depth-first from root id 0, in the order m_tree.children gives; the std::function lets the
    // lambda call itself.
    std::function<void(QTreeWidgetItem *, qint64)> fill = [&](QTreeWidgetItem *parentItem, qint64 parentId) {
        for (qint64 id : m_tree.children(parentId)) {
            auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
            item->setText(0, m_tree.name(id));
            item->setData(0, Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            fill(item, id);
        }
    };
    fill(nullptr, 0);
    expandAll();
    m_loading = false;
    // Runs after m_loading is cleared, so the restored selection emits selectedChanged.
    if (keep)
        select(keep);
}

QTreeWidgetItem *CategoryTreeWidget::itemOf(qint64 id) const
{
    // Walks every item depth-first and only reads them, so the cost grows with the tree's size.
    QTreeWidgetItemIterator it(const_cast<CategoryTreeWidget *>(this));
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id)
            return *it;
    return nullptr;
}

qint64 CategoryTreeWidget::selectedId() const
{
    return currentItem() ? currentItem()->data(0, Qt::UserRole).toLongLong() : 0;
}

QString CategoryTreeWidget::selectedName() const
{
    return currentItem() ? currentItem()->text(0) : QString();
}

void CategoryTreeWidget::select(qint64 id)
{
    if (QTreeWidgetItem *item = itemOf(id))
        setCurrentItem(item);
}

void CategoryTreeWidget::addSibling()
{
    try {
        // With nothing selected selectedId is 0, which the header documents as making a top-level
        // category.
        const qint64 id = m_tree.addSibling(selectedId());
        m_changed = true;
        reload();
        // Selected only after reload, because reload has replaced every item.
        select(id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

void CategoryTreeWidget::addChild()
{
    try {
        const qint64 id = m_tree.addChild(selectedId());
        m_changed = true;
        reload();
        select(id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

void CategoryTreeWidget::renameSelected()
{
    if (currentItem())
        editItem(currentItem(), 0);
}

void CategoryTreeWidget::deleteSelected()
{
    const qint64 id = selectedId();
    if (!id || !Prompt::ask(QStringLiteral("确定要删除目录:") + selectedName() + QStringLiteral("？")))
        return;
    try {
        // remove refuses with a reason instead of deleting children or customers along with the
        // category; only Removed reloads.
        switch (m_tree.remove(id)) {
        case CategoryTree::RemoveResult::HasChildren:
            Prompt::warning(QStringLiteral("该目录下有子目录，请先删除该目录下的所有子目录。"));
            return;
        case CategoryTree::RemoveResult::HasCustomers:
            Prompt::warning(QStringLiteral("该目录下有人员数据，请先删除该目录下的人员数据。"));
            return;
        case CategoryTree::RemoveResult::Removed:
            m_changed = true;
            reload();
            return;
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

bool CategoryTreeWidget::moveNode(qint64 id, qint64 newParent)
{
    try {
        // A refused move returns false with nothing reloaded.
        if (!m_tree.moveUnder(id, newParent))
            return false;
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    m_changed = true;
    reload();
    select(id);
    return true;
}

void CategoryTreeWidget::dropEvent(QDropEvent *event)
{
    // The table decides, not the widget: only a drop onto an existing category that is not the dragged
    // one's descendant changes anything.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    const qint64 id = selectedId();
    // Ignoring the drop action keeps QTreeWidget from moving the item itself. The widget only
    // changes through moveNode's reload, and the current item stands for the dragged one.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (target && id)
        moveNode(id, target->data(0, Qt::UserRole).toLongLong());
}
