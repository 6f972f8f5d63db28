/*
 * Lists all customer types in a read-only table and opens TFEditType to add or edit one, or
 * deletes the current one after a confirmation. Each row keeps the type's id in the Qt::UserRole
 * data of its first cell, which currentId reads back. Every successful change sets m_changed and
 * rebuilds the table from CustomerTypes::all(). The close button turns m_changed into an Accepted
 * result.
 */
#include "TFManType.h"

#include "TFEditType.h"

#include "common/Money.h"
#include "common/Prompt.h"
#include "customers/CustomerTypes.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFManType::TFManType(QWidget *parent)
    : QDialog(parent)
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFManType"));
    setWindowTitle(QStringLiteral("维护客户类型"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("客户类型"), QStringLiteral("费用"), QStringLiteral("备注")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QHBoxLayout;
    auto add = [&](const char *name, const QString &text, void (TFManType::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add("BB_append", QStringLiteral("新增(&A)"), &TFManType::BB_appendClick);
    add("BB_edit", QStringLiteral("修改(&E)"), &TFManType::BB_editClick);
    add("BB_delete", QStringLiteral("删除(&D)"), &TFManType::BB_deleteClick);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    buttons->addWidget(close);
    // Closing with this button returns Accepted after any add, edit or delete, so a caller can
    // tell that the types changed.
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? Accepted : Rejected); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFManType::BB_editClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    reload();
    resize(480, 360);
}

void TFManType::reload()
{
    const QList<CustomerTypes::Type> types = CustomerTypes::all();
    // setRowCount trims or extends the table and setItem replaces every cell, so rows left over
    // from a longer list disappear.
    m_grid->setRowCount(int(types.size()));
    for (int r = 0; r < types.size(); ++r) {
        auto *name = new QTableWidgetItem(types.at(r).name);
        name->setData(Qt::UserRole, types.at(r).id);
        m_grid->setItem(r, 0, name);
        m_grid->setItem(r, 1, new QTableWidgetItem(Money::format(types.at(r).feeFen)));
        m_grid->setItem(r, 2, new QTableWidgetItem(types.at(r).remark));
    }
}

qint64 TFManType::currentId() const
{
    const int r = m_grid->currentRow();
    // 0 stands for no current row, or for a row whose first cell is missing; every button slot
    // stops on 0.
    return r >= 0 && m_grid->item(r, 0) ? m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TFManType::BB_appendClick()
{
    TFEditType editor(0, this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
    }
}

void TFManType::BB_editClick()
{
    if (!currentId())
        return;
    TFEditType editor(currentId(), this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
    }
}

void TFManType::BB_deleteClick()
{
    if (!currentId() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        // A DbError is shown and the table keeps its rows; only a successful remove rebuilds it.
        CustomerTypes::remove(currentId());
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    m_changed = true;
    reload();
}
