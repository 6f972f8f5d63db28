/*
 * Shows a PagedQueryModel, set up by FollowUps, in a DataGrid. It hides the key columns, marks
 * newest-first sorting and loads the saved layout. Edits go through TFEditHis and deletes through
 * FollowUps::remove; each successful change re-reads the model and emits changed.
 */
#include "FollowUpGrid.h"

#include "TFEditHis.h"

#include "common/Prompt.h"
#include "customers/FollowUps.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>

FollowUpGrid::FollowUpGrid(QWidget *parent)
    : DataGrid(parent)
    , m_model(new PagedQueryModel(this))
{
    FollowUps::setupModel(*m_model);
    setModel(m_model);
    setLayoutFile(QStringLiteral("GLCustomHis.ini"), QStringLiteral("Sec_his"));
    // The keys are for the program, not for reading; hiding them is no change of the user's layout.
    {
        // Blocking the header's signals for this scope keeps the hiding from reaching anything
        // connected to them.
        const QSignalBlocker quiet(view()->horizontalHeader());
        for (const char *field : {"customId", "CHistoryId"})
            view()->setColumnHidden(m_model->columnOf(QLatin1String(field)), true);
    }
    // The rows come newest first.
    view()->horizontalHeader()->setSortIndicator(m_model->columnOf(QStringLiteral("recTime")), Qt::DescendingOrder);
    // Loaded last, after the keys are hidden and the sort indicator is set.
    loadLayout();
}

void FollowUpGrid::reread()
{
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
}

QList<qint64> FollowUpGrid::selectedIds() const
{
    QList<qint64> ids;
    try {
        for (int r : selectedRows())
            ids << m_model->keyAt(r).toLongLong();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        // Any read failure empties the list, so callers never act on only part of the selection.
        ids.clear();
    }
    return ids;
}

qint64 FollowUpGrid::currentId() const
{
    // 0 means there is no current row, and editCurrent treats it as nothing to edit.
    return currentRow() < 0 ? 0 : m_model->keyAt(currentRow()).toLongLong();
}

qint64 FollowUpGrid::currentCustomer() const
{
    return currentRow() < 0 ? 0 : m_model->value(currentRow(), QStringLiteral("customId")).toLongLong();
}

bool FollowUpGrid::editCurrent(const QString &title)
{
    const qint64 id = currentId();
    if (!id)
        return false;
    TFEditHis editor({{QStringLiteral("historyId"), id}, {QStringLiteral("title"), title}}, this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    reread();
    // After the re-read, the edited row is found again by its key, since its position may have
    // moved.
    setCurrentRow(m_model->rowOfKey(id));
    emit changed();
    return true;
}

bool FollowUpGrid::deleteChosen()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return false;
    try {
        FollowUps::remove(ids);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        // On failure the grid is not re-read and changed is not emitted.
        return false;
    }
    reread();
    emit changed();
    return true;
}

void FollowUpGrid::offerLayoutSave()
{
    // Asks only when the layout changed; declining leaves the saved layout as it was.
    if (layoutChanged() && Prompt::ask(QStringLiteral("交流记录列表布局已经改变，保存当前布局吗？")))
        saveLayout();
}
