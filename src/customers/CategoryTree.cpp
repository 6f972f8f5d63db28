/*
 * Keeps an in-memory snapshot of the S_ClassType rows and answers tree questions from it, while
 * every change is written straight to the table and followed by reload so the snapshot matches
 * again. The constructor first makes sure a category exists, then reads the snapshot. m_nodes
 * holds the rows in ClassId order, m_index maps an id to its position in m_nodes, and m_children
 * maps a parent id (0 for the top level) to its child ids. The default category for new customers
 * lives in a small file in the application home, not in the table.
 */
#include "CategoryTree.h"

#include "common/AppHome.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QFile>
#include <QSet>

CategoryTree::CategoryTree()
{
    // A failure to create the first category is only logged, so the tree is still read with
    // whatever the table holds.
    try {
        ensureFirst();
    } catch (const DbError &e) {
        qWarning("first category: %s", qPrintable(e.message()));
    }
    reload();
}

void CategoryTree::reload()
{
    // The three containers are rebuilt together because m_index positions are only valid against
    // the m_nodes they were built with.
    m_nodes.clear();
    m_index.clear();
    m_children.clear();
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT ClassId, nodeName, prentId FROM S_ClassType ORDER BY ClassId"));
    while (q.next()) {
        Node n;
        n.id = q.value(0).toLongLong();
        n.name = q.value(1).toString();
        n.parentId = q.value(2).isNull() ? 0 : q.value(2).toLongLong();
        // The position is taken before the append, so it equals the index the node gets in
        // m_nodes.
        m_index.insert(n.id, m_nodes.size());
        m_nodes << n;
    }
    // Parents are checked only after every row is read, since a parent can have a higher ClassId
    // than its child. Each node goes into exactly one children list, and those lists keep ClassId
    // order.
    for (Node &n : m_nodes) {
        if (n.parentId == n.id || !m_index.contains(n.parentId))
            n.parentId = 0;
        m_children[n.parentId] << n.id;
    }
}

QString CategoryTree::name(qint64 id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? QString() : m_nodes.at(*it).name;
}

QList<qint64> CategoryTree::children(qint64 id) const
{
    return m_children.value(id);
}

QList<qint64> CategoryTree::withDescendants(qint64 id) const
{
    QList<qint64> out;
    if (!contains(id))
        return out;
    // Parent loops longer than one step (A under B, B under A) survive reload; the seen set stops
    // the walk from going round them forever.
    QSet<qint64> seen;
    QList<qint64> stack{id};
    while (!stack.isEmpty()) {
        const qint64 n = stack.takeLast();
        if (seen.contains(n))
            continue;
        seen.insert(n);
        out << n;
        const QList<qint64> kids = children(n);
        // Children are pushed in reverse so takeLast pops them in stored order: node 2 with
        // children 5 and 7 gives the stack [7, 5], and the output runs 2, 5, 5's subtree, then 7.
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
            stack << *it;
    }
    return out;
}

bool CategoryTree::isDescendant(qint64 candidate, qint64 ofNode) const
{
    // withDescendants lists the node itself first, so equality is excluded to keep a node from
    // being its own descendant.
    return candidate != ofNode && withDescendants(ofNode).contains(candidate);
}

qint64 CategoryTree::insert(const QString &name, qint64 parentId)
{
    // A parent of 0 or less is stored as a typed NULL, which reload reads back as the top level.
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, ?)"),
                            {name, parentId > 0 ? QVariant(parentId) : QVariant(QMetaType(QMetaType::LongLong))});
    const qint64 id = Sql::lastInsertId(q);
    reload();
    return id;
}

qint64 CategoryTree::ensureFirst()
{
    Transaction tx;
    // MIN over an empty table returns NULL, which sends the code on to insert the first category
    // inside the same transaction.
    const QVariant first = Sql::scalar(QStringLiteral("SELECT MIN(ClassId) FROM S_ClassType"));
    if (!first.isNull() && first.isValid()) {
        tx.commit();
        return first.toLongLong();
    }
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, ?)"),
                            {firstCategoryName(), QVariant(QMetaType(QMetaType::LongLong))});
    const qint64 id = Sql::lastInsertId(q);
    tx.commit();
    return id;
}

qint64 CategoryTree::addSibling(qint64 of)
{
    const auto it = m_index.constFind(of);
    // An unknown id, such as 0 when nothing is selected, yields parent 0 and so a top-level
    // category.
    return insert(QStringLiteral("新目录"), it == m_index.constEnd() ? 0 : m_nodes.at(*it).parentId);
}

qint64 CategoryTree::addChild(qint64 parent)
{
    if (!contains(parent))
        return insert(QStringLiteral("新目录"), 0);
    return insert(name(parent) + QStringLiteral("的子目录"), parent);
}

void CategoryTree::rename(qint64 id, const QString &newName)
{
    Sql::run(QStringLiteral("UPDATE S_ClassType SET nodeName = ? WHERE ClassId = ?"), {newName, id});
    reload();
}

CategoryTree::RemoveResult CategoryTree::remove(qint64 id)
{
    // Only direct children count; a self-parented row is excluded, matching reload, which places
    // such a row at the top level.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_ClassType WHERE prentId <> ClassId AND prentId = ?"), {id}) >
        0)
        return RemoveResult::HasChildren;
    // Customers point at their category through nodeId, so a category still in use is kept.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE nodeId = ?"), {id}) > 0)
        return RemoveResult::HasCustomers;
    Sql::run(QStringLiteral("DELETE FROM S_ClassType WHERE ClassId = ?"), {id});
    reload();
    return RemoveResult::Removed;
}

bool CategoryTree::moveUnder(qint64 id, qint64 newParent)
{
    // Rejects unknown ids and any move under the node itself or its own subtree, which would cut
    // that branch off from the top level.
    if (!contains(id) || !contains(newParent) || id == newParent || isDescendant(newParent, id))
        return false;
    Sql::run(QStringLiteral("UPDATE S_ClassType SET prentId = ? WHERE ClassId = ?"), {newParent, id});
    reload();
    return true;
}

qint64 CategoryTree::defaultNode()
{
    QFile f(AppHome::filePath(QStringLiteral("nodeid.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Only the first line is read; a missing file gives 0, and text that is not a number also
    // gives 0 through toLongLong.
    return QString::fromLatin1(f.readLine()).trimmed().toLongLong();
}

bool CategoryTree::setDefaultNode(qint64 id)
{
    QFile f(AppHome::filePath(QStringLiteral("nodeid.ini")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The id is written as one CRLF-ended line; false when the file cannot be opened or nothing is
    // written.
    return f.write(QByteArray::number(id) + "\r\n") > 0;
}
