#pragma once

#include <QTableView>

// The bill's line grid: Enter moves to the next cell, also out of an open editor; Enter in the last cell asks
// for a new line (the window decides whether the bill takes one).
class PurchaseLineView : public QTableView
{
    Q_OBJECT
public:
    explicit PurchaseLineView(QWidget *parent = nullptr);

    // Moves to the next shown cell of the row, or asks for a new line from the last one.
    void moveToNextCell();
    // Closes an open editor without writing what it holds.
    void cancelEdit();

signals:
    void newLineWanted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};
