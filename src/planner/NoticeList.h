#pragma once

#include "planner/NoticeTexts.h"
#include "planner/PlannerEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The pending reminders the notices window lists: event identifier -> event, in the order they came, each
// once. The planner window owns it for the whole run; the notices window only shows it. What the window's
// commands do to the store (clear, snooze, the customers behind a reminder) is here too, so that it is
// tested without a window. Store calls throw DbError.
class NoticeList
{
public:
    // The pause lengths of "暂停", shortest first.
    struct Pause {
        QString text;
        qint64 seconds = 0;
    };
    static const QList<Pause> &pauses();
    // "15 分钟".
    static int defaultPause();

    // Adds the event, or refreshes the listed copy in its place; false when it was listed already.
    bool add(const PlannerEvent &event);
    void remove(qint64 id);
    bool contains(qint64 id) const;
    void clear() { m_events.clear(); }
    bool isEmpty() const { return m_events.isEmpty(); }
    int size() const { return int(m_events.size()); }
    QList<qint64> ids() const;
    const QList<PlannerEvent> &events() const { return m_events; }
    // The listed copy; nullptr when not listed.
    const PlannerEvent *find(qint64 id) const;

    // Reads every listed event again; those deleted or disarmed meanwhile leave the list.
    void reload();

    // Clears the reminder (the store moves a repeating one to its next date and keeps it armed, disarms the
    // rest), takes it off the list and drops every entry whose event is no longer armed.
    void acknowledge(qint64 id, const QDateTime &now);
    // The alarm goes off again after the pause (an index of pauses()); the entry leaves the list.
    void snooze(qint64 id, const QDateTime &now, int pause);

    // The rows of the notices window, in list order.
    QList<NoticeTexts::Row> rows(const QDateTime &now, NoticeTexts::Mode mode) const;

    // The customer a reminder belongs to: the key itself for birthdays and service expiry ("2", "3"), the
    // customer of the follow-up or notice record for "1", "4" and "5"; 0 when there is none.
    static qint64 customerOf(const QString &kind, const QString &key);
    // The customers to send an SMS to for the chosen events: those of birthday reminders first, then those of
    // the other reminders that have a customer, each once.
    static QList<qint64> smsCustomers(const QList<PlannerEvent> &events);

private:
    int indexOf(qint64 id) const;

    QList<PlannerEvent> m_events;
};
