#pragma once

#include "app/DashboardCounters.h"

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <functional>

class QLabel;

// "业务概况": the registered counters of today, this week and this month, today's calls, the totals and the
// monthly reward strip. Every label is bound to a counter (key and kind) and refreshed through one code
// path when one of the counter's groups is asked for. A failed query keeps the old text and is logged.
class DashboardPanel : public QFrame
{
    Q_OBJECT
public:
    explicit DashboardPanel(QWidget *parent = nullptr);

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Binds a label outside the panel (the banner's waiting counters) to a counter.
    void bind(QLabel *label, const QString &key, DashboardCounters::Kind kind);
    QLabel *counter(const QString &objectName) const;
    // Sales may be hidden from the user (L15): the sales counters are shown disabled.
    void setSalesAllowed(bool allowed);

public slots:
    void refresh(int groups); // CounterRefresh::Groups

signals:
    void counterClicked(const QString &key, int kind); // DashboardCounters::Kind

private:
    struct Binding {
        QLabel *label;
        QString key;
        DashboardCounters::Kind kind;
    };
    QLabel *makeCounter(const char *name, const QString &key, DashboardCounters::Kind kind);
    void refreshTotals(int groups);
    void showReward(qint64 salesThisMonth);

    std::function<QDateTime()> m_now;
    QList<Binding> m_bindings;
    QHash<QString, QLabel *> m_counters;
    QLabel *m_total1 = nullptr;
    QLabel *m_total2 = nullptr;
    QLabel *m_guerdon = nullptr;
    QList<QLabel *> m_rewardImages; // Image1 ... Image18
};
