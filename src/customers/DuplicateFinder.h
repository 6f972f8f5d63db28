#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "data/PagedQueryModel.h"

// The five duplicate groupings: every member of each group of customers sharing a value, sorted by that
// value. Empty values never make a group. Name plus telephone compares the two columns as a pair.
namespace DuplicateFinder {

enum class Kind { Mobile, NameAndTel, Name, Tel, Email };

// The choices of the duplicates window, in Kind order.
QStringList captions();

struct Where {
    QString sql; // over the customer grid's source (c = S_CustomInfo)
    QList<PagedQueryModel::SortKey> sort;
};
Where where(Kind kind);

// Filters and sorts a model set up by CustomerListQuery; the caller reloads.
void apply(PagedQueryModel &model, Kind kind);
// The members' keys in the listed order.
QList<qint64> ids(Kind kind);

} // namespace DuplicateFinder
