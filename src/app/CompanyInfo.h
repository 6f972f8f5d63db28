#pragma once

#include <QString>

// The shop's own details (s_CompanyName) as receipts print them. The table has no owner of its writes yet;
// this is only the read the printed forms share.
struct CompanyInfo {
    QString name, tel, fax, address;

    // The first row; empty details when there is none. Throws DbError.
    static CompanyInfo load();
};
