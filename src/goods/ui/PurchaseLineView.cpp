/*
 * A table view for the bill lines in which Enter walks across the row's visible cells in on-screen
 * order, both from an idle cell and when an editor commits, and emits newLineWanted past the last
 * cell. cancelEdit closes an open editor without committing its text.
 */
#include "PurchaseLineView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

PurchaseLineView::PurchaseLineView(QWidget *parent)
    : QTableView(parent)
{
    // Any key press opens an editor, so a value can be typed straight into the current cell.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void PurchaseLineView::moveToNextCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    const QHeaderView *header = horizontalHeader();
    // Walks visual positions, so a moved column is visited where it appears on screen; hidden
    // columns are skipped. For example, from visual 3 with visual 4 hidden, the cursor goes to
    // visual 5.
    for (int v = header->visualIndex(current.column()) + 1; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        if (!isColumnHidden(column)) {
            setCurrentIndex(current.siblingAtColumn(column));
            return;
        }
    }
    // No visible cell is left to the right, so the window is asked for a new line.
    emit newLineWanted();
}

void PurchaseLineView::cancelEdit()
{
    if (state() != EditingState)
        return;
    // The open editor is found as the focus widget inside the viewport; closing it with NoHint
    // neither commits its text nor moves the cursor.
    QWidget *editor = QApplication::focusWidget();
    if (editor && viewport()->isAncestorOf(editor))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void PurchaseLineView::keyPressEvent(QKeyEvent *event)
{
    // Enter during an edit goes to the editor instead; its delegate ends the edit through
    // closeEditor below.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        moveToNextCell();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PurchaseLineView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate ends an edit with SubmitModelCache on Enter.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        // The hint is replaced by NoHint so the base class takes no further action on the model,
        // and the cursor then moves on by this view's rule.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveToNextCell();
        return;
    }
    QTableView::closeEditor(editor, hint);
}
