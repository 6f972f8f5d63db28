#pragma once

#include "data/Db.h"
#include "data/PagedQueryModel.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

// The customer grid's row colours at the cost of what is shown: red for a customer whose mobile number is
// held by another customer, green for one not contacted for more than n days. Shared numbers are looked
// up per page as the grid reads it (one query on the indexed mobile column), never by a whole-table scan;
// the whole-table counters of the labels are a separate call meant for a worker thread.
class CustomerRowRules
{
public:
    struct Counts {
        qint64 sharedMobile = 0;
        qint64 notContacted = 0;
    };

    // The rules for a model set up by CustomerListQuery::setup (its columns give the mobile and date).
    static std::shared_ptr<CustomerRowRules> attach(PagedQueryModel &model, int days, const QDate &today);

    // Changes the not-contacted limit (days < 1: no green rows). The caller refreshes the rows.
    void setDays(int days, const QDate &today);
    int days() const { return m_days; }
    // Forgets what was looked up (numbers changed); the caller refreshes the rows.
    void clear() { m_shared.clear(); }

    PagedQueryModel::RowStyle style(const QVariantList &row) const;
    bool isShared(const QString &mobile) const { return m_shared.value(mobile, false); }

    // Which of the numbers are held by more than one customer (empty numbers never are).
    static QSet<QString> sharedAmong(const QStringList &mobiles, QSqlDatabase db = Db::connection());
    // Customers whose mobile number is shared, and customers not contacted for more than days days (0 when
    // days < 1). Reads the whole table: run it off the window's thread.
    static Counts counts(int days, const QDate &today, QSqlDatabase db = Db::connection());

private:
    void pageRead(const QList<QVariantList> &rows);

    int m_mobileColumn = -1;
    int m_alarmColumn = -1;
    int m_days = 0;
    QString m_bound;
    QSqlDatabase m_db;
    QHash<QString, bool> m_shared; // numbers of the pages read so far
};
