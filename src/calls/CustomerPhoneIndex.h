#pragma once

#include "common/PhoneNumber.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include "data/Db.h"

// Finds customers by a caller's number through S_CustomPhone (see CallSchema): exact numbers and numbers
// without their area code through the index; a text search of the mobile and telephone fields only when
// the index finds nobody.
namespace CustomerPhoneIndex {

// The index entries of one customer. Kind 'F' is a whole number (mobile or area code + local number),
// 'L' the local part of a long-distance number, 'B' a number written without an area code.
struct Entry {
    QString phone;
    char kind = 'F';
    bool operator==(const Entry &) const = default;
};
QList<Entry> entriesFor(const QString &mobile, const QString &telephone, const CityTable &cities = CityTable::shipped());

// Brings the entries of changed customers up to date; returns how many customers were re-indexed.
int refresh(QSqlDatabase db = Db::connection(), const CityTable &cities = CityTable::shipped());

// Customer ids for the caller, in id order, at most limit of them.
QList<qint64> find(const PhoneNumber::Parts &caller, int limit = 50, QSqlDatabase db = Db::connection(),
                   const CityTable &cities = CityTable::shipped());

} // namespace CustomerPhoneIndex
