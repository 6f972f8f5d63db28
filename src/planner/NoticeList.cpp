/*
 * Keeps the notices window's pending reminders as a list of PlannerEvent copies, found by a linear
 * search on id, and turns the window's commands into EventStore calls. acknowledge and snooze
 * write to the store first, so a DbError thrown there leaves the list as it was; only then is the
 * entry dropped. After an acknowledge, reload re-reads every remaining entry through
 * EventStore::find and keeps only those still armed. The pause table, the row texts (via
 * NoticeTexts) and the customer lookups behind a reminder's kind and key are static helpers that
 * use no list state.
 */
#include "planner/NoticeList.h"

#include "customers/CustomerRepository.h"
#include "customers/FollowUps.h"
#include "planner/EventStore.h"

#include <QSet>

// Built once, on first use: 5 to 45 minutes, 1 to 8 hours, 1 to 6 days and one week, 20 entries in
// all, each with its length in seconds.
const QList<NoticeList::Pause> &NoticeList::pauses()
{
    static const QList<Pause> list = [] {
        QList<Pause> out;
        for (int m : {5, 10, 15, 30, 45})
            out.append({QStringLiteral("%1 分钟").arg(m), m * 60LL});
        for (int h = 1; h <= 8; ++h)
            out.append({QStringLiteral("%1 小时").arg(h), h * 3600LL});
        for (int d = 1; d <= 6; ++d)
            out.append({QStringLiteral("%1 天").arg(d), d * 86400LL});
        out.append({QStringLiteral("1 周"), 7 * 86400LL});
        return out;
    }();
    return list;
}

int NoticeList::defaultPause()
{
    // Index 2 of pauses() is the third entry, 15 minutes (5, 10, 15).
    return 2;
}

int NoticeList::indexOf(qint64 id) const
{
    for (int i = 0; i < m_events.size(); ++i)
        if (m_events.at(i).id == id)
            return i;
    return -1;
}

bool NoticeList::add(const PlannerEvent &event)
{
    const int i = indexOf(event.id);
    if (i >= 0) {
        // A refresh keeps the entry in its position, so the window's order stays the order of
        // first arrival.
        m_events[i] = event;
        return false;
    }
    m_events.append(event);
    return true;
}

void NoticeList::remove(qint64 id)
{
    const int i = indexOf(id);
    if (i >= 0)
        m_events.removeAt(i);
}

bool NoticeList::contains(qint64 id) const
{
    return indexOf(id) >= 0;
}

QList<qint64> NoticeList::ids() const
{
    QList<qint64> out;
    for (const PlannerEvent &e : m_events)
        out.append(e.id);
    return out;
}

const PlannerEvent *NoticeList::find(qint64 id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_events.at(i);
}

void NoticeList::reload()
{
    // The new list is built aside and assigned only at the end, so a DbError from find leaves the
    // list unchanged; survivors are replaced by the freshly stored copy and keep their order.
    QList<PlannerEvent> kept;
    for (const PlannerEvent &e : std::as_const(m_events)) {
        const std::optional<PlannerEvent> stored = EventStore::find(e.id);
        if (stored && stored->alarmSet)
            kept.append(*stored);
    }
    m_events = kept;
}

void NoticeList::acknowledge(qint64 id, const QDateTime &now)
{
    EventStore::acknowledge(id, now);
    // A repeating event stays armed after the store clears it, so reload alone would keep it
    // listed; remove takes it off first.
    remove(id);
    reload();
}

void NoticeList::snooze(qint64 id, const QDateTime &now, int pause)
{
    const QList<Pause> &all = pauses();
    // An index outside the table falls back to the default, 15 minutes.
    const Pause &p = all.at(pause >= 0 && pause < all.size() ? pause : defaultPause());
    EventStore::snooze(id, now.addSecs(p.seconds));
    remove(id);
}

QList<NoticeTexts::Row> NoticeList::rows(const QDateTime &now, NoticeTexts::Mode mode) const
{
    QList<NoticeTexts::Row> out;
    for (const PlannerEvent &e : m_events)
        out.append(NoticeTexts::row(e, now, mode));
    return out;
}

qint64 NoticeList::customerOf(const QString &kind, const QString &key)
{
    bool ok = false;
    const qint64 k = key.toLongLong(&ok);
    // A key that is not a whole number, or is zero or negative, has no customer.
    if (!ok || k <= 0)
        return 0;
    qint64 customId = 0;
    if (kind == QLatin1String("2") || kind == QLatin1String("3"))
        customId = k;
    // The key of these is a record of the follow-up history, not a customer: its own customer is looked up.
    else if (kind == QLatin1String("1") || kind == QLatin1String("4") || kind == QLatin1String("5"))
        customId = FollowUps::load(k).customId;
    // Any other kind gives 0, and so does a customer id that no longer exists.
    return customId > 0 && CustomerRepository::exists(customId) ? customId : 0;
}

QList<qint64> NoticeList::smsCustomers(const QList<PlannerEvent> &events)
{
    QList<qint64> out;
    QSet<qint64> seen;
    const auto take = [&](const PlannerEvent &e) {
        const qint64 id = customerOf(e.userFields.value(0), e.userFields.value(1));
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    };
    // The two passes put birthday customers first, and seen keeps each customer once: a follow-up
    // of customer 7, then birthdays of 7 and 9, give [7, 9].
    for (const PlannerEvent &e : events)
        if (e.userFields.value(0) == QLatin1String("2"))
            take(e);
    for (const PlannerEvent &e : events)
        if (e.userFields.value(0) != QLatin1String("2"))
            take(e);
    return out;
}
