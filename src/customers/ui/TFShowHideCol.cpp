/*
 * Lets the user tick which columns of a DataGrid are visible. The constructor fills a check list
 * from the grid's horizontal header in on-screen order and keeps each entry's model column in
 * Qt::UserRole, so the visual order never has to be mapped back later. BB_okClick compares each
 * tick with the header's hidden state and passes only the differing columns to the grid. chooseFor
 * checks the grid, its model and right L14 before running the dialog modally.
 */
#include "TFShowHideCol.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "data/DataModule.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListWidget>
#include <QVBoxLayout>

TFShowHideCol::TFShowHideCol(DataGrid *grid, QWidget *parent)
    : QDialog(parent)
    , m_grid(grid)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("TFShowHideCol"));
    setWindowTitle(QStringLiteral("显示/隐藏列"));
    m_list->setObjectName(QStringLiteral("CheckList"));
    const QHeaderView *header = grid->view()->horizontalHeader();
    const QAbstractItemModel *model = grid->model();
    // Walks visual positions, so the list follows the user's column order; logicalIndex gives the
    // model column, e.g. a column dragged to the front is listed first even if its model index is
    // 5. With no model the list stays empty.
    for (int v = 0; model && v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        auto *item = new QListWidgetItem(model->headerData(column, Qt::Horizontal).toString(), m_list);
        item->setData(Qt::UserRole, column);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A hidden column starts unticked, a shown one ticked.
        item->setCheckState(header->isSectionHidden(column) ? Qt::Unchecked : Qt::Checked);
    }
    QPushButton *all = namedButton(this, "BB_all", QStringLiteral("全选"));
    QPushButton *none = namedButton(this, "BB_none", QStringLiteral("全不选"));
    QPushButton *ok = namedButton(this, "BB_ok", QStringLiteral("确定(&O)"));
    QPushButton *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(all, QDialogButtonBox::ActionRole);
    box->addButton(none, QDialogButtonBox::ActionRole);
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    const auto tickAll = [this](Qt::CheckState state) {
        for (int r = 0; r < m_list->count(); ++r)
            m_list->item(r)->setCheckState(state);
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    connect(ok, &QPushButton::clicked, this, &TFShowHideCol::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(box);
    resize(280, 460);
}

void TFShowHideCol::BB_okClick()
{
    bool any = false;
    for (int r = 0; r < m_list->count(); ++r)
        any = any || m_list->item(r)->checkState() == Qt::Checked;
    // A grid without a column has no header left to bring columns back with.
    if (!any) {
        Prompt::warning(QStringLiteral("请至少选择一列。"));
        return;
    }
    const QHeaderView *header = m_grid->view()->horizontalHeader();
    for (int r = 0; r < m_list->count(); ++r) {
        // Rows are matched by the stored model column, not by their place in the list.
        const int column = m_list->item(r)->data(Qt::UserRole).toInt();
        const bool hide = m_list->item(r)->checkState() != Qt::Checked;
        if (header->isSectionHidden(column) != hide)
            m_grid->setColumnHidden(column, hide);
    }
    accept();
}

bool TFShowHideCol::chooseFor(DataGrid *grid, QWidget *parent)
{
    // No grid, no model or a user forbidden L14 gives false without showing anything; otherwise
    // true only when the dialog closed through OK, which needs at least one ticked column.
    if (!grid || !grid->model() || DataModule::instance().isForbidden(QStringLiteral("L14")))
        return false;
    TFShowHideCol dialog(grid, parent);
    return dialog.exec() == QDialog::Accepted;
}
