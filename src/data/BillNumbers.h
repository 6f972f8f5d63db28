#pragma once

#include "data/Db.h"

#include <QDate>
#include <QString>
#include <optional>

// Bill numbers: "yyyyMMdd" of the day and a 4-digit serial, one series per book. The caller takes a number
// inside the transaction that writes the bill and retries on a unique conflict (another station took it).
namespace BillNumbers {

enum class Book {
    Purchases, // S_BuyMaster.BuyNo
    Sales      // S_SaleMaster.SaleNo
};

// The serial after the highest of that day, or nothing when 9999 is taken. Only 12-character numbers of the
// day whose serial is four digits count.
std::optional<QString> next(Book book, const QDate &day, QSqlDatabase db = Db::connection());

// How many times a save tries again after a unique conflict on its number.
constexpr int kAttempts = 10;

} // namespace BillNumbers
