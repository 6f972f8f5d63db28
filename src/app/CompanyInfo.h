#pragma once

#include <QString>

// The shop's own details, the one row of s_CompanyName: shown on the main window, printed on receipts, and
// its e-mail (StrDef1) is where backups are mailed. Reads and writes of these columns go through here
// (StrDef2/StrDef3 hold the mail sender's pause settings, MailAccountStore).
struct CompanyInfo {
    QString name, tel, fax, address;
    QString email; // StrDef1: the backup address
    QString remark;

    // The first row; empty details when there is none. Throws DbError.
    static CompanyInfo load();
    // Writes the row (creating it in a database without one). Throws DbError.
    void save() const;

    static QString backupAddress();
    static void setBackupAddress(const QString &address);
};
