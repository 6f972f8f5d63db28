#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The card log of one customer or of all, and its totals by kind of change.
namespace CardLogQuery {

struct Filter {
    std::optional<QDate> from, to;  // whole days
    std::optional<qint64> customId; // none: every member
};

struct Row {
    qint64 logId = 0;
    QString time, customNo, customName;
    int flag = 0;
    qint64 oldFen = 0, newFen = 0;
    std::optional<qint64> spentFen, putInFen;
    double points = 0;
    qint64 uses = 0;
    int oldCardType = 0, newCardType = 0;
    QString oldEnd, newEnd, sex, mobile, telephone;
};
// Newest first.
QList<Row> rows(const Filter &filter);

// Deletes the given log rows in one transaction; nothing is deleted when one fails. *error: the engine's
// message.
bool remove(const QList<qint64> &logIds, QString *error);

struct Total {
    int flag = 0;
    qint64 count = 0, moneyFen = 0, uses = 0;
};
QList<Total> totals(const std::optional<QDate> &from, const QDate &to);

} // namespace CardLogQuery
