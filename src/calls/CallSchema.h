#pragma once

#include <QSqlDatabase>

#include "data/Db.h"

// Tables the call handling adds to the database: S_CustomPhone, every customer's telephone numbers in
// normalised form with an index, and S_CustomPhoneDirty, the customers whose numbers changed since the last
// lookup (filled by triggers on S_CustomInfo, so every writer of customers keeps the index in step).
namespace CallSchema {
// Creates what is missing; a new index table is filled on the next lookup. Safe to call any number of times.
void ensure(QSqlDatabase db = Db::connection());
} // namespace CallSchema
