#pragma once

#include "common/PhoneNumber.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QThread>
#include <atomic>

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
QList<Entry> entriesFor(const QString &mobile, const QString &telephone,
                        const CityTable &cities = CityTable::shipped());

// Brings the entries of changed customers up to date; returns how many customers were re-indexed. Works in
// chunks of its own transactions, so a catch-up over a large file never holds the write lock for long; stops
// between chunks when *stop becomes true.
int refresh(QSqlDatabase db = Db::connection(), const CityTable &cities = CityTable::shipped(),
            const std::atomic_bool *stop = nullptr);

// The first start on a large file (or after a big import) has every customer to index. This runs that
// catch-up on a thread of its own; lookups meanwhile use what is indexed and the text search instead of
// waiting. Stopping asks the thread to end after its current chunk and waits for it.
class CatchUp
{
public:
    CatchUp();
    ~CatchUp();
    CatchUp(const CatchUp &) = delete;
    CatchUp &operator=(const CatchUp &) = delete;
    void start();
    void stop();
    bool running() const;

private:
    std::atomic_bool m_stop{false};
    QThread *m_thread = nullptr;
};

// Customer ids for the caller, in id order, at most limit of them.
QList<qint64> find(const PhoneNumber::Parts &caller, int limit = 50, QSqlDatabase db = Db::connection(),
                   const CityTable &cities = CityTable::shipped());

} // namespace CustomerPhoneIndex
