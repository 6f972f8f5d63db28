/*
 * Keeps the S_MobilePB table, a copy of a phone's or SIM card's phonebook, in step with the device
 * and turns its entries into customers. The storage codes SM and ME are stored as display words
 * through storageWord and read back through storageOf. rowValues puts an entry's fields in the
 * column order that both the insert in replace and the update share. A Phonebook.ini file in the
 * application's home holds the garbled-names setting.
 */
#include "telephony/MobilePhonebook.h"

#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/PhoneNumber.h"
#include "customers/CustomerRepository.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <algorithm>

namespace MobilePhonebook {
namespace {

IniFile settings()
{
    return IniFile(AppHome::filePath(QStringLiteral("Phonebook.ini")));
}

// The order matters: the last two values fill Position and SaveEquip, which are the WHERE keys of
// update, so the three SET fields must come first.
QVariantList rowValues(const Entry &e)
{
    return {e.mobileNo, e.customName, e.mobileType, QString::number(e.position), storageWord(e.storage)};
}

} // namespace

QString storageWord(const QString &storage)
{
    // Anything but ME, in any case, is written as SIM卡.
    return storage.compare(QLatin1String("ME"), Qt::CaseInsensitive) == 0 ? QStringLiteral("手机")
                                                                          : QStringLiteral("SIM卡");
}

QString storageOf(const QString &word)
{
    return word == QStringLiteral("手机") ? QStringLiteral("ME") : QStringLiteral("SM");
}

bool isStorage(const QString &storage)
{
    return storage == QLatin1String("SM") || storage == QLatin1String("ME");
}

QList<Entry> entries()
{
    QList<Entry> out;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT mobileNo, CustomName, MobileType, Position, SaveEquip FROM S_MobilePB"));
    while (q.next()) {
        Entry e;
        e.mobileNo = q.value(0).toString();
        e.customName = q.value(1).toString();
        e.mobileType = q.value(2).toString();
        // A blank or non-numeric Position reads as 0.
        e.position = q.value(3).toString().trimmed().toInt();
        e.storage = storageOf(q.value(4).toString());
        out.append(e);
    }
    // Position is text: "10" must come after "9".
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        // Sorting storage in descending order puts SM entries before ME ones, since "SM" sorts
        // above "ME". stable_sort keeps the query order between equal keys.
        return a.storage != b.storage ? a.storage > b.storage : a.position < b.position;
    });
    return out;
}

void replace(const QList<Entry> &list)
{
    Transaction tx;
    // The delete and every insert run inside one transaction, which is committed only after the
    // last insert.
    Sql::run(QStringLiteral("DELETE FROM S_MobilePB"));
    for (const Entry &e : list)
        Sql::run(QStringLiteral("INSERT INTO S_MobilePB (mobileNo, CustomName, MobileType, Position, SaveEquip) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 rowValues(e));
    tx.commit();
}

void update(const Entry &e)
{
    Sql::run(QStringLiteral("UPDATE S_MobilePB SET mobileNo = ?, CustomName = ?, MobileType = ? "
                            "WHERE Position = ? AND SaveEquip = ?"),
             rowValues(e));
}

void remove(const QString &storage, int position)
{
    // Position is written as text by replace, so it is matched as text here too.
    Sql::run(QStringLiteral("DELETE FROM S_MobilePB WHERE Position = ? AND SaveEquip = ?"),
             {QString::number(position), storageWord(storage)});
}

QString SaveResult::message() const
{
    return QStringLiteral("一共操作%1条记录，其中：\r\n保存%2条，重复%3条未保存。").arg(total).arg(saved).arg(repeated);
}

SaveResult saveAllAsCustomers(qint64 nodeId)
{
    SaveResult r;
    Transaction tx;
    for (const Entry &e : entries()) {
        ++r.total;
        // The trimmed number is both what the duplicate check uses and what the customer gets.
        const QString number = e.mobileNo.trimmed();
        // An entry without a number would match every customer without a mobile: never a new customer.
        if (number.isEmpty() || CustomerRepository::ownerOfMobile(number)) {
            ++r.repeated;
            continue;
        }
        CustomerRepository::SaveRequest request;
        request.changes = {
            {QStringLiteral("nodeId"), nodeId},
            {QStringLiteral("CustomName"), e.customName},
            {QStringLiteral("mobileNo"), number},
            {QStringLiteral("MobileType"), e.mobileType.isEmpty() ? PhoneNumber::carrier(number) : e.mobileType}};
        request.mobileChanged = true; // messages and calls from the number find their new customer
        // The repository dates a new customer today.
        CustomerRepository::save(request);
        ++r.saved;
    }
    tx.commit();
    return r;
}

bool garbledNames()
{
    return settings().readBool(QStringLiteral("Phonebook"), QStringLiteral("GarbledNames"), false);
}

bool setGarbledNames(bool on)
{
    IniFile ini = settings();
    return ini.writeBool(QStringLiteral("Phonebook"), QStringLiteral("GarbledNames"), on);
}

} // namespace MobilePhonebook
