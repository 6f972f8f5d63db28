#pragma once

#include "customers/CategoryTree.h"

#include <QTreeWidget>

// The category tree as a widget: names edited in place, a drag onto another category re-parents (never
// onto the dragged category's own descendants), and the add/rename/delete commands with their questions.
class CategoryTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CategoryTreeWidget(QWidget *parent = nullptr);

    void reload();
    const CategoryTree &tree() const { return m_tree; }
    qint64 selectedId() const; // 0 when none
    QString selectedName() const;
    void select(qint64 id);
    bool changed() const { return m_changed; }

    // The commands. With nothing selected the two adds make a top-level category; the others need one.
    void addSibling();
    void addChild();
    void renameSelected();
    void deleteSelected();
    // Used by drag and drop and by tests.
    bool moveNode(qint64 id, qint64 newParent);

signals:
    void selectedChanged(qint64 id);

protected:
    void dropEvent(QDropEvent *event) override;

private:
    QTreeWidgetItem *itemOf(qint64 id) const;

    CategoryTree m_tree;
    bool m_loading = false;
    bool m_changed = false;
};
