#pragma once

#include <QDialog>

class CategoryTreeWidget;
class QPushButton;

// A category picker: the tree and one command; the chosen ClassId is in nodeId after Accepted.
class NodePicker : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(qint64 nodeId READ nodeId)
public:
    NodePicker(const QString &title, const QString &command, QWidget *parent = nullptr);
    qint64 nodeId() const { return m_nodeId; }
    CategoryTreeWidget *tree() const { return m_tree; }
    QPushButton *okButton() const { return m_ok; }

private:
    CategoryTreeWidget *m_tree;
    QPushButton *m_ok;
    qint64 m_nodeId = 0;
};
