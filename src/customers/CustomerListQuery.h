#pragma once

#include "common/Clock.h"
#include "data/PagedQueryModel.h"

#include <QDate>
#include <QList>
#include <QSet>

// The customer grid: its columns and titles, its source (customers whose category is missing stay
// listed), the category and not-contacted filters and the row colours.
namespace CustomerListQuery {

QList<PagedQueryModel::Column> columns();
// Sets the source, the formatter and the default sort; the caller reloads.
void setup(PagedQueryModel &model);
// The list's condition on S_CustomInfo under the alias c, with its bound values: customers of the given
// categories (empty: all), optionally only those not contacted for more than days days (ignored when
// days < 1). Empty where: every customer.
struct Filter {
    QString where;
    QVariantList values;
};
Filter filter(const QList<qint64> &nodeIds, int notContactedDays = 0, const QDate &today = Clock::current().today());
// Sets that condition on the model.
void setFilter(PagedQueryModel &model, const QList<qint64> &nodeIds, int notContactedDays = 0,
               const QDate &today = Clock::current().today());

} // namespace CustomerListQuery
