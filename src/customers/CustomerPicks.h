#pragma once

#include <QList>
#include <QString>

// The short list a bill's customer picker shows: customers whose number, name, company, mobile number or
// telephone contains the typed text (all customers for an empty text), ordered by number and name.
namespace CustomerPicks {

struct Pick {
    qint64 id = 0;
    QString customNo, name, company, mobile, telephone, cardType;
};

// At most limit rows; throws DbError.
QList<Pick> find(const QString &text, int limit = 200);

} // namespace CustomerPicks
