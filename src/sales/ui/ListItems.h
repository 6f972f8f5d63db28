#pragma once

#include "common/Money.h"

#include <QStandardItem>
#include <QStandardItemModel>

// Rows of the receipts and fees lists. A click on a column title sorts the model in place, so a row finds
// its record by the id it carries, never by its position, and sorts by value (dates, amounts) rather than
// by the text shown.
namespace ListItems {
constexpr int IdRole = Qt::UserRole + 1;
constexpr int SortRole = Qt::UserRole + 2;

inline QStandardItem *item(const QString &text, const QVariant &sortKey)
{
    auto *i = new QStandardItem(text);
    i->setData(sortKey, SortRole);
    i->setEditable(false);
    return i;
}

inline QStandardItem *money(qint64 fen)
{
    QStandardItem *i = item(Money::format(fen), fen);
    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

inline qint64 idAt(const QStandardItemModel &model, int row)
{
    return row >= 0 && row < model.rowCount() ? model.item(row, 0)->data(IdRole).toLongLong() : 0;
}
} // namespace ListItems
