#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The category tree of S_ClassType. A snapshot is read once and answers the tree questions; the changes
// write straight to the table and refresh the snapshot.
class CategoryTree
{
public:
    struct Node {
        qint64 id = 0;
        QString name;
        qint64 parentId = 0; // 0: top level (null, or a row that names itself or a missing parent)
    };
    enum class RemoveResult { Removed, HasChildren, HasCustomers };

    // Every window that shows or picks categories reads one; a database without any gets its first here.
    CategoryTree();
    void reload();

    const QList<Node> &nodes() const { return m_nodes; }
    bool contains(qint64 id) const { return m_index.contains(id); }
    QString name(qint64 id) const;
    QList<qint64> children(qint64 id) const; // 0: the top-level nodes
    // The node and all its descendants, depth first; safe against loops in the stored parents.
    QList<qint64> withDescendants(qint64 id) const;
    bool isDescendant(qint64 candidate, qint64 ofNode) const;

    // A customer needs a category: a database without any gets this one the first time a tree is read (any
    // engine, any program, old databases too, so it is not part of creating the schema). Returns the id of
    // the first category. Throws DbError.
    static qint64 ensureFirst();
    static QString firstCategoryName() { return QStringLiteral("默认目录"); }

    qint64 addSibling(qint64 of);   // "新目录"; of 0 (nothing selected): a top-level category
    qint64 addChild(qint64 parent); // parent's name + "的子目录"; parent 0: a top-level "新目录"
    void rename(qint64 id, const QString &name);
    RemoveResult remove(qint64 id);
    // Re-parents a node; false when the target is the node itself or one of its descendants.
    bool moveUnder(qint64 id, qint64 newParent);

    // The default category for new customers ("nodeid.ini" in the home); 0 when unset.
    static qint64 defaultNode();
    static bool setDefaultNode(qint64 id);

private:
    qint64 insert(const QString &name, qint64 parentId);

    QList<Node> m_nodes;
    QHash<qint64, int> m_index;
    QHash<qint64, QList<qint64>> m_children;
};
