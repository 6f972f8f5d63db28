/*
 * Shows a CategoryTreeWidget as a picker. The command button stores the selected id in m_nodeId
 * and accepts only when that id is nonzero. Double-clicking an item clicks the same button, so the
 * same check applies there too.
 */
#include "NodePicker.h"

#include "CategoryTreeWidget.h"

#include "common/Prompt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

NodePicker::NodePicker(const QString &title, const QString &command, QWidget *parent)
    : QDialog(parent)
    , m_tree(new CategoryTreeWidget(this))
    , m_ok(new QPushButton(command, this))
{
    setWindowTitle(title);
    // Dragging and renaming are turned off so that picking cannot change the tree.
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ok->setObjectName(QStringLiteral("BB_ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_nodeId = m_tree->selectedId();
        // 0 means nothing is selected: a warning is shown and the dialog stays open.
        if (!m_nodeId) {
            Prompt::warning(QStringLiteral("请选择目录！"));
            return;
        }
        accept();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, m_ok, &QPushButton::click);
    resize(320, 420);
}
