#include "planner/EventStore.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "planner/Recurrence.h"
#include "planner/WallTime.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <algorithm>

namespace {

const QString kZeroDate = QStringLiteral("1899-12-30 00:00:00");
// Yes/no columns hold -1 for yes, as the stored data has it; any non-zero value reads as yes.
constexpr int kYes = -1;

const QString &columnList()
{
    static const QString list = [] {
        QString s = QStringLiteral("RecordID, StartTime, EndTime, ResourceID, Description, Notes, Category, "
                                   "AllDayEvent, DingPath, AlarmSet, AlarmAdvance, AlarmAdvanceType, SnoozeTime, "
                                   "RepeatCode, RepeatRangeEnd, CustomInterval");
        for (int i = 0; i < 10; ++i)
            s += QStringLiteral(", UserField%1").arg(i);
        return s;
    }();
    return list;
}

int digits(const QString &s, int at, int count)
{
    int v = 0;
    for (int i = at; i < at + count; ++i) {
        const int d = s.at(i).unicode() - '0';
        if (d < 0 || d > 9)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// Stored dates are read many thousand times for a month view: the stored form is taken apart by position,
// anything else goes through the general reader.
QDateTime readDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    if (s.size() == 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') && s.at(13) == QLatin1Char(':')) {
        const int year = digits(s, 0, 4);
        // The zero date, "none" in snooze and range end, is told apart before any time is built.
        if (year >= 0 && year < 1900)
            return {};
        const QDate date(year, digits(s, 5, 2), digits(s, 8, 2));
        const QTime time(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2));
        if (date.isValid() && time.isValid())
            return WallTime::at(date, time);
    }
    const QDateTime parsed = Dates::parseDateTime(s);
    return parsed.isValid() ? WallTime::at(parsed.date(), parsed.time()) : parsed;
}

// Snooze and range end use the zero date for "none".
QDateTime readOptional(const QVariant &v)
{
    const QDateTime d = readDateTime(v);
    return d.isValid() && d.date().year() >= 1900 ? d : QDateTime();
}

QString storeOptional(const QDateTime &d)
{
    return d.isValid() && d.date().year() >= 1900 ? Dates::toStorage(d) : kZeroDate;
}

PlannerEvent fromRow(const QSqlQuery &q)
{
    PlannerEvent e;
    e.id = q.value(0).toLongLong();
    e.start = readDateTime(q.value(1));
    e.end = readDateTime(q.value(2));
    e.resourceId = q.value(3).toLongLong();
    e.description = q.value(4).toString();
    e.notes = q.value(5).toString();
    e.category = q.value(6).toInt();
    e.allDay = q.value(7).toInt() != 0;
    e.dingPath = q.value(8).toString();
    e.alarmSet = q.value(9).toInt() != 0;
    e.alarmAdvance = q.value(10).toInt();
    e.alarmAdvanceType = q.value(11).toInt();
    e.snoozeTime = readOptional(q.value(12));
    e.repeatCode = q.value(13).toInt();
    e.repeatRangeEnd = readOptional(q.value(14));
    e.customInterval = q.value(15).toInt();
    for (int i = 0; i < 10; ++i)
        e.userFields[i] = q.value(16 + i).toString();
    return e;
}

QList<PlannerEvent> select(const QString &where, const QVariantList &values)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE %2").arg(columnList(), where), values);
    QList<PlannerEvent> out;
    while (q.next())
        out.append(fromRow(q));
    return out;
}

// The values of every column but RecordID, in the order of columnList(), with the stored forms of the start,
// the end and the range end given (a batch of reminders shares its range end).
QVariantList columnValues(const PlannerEvent &e, const QString &start, const QString &end, const QString &rangeEnd)
{
    QVariantList v{start,
                   end,
                   e.resourceId,
                   e.description.left(255),
                   e.notes,
                   e.category,
                   e.allDay ? kYes : 0,
                   e.dingPath.left(255),
                   e.alarmSet ? kYes : 0,
                   e.alarmAdvance,
                   e.alarmAdvanceType,
                   storeOptional(e.snoozeTime),
                   e.repeatCode,
                   rangeEnd,
                   e.customInterval};
    v.reserve(25);
    for (int i = 0; i < 10; ++i)
        v << e.userFields.value(i).left(100);
    return v;
}

QVariantList columnValues(const PlannerEvent &e)
{
    return columnValues(e, Dates::toStorage(e.start), Dates::toStorage(e.end), storeOptional(e.repeatRangeEnd));
}

// Storage keeps whole seconds: the end must still be later once both are stored.
void refuseBadTimes(const QString &start, const QString &end)
{
    if (end <= start)
        throw DbError(QStringLiteral("事件的结束时间必须晚于开始时间。"));
}

void refuseBadTimes(const PlannerEvent &e)
{
    if (!e.start.isValid() || !e.end.isValid())
        throw DbError(QStringLiteral("事件的开始时间或结束时间无效。"));
    refuseBadTimes(Dates::toStorage(e.start), Dates::toStorage(e.end));
}

// Makes the counter row when RecordIDS is empty, starting at the identifiers in use.
void ensureCounter()
{
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM RecordIDS")) > 0)
        return;
    Sql::run(QStringLiteral("INSERT INTO RecordIDS(ResourceID, EventID) VALUES("
                            "(SELECT COALESCE(MAX(ResourceID), 0) FROM Resources), "
                            "(SELECT COALESCE(MAX(RecordID), 0) FROM Events))"));
}

QVariant adminId()
{
    return Sql::scalar(QStringLiteral("SELECT MIN(ResourceID) FROM Resources WHERE Description = 'Admin'"));
}

// Repeating events without a range end repeat for ever.
QString rangeEndFrom()
{
    return QStringLiteral("(RepeatRangeEnd >= ? OR RepeatRangeEnd < '1900-01-01' OR RepeatRangeEnd IS NULL)");
}

// Month-day intervals (month * 100 + day) that hold every date of [from, to].
QList<QPair<int, int>> monthDayIntervals(const QDate &from, const QDate &to)
{
    const auto md = [](const QDate &d) { return d.month() * 100 + d.day(); };
    if (from.daysTo(to) >= 365)
        return {{101, 1231}};
    if (from.year() == to.year())
        return {{md(from), md(to)}};
    return {{md(from), 1231}, {101, md(to)}};
}

// No event is longer than the longest one: overlapping events start no earlier than that before a range.
qint64 longestLength()
{
    return qMax<qint64>(
        0, qCeil(Sql::scalar(QStringLiteral("SELECT %1 FROM Events WHERE %1 IS NOT NULL ORDER BY %1 DESC LIMIT 1")
                                 .arg(SchemaDefs::eventLengthSql(Db::dialect())))
                     .toDouble()));
}

// What a month cell shows of an event; the rest is read by identifier when the event is opened.
const QString kSlimColumns = QStringLiteral("RecordID, StartTime, EndTime, Description, Category, AllDayEvent, "
                                            "RepeatCode, RepeatRangeEnd, CustomInterval, UserField4, ResourceID, "
                                            "UserField5");

PlannerEvent fromSlimRow(const QSqlQuery &q)
{
    PlannerEvent e;
    e.id = q.value(0).toLongLong();
    e.start = readDateTime(q.value(1));
    e.end = readDateTime(q.value(2));
    e.description = q.value(3).toString();
    e.category = q.value(4).toInt();
    e.allDay = q.value(5).toInt() != 0;
    e.repeatCode = q.value(6).toInt();
    e.repeatRangeEnd = readOptional(q.value(7));
    e.customInterval = q.value(8).toInt();
    e.userFields[4] = q.value(9).toString();
    e.resourceId = q.value(10).toLongLong();
    e.userFields[PlannerEvent::kLeapDayField] = q.value(11).toString();
    return e;
}

// What the rule of a yearly event needs, all of it held by the index on the rule (IX_Events_Rule): its many
// candidates in a month view are expanded from the index alone, and the few shown read their rows.
const QString kRuleColumns = QStringLiteral("RecordID, StartTime, EndTime, AllDayEvent, RepeatCode, RepeatRangeEnd, "
                                            "UserField4, ResourceID, UserField5");

PlannerEvent fromRuleRow(const QSqlQuery &q)
{
    PlannerEvent e;
    e.id = q.value(0).toLongLong();
    e.start = readDateTime(q.value(1));
    e.end = readDateTime(q.value(2));
    e.allDay = q.value(3).toInt() != 0;
    e.repeatCode = q.value(4).toInt();
    e.repeatRangeEnd = readOptional(q.value(5));
    e.userFields[4] = q.value(6).toString();
    e.resourceId = q.value(7).toLongLong();
    e.userFields[PlannerEvent::kLeapDayField] = q.value(8).toString();
    return e;
}

// A statement prepared once and run many times with new values.
class Prepared
{
public:
    explicit Prepared(const QString &sql)
        : m_query(Db::connection())
        , m_sql(sql)
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            throw DbError(m_query.lastError().text(), sql);
    }
    QSqlQuery &run(const QVariantList &values)
    {
        m_query.finish();
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throw DbError(m_query.lastError().text(), m_sql);
        return m_query;
    }

private:
    QSqlQuery m_query;
    QString m_sql;
};

struct RewriteListener {
    QPointer<QObject> context;
    std::function<void()> fn;
};

QMutex g_rewriteMutex;

QList<RewriteListener> &rewriteListeners()
{
    static QList<RewriteListener> list;
    return list;
}

void notifyRewritten()
{
    QList<RewriteListener> now;
    {
        const QMutexLocker lock(&g_rewriteMutex);
        QList<RewriteListener> &list = rewriteListeners();
        list.removeIf([](const RewriteListener &l) { return l.context.isNull(); });
        now = list; // a copy: a listener may add another
    }
    for (const RewriteListener &l : now) {
        QObject *context = l.context.data();
        if (!context)
            continue;
        // Listeners are windows: a write on a worker's connection reaches them on their own thread.
        if (context->thread() == QThread::currentThread())
            l.fn();
        else
            QMetaObject::invokeMethod(context, l.fn, Qt::QueuedConnection);
    }
}

// One-off and yearly notices of a record replace each other; the other kinds only their own kind.
bool isNotice(const ReminderEvent &r)
{
    return r.kind == QLatin1String("4") || r.kind == QLatin1String("5");
}

// A reminder whose end is not after its start is not created; the record's old one is gone all the same.
bool createsEvent(const ReminderEvent &r)
{
    return r.create && r.start.isValid() && r.end > r.start;
}

// Yearly reminders repeat until 30 December thirty years on.
QDateTime yearlyRangeEnd()
{
    return QDateTime(QDate(Clock::current().today().year() + 30, 12, 30), QTime(0, 0));
}

// The event a reminder is stored as, or nothing when it only deletes. Throws DbError as add() does.
std::optional<PlannerEvent> reminderEvent(const ReminderEvent &r, const QDateTime &rangeEnd = yearlyRangeEnd())
{
    if (!createsEvent(r))
        return std::nullopt;
    const bool yearly = r.kind == QLatin1String("2") || r.kind == QLatin1String("5");
    PlannerEvent e;
    e.start = r.start;
    e.end = r.end;
    e.description = r.title;
    e.notes = r.note;
    e.category = 0;
    e.allDay = r.kind != QLatin1String("1") || (r.start.time().hour() == 0 && r.start.time().minute() == 0);
    e.alarmSet = r.armed;
    e.alarmAdvance = r.daysAhead > 0 ? r.daysAhead : 15;
    e.alarmAdvanceType = r.daysAhead > 0 ? PlannerEvent::Days : PlannerEvent::Minutes;
    e.repeatCode = yearly ? PlannerEvent::YearlyDate : PlannerEvent::NoRepeat;
    if (yearly)
        e.repeatRangeEnd = rangeEnd;
    e.userFields[0] = r.kind;
    e.userFields[1] = QString::number(r.key);
    e.userFields[4] = r.lunarText;
    if (yearly && r.leapDay && r.lunarText.isEmpty())
        e.userFields[PlannerEvent::kLeapDayField] = PlannerEvent::leapDayMark();
    return e;
}

// Reminders replace the record's earlier ones by group: the notices (kinds 4 and 5) together, any other kind alone.
QString replacedGroup(const ReminderEvent &r)
{
    return isNotice(r) ? QStringLiteral("notice") : r.kind;
}

bool byStart(const PlannerOccurrence &a, const PlannerOccurrence &b)
{
    const qint64 ka = WallTime::key(a.start);
    const qint64 kb = WallTime::key(b.start);
    return ka != kb ? ka < kb : a.event.id < b.event.id;
}

} // namespace

qint64 EventStore::connect()
{
    // Reads first: the store is connected for every load and alarm check, and a write lock is taken only the
    // once something is missing.
    QVariant admin = adminId();
    if (!admin.isNull() && Sql::count(QStringLiteral("SELECT COUNT(*) FROM RecordIDS")) > 0)
        return admin.toLongLong();
    Transaction tx;
    ensureCounter();
    admin = adminId();
    if (admin.isNull()) {
        admin = GetNextID(IdKind::Resource);
        Sql::run(QStringLiteral("INSERT INTO Resources(ResourceID, Description, ResourceActive) VALUES(?, 'Admin', ?)"),
                 {admin, kYes});
    }
    tx.commit();
    return admin.toLongLong();
}

qint64 EventStore::GetNextID(IdKind kind, int count)
{
    // Inside the caller's transaction (or one of its own): the increment holds the write lock until the new
    // rows are stored, so two stations never take the same number.
    count = qMax(count, 1);
    Transaction tx;
    ensureCounter();
    qint64 id = 0;
    if (kind == IdKind::Event) {
        Sql::run(QStringLiteral("UPDATE RecordIDS SET EventID = COALESCE(EventID, "
                                "(SELECT COALESCE(MAX(RecordID), 0) FROM Events)) + ?"),
                 {count});
        id = Sql::scalar(QStringLiteral("SELECT EventID FROM RecordIDS")).toLongLong();
    } else {
        Sql::run(QStringLiteral("UPDATE RecordIDS SET ResourceID = COALESCE(ResourceID, "
                                "(SELECT COALESCE(MAX(ResourceID), 0) FROM Resources)) + ?"),
                 {count});
        id = Sql::scalar(QStringLiteral("SELECT ResourceID FROM RecordIDS")).toLongLong();
    }
    tx.commit();
    return id - count + 1;
}

QList<PlannerEvent> EventStore::load(const QDateTime &from, const QDateTime &to)
{
    const qint64 admin = connect();
    const Dialect &d = Db::dialect();
    const qint64 longest = longestLength();
    const QDateTime earliest = from.addSecs(-longest - 1);
    const QString lo = Dates::toStorage(earliest);
    const QString hi = Dates::toStorage(to);
    const QString loDay = Dates::toStorage(earliest.date());

    QHash<qint64, PlannerEvent> found;
    for (const PlannerEvent &e : select(QStringLiteral("ResourceID = ? AND StartTime >= ? AND StartTime < ? AND "
                                                       "EndTime > ?"),
                                        {admin, lo, hi, Dates::toStorage(from)}))
        found.insert(e.id, e);

    // Repeating events that began earlier: daily to monthly ones and every-n-days ones by their rule, yearly
    // ones only where their date can fall in the range.
    // Only the repeat index narrows these; the resource and the start are checked on the few rows it gives
    // (offered to the engine, they tempt it into the index on the start: half the table lies before `to`).
    QList<PlannerEvent> candidates =
        select(QStringLiteral("RepeatCode IN (1, 2, 3, 4, 7) AND ") + rangeEndFrom(), {loDay});
    // Lunar ones come with the wider window below.
    const QString yearly = QStringLiteral("RepeatCode IN (5, 6) AND %1 BETWEEN ? AND ? AND (UserField4 IS NULL OR "
                                          "UserField4 = '') AND ")
                               .arg(SchemaDefs::eventMonthDaySql(d)) +
                           rangeEndFrom();
    // The same day of the year moves by a day with leap years.
    for (const auto &[a, b] : monthDayIntervals(earliest.date().addDays(-2), to.date().addDays(2)))
        candidates += select(yearly, {a, b, loDay});
    // A lunar date falls within a month either side of the solar date it had in any one year.
    const QString lunar = QStringLiteral("RepeatCode = 6 AND %1 BETWEEN ? AND ? AND UserField4 <> '' AND ")
                              .arg(SchemaDefs::eventMonthDaySql(d)) +
                          rangeEndFrom();
    for (const auto &[a, b] : monthDayIntervals(earliest.date().addDays(-33), to.date().addDays(33)))
        candidates += select(lunar, {a, b, loDay});
    for (const PlannerEvent &e : candidates)
        if (e.resourceId == admin && WallTime::key(e.start) < WallTime::key(to) && !found.contains(e.id) &&
            !Recurrence::occurrences(e, from, to).isEmpty())
            found.insert(e.id, e);

    QList<PlannerEvent> out = found.values();
    std::sort(out.begin(), out.end(), [](const PlannerEvent &a, const PlannerEvent &b) {
        const qint64 ka = WallTime::key(a.start);
        const qint64 kb = WallTime::key(b.start);
        return ka != kb ? ka < kb : a.id < b.id;
    });
    return out;
}

QList<PlannerOccurrence> EventStore::occurrences(const QDateTime &from, const QDateTime &to)
{
    QList<PlannerOccurrence> out;
    for (const PlannerEvent &e : load(from, to))
        out += Recurrence::occurrences(e, from, to);
    std::sort(out.begin(), out.end(), byStart);
    return out;
}

QList<PlannerDaySummary> EventStore::daySummaries(const QDate &first, const QDate &last, int perDay)
{
    QList<PlannerDaySummary> out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    perDay = qMax(perDay, 0);
    const qint64 admin = connect();
    const Dialect &d = Db::dialect();
    const QString length = SchemaDefs::eventLengthSql(d);
    const QString monthDay = SchemaDefs::eventMonthDaySql(d);
    const QString timeOfDay = d.secondsOfDaySql(QStringLiteral("StartTime"));
    const QDateTime from = WallTime::at(first, QTime(0, 0));
    const QDateTime to = WallTime::at(last.addDays(1), QTime(0, 0));
    const QString fromText = Dates::toStorage(from);
    const qint64 dayCount = first.daysTo(last) + 1;
    const qint64 firstDay = first.toJulianDay();
    constexpr qint64 kDayMs = 86400000;

    // The rows are split so that each kind is read the cheapest way and none twice:
    //  - events of a day or longer, any repeating events but yearly ones on a solar date, and those (lunar
    //    dates wander, a day of the year moves with leap years): read whole and expanded by rule; few;
    //  - one-off and solar-date yearly events shorter than a day: per day a count and the first few of those
    //    starting that day, and the few that began the day before and run past midnight.
    QHash<qint64, PlannerEvent> expanded;
    const auto collect = [&](QSqlQuery &q) {
        while (q.next()) {
            PlannerEvent e = fromSlimRow(q);
            if (e.resourceId == admin)
                expanded.insert(e.id, e);
        }
    };
    // Yearly events read by rule alone: their description and category are read for the ones shown.
    QSet<qint64> ruleOnly;
    const auto collectRule = [&](QSqlQuery &q) {
        while (q.next()) {
            PlannerEvent e = fromRuleRow(q);
            if (e.resourceId == admin && !expanded.contains(e.id)) {
                ruleOnly.insert(e.id);
                expanded.insert(e.id, e);
            }
        }
    };
    const QDateTime earliest = from.addSecs(-longestLength() - 1);
    {
        // Bounded on both sides, the length reads as the narrow condition it is: an engine without statistics of
        // the values' spread would otherwise walk the start index, which carries every column tested here.
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE %2 BETWEEN 86400 AND 1e15 AND StartTime < ? AND "
                                     "(StartTime >= ? OR RepeatCode IN (1, 2, 3, 4, 5, 6, 7))")
                          .arg(kSlimColumns, length),
                      {Dates::toStorage(to), Dates::toStorage(earliest)});
        collect(q);
    }
    {
        // A range end before the range still leaves the event's own start.
        const QString since = Dates::toStorage(earliest.date());
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE RepeatCode IN (1, 2, 3, 4, 7) AND (%2 OR "
                                               "StartTime >= ?)")
                                    .arg(kSlimColumns, rangeEndFrom()),
                                {since, since});
        collect(q);
    }
    // Short ones only: the longer ones came above.
    const QString loDay = Dates::toStorage(first.addDays(-1));
    // A day of the year falls on month-days a day apart in leap and common years.
    for (const auto &[a, b] : monthDayIntervals(first.addDays(-3), last.addDays(2))) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE RepeatCode = 5 AND %2 BETWEEN ? AND ? AND "
                                               "(%3 OR StartTime >= ?)")
                                    .arg(kRuleColumns, monthDay, rangeEndFrom()),
                                {a, b, loDay, loDay});
        collectRule(q);
    }
    // 29 February events moved to a 28th follow their rule (the 29th in leap years), not the stored day.
    {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE RepeatCode = 6 AND %2 IN (228, 229) AND "
                                               "(UserField4 IS NULL OR UserField4 = '') AND UserField5 = ? AND "
                                               "(%3 OR StartTime >= ?)")
                                    .arg(kRuleColumns, monthDay, rangeEndFrom()),
                                {PlannerEvent::leapDayMark(), loDay, loDay});
        collectRule(q);
    }
    // A lunar date falls within a month either side of the solar date it had in any one year.
    for (const auto &[a, b] : monthDayIntervals(first.addDays(-34), last.addDays(33))) {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM Events WHERE RepeatCode = 6 AND %2 BETWEEN ? AND ? AND "
                                               "UserField4 <> '' AND (%3 OR StartTime >= ?)")
                                    .arg(kRuleColumns, monthDay, rangeEndFrom()),
                                {a, b, loDay, loDay});
        collectRule(q);
    }

    // The occurrences expanded by rule, each held once, and per day the ones touching it: a long or daily event
    // touches many days, and of all a day's occurrences a cell shows only the first few.
    QList<PlannerOccurrence> placed;
    QList<QList<qsizetype>> placedOn(dayCount);
    QList<int> totals(dayCount, 0);
    // Events of the per-day reads that were read whole above (the long ones), per day they start on: the
    // per-day counts hold them too.
    QList<int> longOneOffs(dayCount, 0);
    QList<int> longYearly(dayCount, 0);
    const auto place = [&](const PlannerOccurrence &o) {
        const qint64 start = WallTime::key(o.start);
        const qint64 end = qMax(WallTime::key(o.end), start);
        // An end at midnight belongs to the day before.
        const qint64 lo = qMax(start / kDayMs, firstDay);
        const qint64 hi = qMin(qMax(start / kDayMs, (end - 1) / kDayMs), firstDay + dayCount - 1);
        if (lo <= hi)
            placed.append(o);
        for (qint64 day = lo; day <= hi; ++day) {
            placedOn[day - firstDay].append(placed.size() - 1);
            ++totals[day - firstDay];
        }
        const qint64 startDay = start / kDayMs - firstDay;
        if (startDay >= 0 && startDay < dayCount) {
            const int code = o.event.repeatCode;
            if (code < 1 || code > 7)
                ++longOneOffs[startDay];
            else if (code == PlannerEvent::YearlyDate && o.event.userFields.value(4).isEmpty() &&
                     o.event.userFields.value(PlannerEvent::kLeapDayField) != PlannerEvent::leapDayMark())
                ++longYearly[startDay];
        }
    };
    for (const PlannerEvent &e : std::as_const(expanded))
        if (WallTime::key(e.start) < WallTime::key(to))
            for (const PlannerOccurrence &o : Recurrence::occurrences(e, from, to))
                place(o);
    // The long ones counted above are the only events of the per-day reads that are also in `expanded`.
    const auto fresh = [&](const PlannerEvent &e) { return !expanded.contains(e.id); };

    // Per day, through the index on (ResourceID, StartTime) and the one on (RepeatCode, month-day), in the
    // order of PlanListKey: all-day ones first, then by start, then by identifier. The one-off count also tells
    // whether the day has all-day ones (else the index order is the cells' order and the read stops early); the
    // yearly read tells whether any runs past midnight (else the next day does not look back for them). One-off
    // ones that run past midnight are looked for every day: a narrow read, bounded by the longest short event.
    const QString endTime = d.secondsOfDaySql(QStringLiteral("EndTime"));
    const QString crosses = QStringLiteral("%1 < %2 AND %1 > 0").arg(endTime, timeOfDay);
    const QString oneOff = QStringLiteral("ResourceID = ? AND StartTime >= ? AND StartTime < ? AND EndTime > ? AND "
                                          "(RepeatCode IS NULL OR RepeatCode NOT IN (1, 2, 3, 4, 5, 6, 7))");
    Prepared oneOffCount(
        QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN AllDayEvent <> 0 THEN 1 ELSE 0 END) FROM Events WHERE ") +
        oneOff);
    Prepared oneOffFirst(QStringLiteral("SELECT %1 FROM Events WHERE %2 ORDER BY StartTime, RecordID LIMIT ?")
                             .arg(kSlimColumns, oneOff));
    // Sorted over the whole day: the keys come from the index alone, and only the rows shown are read.
    Prepared oneOffFirstAllDay(
        QStringLiteral("SELECT RecordID FROM Events WHERE %1 ORDER BY CASE WHEN AllDayEvent <> 0 "
                       "THEN 0 ELSE 1 END, StartTime, RecordID LIMIT ?")
            .arg(oneOff));
    Prepared slimRow(QStringLiteral("SELECT %1 FROM Events WHERE RecordID = ?").arg(kSlimColumns));
    // A shown yearly event read by rule alone gets its description and category, read once however many days
    // it is shown on.
    QHash<qint64, PlannerEvent> wholeRules;
    const auto wholeRule = [&](const PlannerEvent &e) {
        auto it = wholeRules.constFind(e.id);
        if (it == wholeRules.constEnd()) {
            PlannerEvent whole = e;
            QSqlQuery &r = slimRow.run({e.id});
            if (r.next())
                whole = fromSlimRow(r);
            it = wholeRules.insert(e.id, whole);
        }
        return *it;
    };
    const auto rowsOf = [&](QSqlQuery &ids) {
        QList<qint64> keys;
        while (ids.next())
            keys.append(ids.value(0).toLongLong());
        QList<PlannerEvent> rows;
        for (qint64 id : std::as_const(keys)) {
            QSqlQuery &r = slimRow.run({id});
            if (r.next())
                rows.append(fromSlimRow(r));
        }
        return rows;
    };
    // Began the day before and runs past midnight: no earlier than the longest event shorter than a day.
    Prepared oneOffCarried(
        QStringLiteral("SELECT %1 FROM Events WHERE %2 AND EndTime > ? AND %3").arg(kSlimColumns, oneOff, crosses));
    const qint64 longestShort = qMax<qint64>(
        0,
        qCeil(Sql::scalar(QStringLiteral("SELECT %1 FROM Events WHERE %1 < 86400 ORDER BY %1 DESC LIMIT 1").arg(length))
                  .toDouble()));
    // Solar-date yearly events; 29 February falls on the 28th in a common year.
    const QString yearly = QStringLiteral("RepeatCode = 6 AND %1 IN (?, ?) AND (UserField4 IS NULL OR UserField4 = '') "
                                          "AND (UserField5 IS NULL OR UserField5 <> '%3') AND EndTime > StartTime AND "
                                          "ResourceID = ? AND StartTime < ? AND (%2 OR StartTime >= ?)")
                               .arg(monthDay, rangeEndFrom(), PlannerEvent::leapDayMark());
    // The count, and the order of the first ones, come from the index on the rule alone; only the rows shown
    // are read.
    Prepared yearlyCount(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN %2 THEN 1 ELSE 0 END) FROM Events WHERE %1")
                             .arg(yearly, crosses));
    Prepared yearlyFirst(QStringLiteral("SELECT RecordID FROM Events WHERE %1 ORDER BY CASE WHEN AllDayEvent <> 0 "
                                        "THEN 0 ELSE 1 END, %2, RecordID LIMIT ?")
                             .arg(yearly, timeOfDay));
    Prepared yearlyCarried(QStringLiteral("SELECT %1 FROM Events WHERE %2 AND %3").arg(kSlimColumns, yearly, crosses));
    const auto monthDays = [](const QDate &day) -> QVariantList {
        const int md = day.month() * 100 + day.day();
        return {md, md == 228 && !QDate::isLeapYear(day.year()) ? 229 : md};
    };
    // The occurrence on `day` of a yearly event on its solar date.
    const auto yearlyOn = [](const PlannerEvent &e, const QDate &day) {
        const QDateTime start = WallTime::at(day, e.start.time());
        if (WallTime::key(start) == WallTime::key(e.start))
            return PlannerOccurrence{e, e.start, e.end};
        return PlannerOccurrence{e, start, WallTime::plus(start, WallTime::key(e.end) - WallTime::key(e.start))};
    };
    struct Tally {
        int count = 0;
        bool allDay = false;
        bool crosses = false;
    };
    const auto tallyOf = [](QSqlQuery &q) {
        Tally t;
        if (q.next())
            t = {q.value(0).toInt(), q.value(1).toInt() > 0, false};
        return t;
    };

    Tally yearlyBefore;
    for (qint64 i = -1; i < dayCount; ++i) {
        const QDate day = first.addDays(i);
        const QString dayText = Dates::toStorage(WallTime::at(day, QTime(0, 0)));
        const QString nextText = Dates::toStorage(WallTime::at(day.addDays(1), QTime(0, 0)));
        const QString dayDate = Dates::toStorage(day);
        const QVariantList oneOffArgs{admin, dayText, nextText, fromText};
        const QVariantList yearlyArgs = monthDays(day) + QVariantList{admin, nextText, dayDate, dayText};
        Tally yearlyDay;
        {
            QSqlQuery &yc = yearlyCount.run(yearlyArgs);
            if (yc.next())
                yearlyDay = {yc.value(0).toInt(), false, yc.value(1).toInt() > 0};
        }
        if (i < 0) {
            yearlyBefore = yearlyDay;
            continue;
        }
        QList<PlannerOccurrence> list;
        {
            // Only the first perDay of the expanded ones can be among the first perDay of the whole day.
            QList<qsizetype> &mine = placedOn[i];
            if (mine.size() > perDay) {
                const auto before = [&](qsizetype a, qsizetype b) {
                    return planListKey(placed.at(a)) < planListKey(placed.at(b));
                };
                std::partial_sort(mine.begin(), mine.begin() + perDay, mine.end(), before);
                mine.resize(perDay);
            }
            list.reserve(mine.size() + perDay);
            for (qsizetype at : std::as_const(mine))
                list.append(placed.at(at));
        }
        const qint64 dayKey = WallTime::key(WallTime::at(day, QTime(0, 0)));

        const Tally oneOffDay = tallyOf(oneOffCount.run(oneOffArgs));
        totals[i] += oneOffDay.count - longOneOffs[i];
        const QVariantList firstArgs = oneOffArgs + QVariantList{perDay + longOneOffs[i]};
        if (oneOffDay.allDay) {
            for (const PlannerEvent &e : rowsOf(oneOffFirstAllDay.run(firstArgs)))
                if (fresh(e))
                    list.append({e, e.start, e.end});
        } else {
            QSqlQuery &f = oneOffFirst.run(firstArgs);
            while (f.next()) {
                const PlannerEvent e = fromSlimRow(f);
                if (fresh(e))
                    list.append({e, e.start, e.end});
            }
        }
        {
            const QDate before = day.addDays(-1);
            const QDateTime since =
                qMax(WallTime::at(before, QTime(0, 0)), WallTime::at(day, QTime(0, 0)).addSecs(-longestShort - 1));
            QSqlQuery &k = oneOffCarried.run({admin, Dates::toStorage(since), dayText, fromText, dayText});
            while (k.next()) {
                const PlannerEvent e = fromSlimRow(k);
                if (fresh(e) && WallTime::key(e.end) > dayKey) {
                    list.append({e, e.start, e.end});
                    ++totals[i];
                }
            }
        }

        totals[i] += yearlyDay.count - longYearly[i];
        const QList<PlannerEvent> yearlyRows =
            yearlyDay.count > 0 ? rowsOf(yearlyFirst.run(yearlyArgs + QVariantList{perDay + longYearly[i]}))
                                : QList<PlannerEvent>();
        for (const PlannerEvent &e : yearlyRows)
            if (fresh(e))
                list.append(yearlyOn(e, day));
        if (yearlyBefore.crosses) {
            const QDate before = day.addDays(-1);
            QSqlQuery &yk = yearlyCarried.run(monthDays(before) +
                                              QVariantList{admin, dayText, Dates::toStorage(before),
                                                           Dates::toStorage(WallTime::at(before, QTime(0, 0)))});
            while (yk.next()) {
                const PlannerEvent e = fromSlimRow(yk);
                const PlannerOccurrence o = yearlyOn(e, before);
                if (fresh(e) && WallTime::key(o.end) > dayKey) {
                    list.append(o);
                    ++totals[i];
                }
            }
        }
        yearlyBefore = yearlyDay;

        std::sort(list.begin(), list.end(), [](const PlannerOccurrence &a, const PlannerOccurrence &b) {
            return planListKey(a) < planListKey(b);
        });
        if (list.size() > perDay)
            list.resize(perDay);
        for (PlannerOccurrence &o : list)
            if (ruleOnly.contains(o.event.id))
                o.event = wholeRule(o.event);
        out.append({day, totals[i], list});
    }
    return out;
}

std::optional<PlannerEvent> EventStore::find(qint64 id)
{
    const QList<PlannerEvent> rows = select(QStringLiteral("RecordID = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

qint64 EventStore::add(const PlannerEvent &event)
{
    refuseBadTimes(event);
    Transaction tx;
    PlannerEvent e = event;
    if (e.resourceId == 0)
        e.resourceId = connect();
    e.id = GetNextID(IdKind::Event);
    Sql::run(QStringLiteral("INSERT INTO Events(%1) VALUES(?%2)").arg(columnList(), QStringLiteral(", ?").repeated(25)),
             QVariantList{e.id} + columnValues(e));
    tx.commit();
    return e.id;
}

void EventStore::update(const PlannerEvent &event)
{
    refuseBadTimes(event);
    PlannerEvent e = event;
    Transaction tx;
    if (e.resourceId == 0)
        e.resourceId = connect();
    QStringList sets = columnList().split(QStringLiteral(", ")).mid(1);
    for (QString &s : sets)
        s += QStringLiteral(" = ?");
    const int changed =
        Sql::run(QStringLiteral("UPDATE Events SET %1 WHERE RecordID = ?").arg(sets.join(QStringLiteral(", "))),
                 columnValues(e) + QVariantList{e.id});
    if (changed == 0)
        throw DbError(QStringLiteral("该事件已不存在。"));
    tx.commit();
}

void EventStore::remove(qint64 id)
{
    Transaction tx;
    Sql::run(QStringLiteral("DELETE FROM Events WHERE RecordID = ?"), {id});
    tx.commit();
}

QList<PlannerEvent> EventStore::dueAt(const QDateTime &now)
{
    const qint64 admin = connect();
    const QString alarm = SchemaDefs::eventAlarmTimeSql(Db::dialect());
    const QString at = Dates::toStorage(now);
    // From the index of armed alarm times alone (IX_Events_Due holds every column read here).
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT RecordID, StartTime, EndTime, ResourceID, Description, AllDayEvent, "
                                           "AlarmAdvance, AlarmAdvanceType, SnoozeTime, RepeatCode, CustomInterval, "
                                           "UserField0, UserField1, UserField5 FROM Events WHERE AlarmSet <> 0 AND "
                                           "%1 <= ? AND ResourceID = ? AND (SnoozeTime IS NULL OR SnoozeTime <= ?) "
                                           "ORDER BY %1, RecordID")
                                .arg(alarm),
                            {at, admin, at});
    QList<PlannerEvent> out;
    while (q.next()) {
        PlannerEvent e;
        e.id = q.value(0).toLongLong();
        e.start = readDateTime(q.value(1));
        e.end = readDateTime(q.value(2));
        e.resourceId = q.value(3).toLongLong();
        e.description = q.value(4).toString();
        e.allDay = q.value(5).toInt() != 0;
        e.alarmSet = true;
        e.alarmAdvance = q.value(6).toInt();
        e.alarmAdvanceType = q.value(7).toInt();
        e.snoozeTime = readOptional(q.value(8));
        e.repeatCode = q.value(9).toInt();
        e.customInterval = q.value(10).toInt();
        e.userFields[0] = q.value(11).toString();
        e.userFields[1] = q.value(12).toString();
        e.userFields[PlannerEvent::kLeapDayField] = q.value(13).toString();
        out.append(std::move(e));
    }
    return out;
}

void EventStore::acknowledge(qint64 id, const QDateTime &now)
{
    Transaction tx;
    const std::optional<PlannerEvent> found = find(id);
    if (!found)
        return;
    PlannerEvent e = *found;
    // The pending occurrence is done with: a repeating event moves to the first later one that has not begun.
    const QDateTime next = e.repeats() ? Recurrence::firstAfter(e, qMax(now, e.start)) : QDateTime();
    if (next.isValid() && next > e.start) {
        // A 29 February moved to a common year's 28th keeps its day, to be back on the 29th in leap years.
        if (e.onLeapDay())
            e.userFields[PlannerEvent::kLeapDayField] = PlannerEvent::leapDayMark();
        const qint64 length = e.start.msecsTo(e.end);
        e.start = next;
        e.end = next.addMSecs(length);
        e.alarmSet = true;
    } else {
        e.alarmSet = false;
    }
    Sql::run(QStringLiteral("UPDATE Events SET StartTime = ?, EndTime = ?, AlarmSet = ?, SnoozeTime = ?, "
                            "UserField5 = ? WHERE RecordID = ?"),
             {Dates::toStorage(e.start), Dates::toStorage(e.end), e.alarmSet ? kYes : 0, kZeroDate,
              e.userFields.value(PlannerEvent::kLeapDayField), id});
    tx.commit();
}

void EventStore::snooze(qint64 id, const QDateTime &until)
{
    Transaction tx;
    Sql::run(QStringLiteral("UPDATE Events SET SnoozeTime = ? WHERE RecordID = ?"), {storeOptional(until), id});
    tx.commit();
}

void EventStore::DoMyEvent(const ReminderEvent &r)
{
    Transaction tx;
    // One-off and yearly notices of a record share its key: a notice changing type replaces the other kind.
    if (isNotice(r))
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 IN ('4', '5') AND UserField1 = ?"),
                 {QString::number(r.key)});
    else
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 = ? AND UserField1 = ?"),
                 {r.kind, QString::number(r.key)});
    if (const std::optional<PlannerEvent> e = reminderEvent(r))
        add(*e);
    tx.commit();
    notifyRewritten();
}

void EventStore::DoMyEvents(const QList<ReminderEvent> &events)
{
    if (events.isEmpty())
        return;
    // As DoMyEvent one after the other: of the reminders a record is given, the last one decides, and whatever
    // the record had before goes. So the old ones are deleted a slice of records at a time, and only the last
    // reminder of each record is written.
    QHash<QPair<QString, qint64>, qsizetype> last;
    for (qsizetype i = 0; i < events.size(); ++i)
        last.insert({replacedGroup(events.at(i)), events.at(i).key}, i);
    QHash<QString, QList<qint64>> doomed; // group -> keys
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        doomed[it.key().first] << it.key().second;

    struct Built {
        PlannerEvent event;
        QString start, end;
    };
    const QDateTime rangeEnd = yearlyRangeEnd();
    const QString rangeEndText = storeOptional(rangeEnd);
    QList<Built> built;
    // Built before anything is written: a reminder the store refuses stops the batch before it starts.
    for (qsizetype i = 0; i < events.size(); ++i) {
        const ReminderEvent &r = events.at(i);
        if (last.value({replacedGroup(r), r.key}) != i)
            continue;
        std::optional<PlannerEvent> e = reminderEvent(r, rangeEnd);
        if (!e)
            continue;
        Built b{*e, Dates::toStorage(e->start), Dates::toStorage(e->end)};
        refuseBadTimes(b.start, b.end);
        built.append(b);
    }

    Transaction tx;
    const qint64 admin = connect();
    constexpr qsizetype kSlice = 500; // under the engines' bound-value limits
    const QString marks = QStringLiteral("?,").repeated(kSlice).chopped(1);
    Prepared deleteOwn(QStringLiteral("DELETE FROM Events WHERE UserField0 = ? AND UserField1 IN (%1)").arg(marks));
    Prepared deleteNotice(
        QStringLiteral("DELETE FROM Events WHERE UserField0 IN ('4', '5') AND UserField1 IN (%1)").arg(marks));
    for (auto it = doomed.cbegin(); it != doomed.cend(); ++it) {
        const bool notice = it.key() == QLatin1String("notice");
        for (qsizetype from = 0; from < it->size(); from += kSlice) {
            QVariantList values;
            if (!notice)
                values << it.key();
            const QList<qint64> keys = it->mid(from, kSlice);
            for (qsizetype k = 0; k < kSlice; ++k) // a short last slice repeats its last key
                values << QString::number(keys.at(qMin(k, keys.size() - 1)));
            (notice ? deleteNotice : deleteOwn).run(values);
        }
    }
    if (!built.isEmpty()) {
        qint64 next = GetNextID(IdKind::Event, int(built.size()));
        Prepared insert(
            QStringLiteral("INSERT INTO Events(%1) VALUES(?%2)").arg(columnList(), QStringLiteral(", ?").repeated(25)));
        for (Built &b : built) {
            b.event.resourceId = admin;
            b.event.id = next++;
            insert.run(QVariantList{b.event.id} + columnValues(b.event, b.start, b.end, rangeEndText));
        }
    }
    tx.commit();
    notifyRewritten();
}

void EventStore::onRemindersRewritten(QObject *context, std::function<void()> fn)
{
    const QMutexLocker lock(&g_rewriteMutex);
    rewriteListeners().append({context, std::move(fn)});
}

void EventStore::removeCustomerReminders(const QList<qint64> &customIds)
{
    Transaction tx;
    // In slices, so that a list of any length stays under the engines' bound-value limits.
    for (qsizetype from = 0; from < customIds.size(); from += 500) {
        QVariantList keys;
        for (qint64 id : customIds.mid(from, 500))
            keys << QString::number(id);
        const QString marks = QStringLiteral("?,").repeated(keys.size()).chopped(1);
        Sql::run(QStringLiteral("DELETE FROM Events WHERE UserField0 IN ('2', '3') AND UserField1 IN (%1)").arg(marks),
                 keys);
    }
    tx.commit();
    notifyRewritten();
}
