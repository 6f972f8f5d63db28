/*
 * Ties the list grid, the category picker and CustomerRepository together for one move command.
 * The grid is consulted only for whether any row is chosen; the ids passed in decide what moves.
 */
#include "CustomerMove.h"

#include "TFSaveAsNode.h"

#include "app/ui/DataGrid.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "data/DbError.h"

void moveChosenCustomers(QWidget *parent, const DataGrid &grid, const QList<qint64> &ids,
                         const std::function<void()> &reload)
{
    if (grid.currentRow() < 0 && grid.selectedRows().isEmpty()) {
        Prompt::warning(QStringLiteral("请选择要移动的客户。"));
        return;
    }
    TFSaveAsNode picker(parent);
    if (picker.exec() != QDialog::Accepted)
        return;
    int moved = 0;
    try {
        // A DbError leaves the list as it was, with no reload.
        moved = CustomerRepository::move(ids, picker.nodeId());
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    reload();
    Prompt::info(QStringLiteral("操作完成。\n\r\n\r共移动了%1条记录。").arg(moved));
}
