#pragma once

#include <QList>
#include <QString>

// S_MobilePB, the copy of the phone's or the SIM card's phonebook, and its one owner: the download replaces it,
// the phonebook window reads it and keeps it in step with what it changes on the SIM, and its entries become
// customers from here. Every function throws DbError on a database failure.
namespace MobilePhonebook {

struct Entry {
    int position = 0; // the entry's index in the storage
    QString storage;  // "SM" (SIM card) or "ME" (phone)
    QString mobileNo;
    QString customName;
    QString mobileType; // the carrier
};

// "SIM卡" for SM, "手机" for ME: what SaveEquip holds and the windows show.
QString storageWord(const QString &storage);
// The storage of a SaveEquip text; SM for anything that is not "手机".
QString storageOf(const QString &word);
bool isStorage(const QString &storage); // SM or ME

// The stored entries by storage and position.
QList<Entry> entries();
// Puts the entries of a finished download in place of the previous copy, in one transaction.
void replace(const QList<Entry> &entries);
// After the phone took a change: the entry's name and number (and carrier) at its storage and position.
void update(const Entry &entry);
void remove(const QString &storage, int position);

struct SaveResult {
    int total = 0;
    int saved = 0;
    int repeated = 0; // a customer has the number already (or the entry has none)
    // "一共操作<n>条记录，其中：\r\n保存<s>条，重复<r>条未保存。"
    QString message() const;
};
// Saves every stored entry whose number no customer has as a new customer of the category, in one transaction
// through the customers' repository: all or nothing. Throws DbError when the category is missing.
SaveResult saveAllAsCustomers(qint64 nodeId);

// The garbled-names switch: names are tried as UTF-8 first (phones that report UTF-8 whatever character set
// they were told). Kept in the home's Phonebook.ini.
bool garbledNames();
bool setGarbledNames(bool on);

} // namespace MobilePhonebook
