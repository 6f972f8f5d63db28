#pragma once

#include "CustomerRowRules.h"

#include <QDate>
#include <QObject>

class QThread;

// The customer lists' counter labels read the whole table, so a worker counts them while the list is
// already shown. A recount asked for meanwhile starts when the running one ends; only the latest is reported.
class RowRuleCounter : public QObject
{
    Q_OBJECT
public:
    explicit RowRuleCounter(QObject *parent = nullptr);
    ~RowRuleCounter() override; // waits for a running count

    void start(int days, const QDate &today);
    bool pending() const { return m_thread != nullptr; }

signals:
    void counted(const CustomerRowRules::Counts &counts);
    void failed(const QString &message);

private:
    QThread *m_thread = nullptr;
    bool m_again = false;
    int m_days = 0;
    QDate m_today;
};
