/*
 * Works out the next bill number of a day for the purchase or sale book by reading that day's
 * existing numbers from the highest down.
 */
#include "data/BillNumbers.h"

#include "data/Sql.h"

#include <algorithm>

namespace BillNumbers {
namespace {

constexpr int kSerialDigits = 4;
constexpr int kMaxSerial = 9999;

} // namespace

std::optional<QString> next(Book book, const QDate &day, QSqlDatabase db)
{
    // The numbers of a day are one key range of the number index, read from the top down until the first
    // whose serial is all digits.
    const QString sql = book == Book::Purchases
                            ? QStringLiteral("SELECT BuyNo FROM S_BuyMaster WHERE BuyNo >= ? AND BuyNo <= ? "
                                             "AND LENGTH(BuyNo) = 12 ORDER BY BuyNo DESC")
                            : QStringLiteral("SELECT SaleNo FROM S_SaleMaster WHERE SaleNo >= ? AND SaleNo <= ? "
                                             "AND LENGTH(SaleNo) = 12 ORDER BY SaleNo DESC");
    const QString prefix = day.toString(QStringLiteral("yyyyMMdd"));
    // The bounds are the day's prefix followed by 0000 and 9999; compared as strings they also let
    // in serials with other characters, such as "1A00", which is why the loop checks each one.
    QSqlQuery q = Sql::exec(sql, {prefix + QStringLiteral("0000"), prefix + QStringLiteral("9999")}, db);
    int highest = 0;
    while (q.next()) {
        const QString no = q.value(0).toString();
        if (!no.startsWith(prefix) || no.size() != prefix.size() + kSerialDigits)
            continue;
        const bool digits = std::all_of(no.cbegin() + prefix.size(), no.cend(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        // Rows come highest first, so the first all-digit serial is the highest; e.g. 0041 gives
        // the prefix plus "0042", and a day with no numbers gives "0001".
        if (digits) {
            highest = no.mid(prefix.size()).toInt();
            break;
        }
    }
    // With 9999 taken there is no four-digit serial left, so nothing is returned.
    if (highest >= kMaxSerial)
        return std::nullopt;
    return prefix + QStringLiteral("%1").arg(highest + 1, kSerialDigits, 10, QLatin1Char('0'));
}

} // namespace BillNumbers
