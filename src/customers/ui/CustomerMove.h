#pragma once

#include <QList>
#include <functional>

class DataGrid;
class QWidget;

// The customer lists' "移入其它目录(&M)": the operator picks a category, the chosen customers move into it,
// the list reloads and the count is shown. Nothing happens without a chosen row or when the pick is cancelled.
void moveChosenCustomers(QWidget *parent, const DataGrid &grid, const QList<qint64> &ids,
                         const std::function<void()> &reload);
