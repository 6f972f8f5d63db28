/*
 * Keeps S_CustomHistory, which holds follow-ups, special notices and memos, told apart by recNo:
 * 'notice', 'remark', or a running number for a follow-up. load and lines read the rows. save and
 * remove write them inside a transaction and keep the planner's reminders in step through
 * ReminderSink. setupModel, showCustomer and showSearch drive a paged grid of follow-ups joined to
 * their customers. Adding a follow-up also moves the customer's last-contact dates forward.
 */
#include "FollowUps.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "customers/CustomerReminders.h"
#include "customers/CustomerSearch.h"
#include "customers/ReminderSink.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace {

// Rows that are follow-ups; notes and memos share the table.
const char kFollowUpsOnly[] = "h.recNo <> 'notice' AND h.recNo <> 'remark'";

// Follow-ups have no fixed recNo; for them save uses allocateNumber instead of this empty result.
QString recNoOf(FollowUps::Kind kind)
{
    switch (kind) {
    case FollowUps::Kind::Notice:
        return QStringLiteral("notice");
    case FollowUps::Kind::Remark:
        return QStringLiteral("remark");
    case FollowUps::Kind::FollowUp:
        break;
    }
    return {};
}

// An invalid time is stored as the data layer's null text rather than as a formatted string.
QVariant storedTime(const QDateTime &t)
{
    return t.isValid() ? QVariant(Dates::toStorage(t)) : Sql::nullText();
}

// Deletes the planner reminder that belongs to the row (a special notice's one-off or yearly one alike).
void removeReminder(const QString &kind, qint64 noteId)
{
    ReminderEvent e;
    e.kind = kind;
    e.key = noteId;
    e.create = false;
    ReminderSink::current().DoMyEvent(e);
}

// The planner's contact reminder of a follow-up. A cleared time keeps the reminder with its alarm off at a
// date long past, so that the planner still shows what was planned.
void followUpReminder(qint64 noteId, qint64 customId, const QDateTime &next, const QString &nextContent)
{
    ReminderEvent e;
    e.kind = QStringLiteral("1");
    e.key = noteId;
    e.create = true;
    e.armed = next.isValid();
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT CustomCompany, CustomName FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (q.next())
        e.title = q.value(0).toString() + q.value(1).toString();
    e.title += QStringLiteral("：提醒您联系");
    e.note = nextContent;
    e.start = next.isValid() ? next : QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    // Each contact reminder lasts thirty minutes from its start.
    e.end = e.start.addSecs(30 * 60);
    ReminderSink::current().DoMyEvent(e);
}

// Typed search text as it is looked for: NUL characters, which no saved value holds, are left out.
QString cleaned(const QString &text)
{
    // Unlike CustomerSearch::cleaned, this also trims, so a search text of spaces only adds no
    // condition.
    return CustomerSearch::cleaned(text).trimmed();
}

} // namespace

FollowUps::Note FollowUps::load(qint64 noteId)
{
    Note n;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CHistoryId, customId, recNo, recTime, whoDo, recSubject, howDo, "
                                           "recContent, isDone, nextTime, NextContent FROM S_CustomHistory "
                                           "WHERE CHistoryId = ?"),
                            {noteId});
    // An unknown id returns a default Note with id 0, which remove uses to skip it.
    if (!q.next())
        return n;
    n.id = q.value(0).toLongLong();
    n.customId = q.value(1).toLongLong();
    n.recNo = q.value(2).toString();
    n.kind = n.recNo == QLatin1String("notice")   ? Kind::Notice
             : n.recNo == QLatin1String("remark") ? Kind::Remark
                                                  : Kind::FollowUp;
    // recTime may hold a date and time or a bare date. A bare date becomes midnight, and anything
    // else leaves recTime invalid.
    n.recTime = Dates::parseDateTime(q.value(3).toString());
    if (!n.recTime.isValid()) {
        const QDate d = Dates::parseDate(q.value(3).toString());
        if (d.isValid())
            n.recTime = QDateTime(d, QTime(0, 0));
    }
    n.whoDo = q.value(4).toString();
    n.subject = q.value(5).toString();
    n.howDo = q.value(6).toString();
    n.content = q.value(7).toString();
    // save stores done as -1, and any non-zero value reads as done.
    n.isDone = q.value(8).toInt() != 0;
    n.nextTime = Dates::parseDateTime(q.value(9).toString());
    n.nextContent = q.value(10).toString();
    return n;
}

QList<FollowUps::Line> FollowUps::lines(qint64 customId, Kind kind)
{
    QString sql;
    // Notices are listed in the order they were entered and show nextTime in the time slot.
    // Follow-ups and memos are newest first by recTime, with ties going to the higher id.
    switch (kind) {
    case Kind::FollowUp:
        sql = QStringLiteral("SELECT CHistoryId, recTime, recSubject, recContent FROM S_CustomHistory "
                             "WHERE recNo <> 'notice' AND recNo <> 'remark' AND customId = ? "
                             "ORDER BY recTime DESC, CHistoryId DESC");
        break;
    case Kind::Notice:
        sql = QStringLiteral("SELECT CHistoryId, nextTime, recSubject, recContent FROM S_CustomHistory "
                             "WHERE recNo = 'notice' AND customId = ? ORDER BY CHistoryId");
        break;
    case Kind::Remark:
        sql = QStringLiteral("SELECT CHistoryId, recTime, recSubject, recContent FROM S_CustomHistory "
                             "WHERE recNo = 'remark' AND customId = ? ORDER BY recTime DESC, CHistoryId DESC");
        break;
    }
    QList<Line> out;
    QSqlQuery q = Sql::exec(sql, {customId});
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QString FollowUps::allocateNumber()
{
    // Every recNo of exactly twelve characters is set to '0' before the search, so it can't count
    // as the largest number.
    Sql::run(QStringLiteral("UPDATE S_CustomHistory SET recNo = '0' WHERE LENGTH(recNo) = 12"));
    // The largest number is the digits-only value with the most significant digits, then the greatest of
    // those; text order alone would put "9999999" above "10000000".
    const QString digits = Db::dialect().digitsOnly(QStringLiteral("recNo"));
    // Leading zeros are stripped so that length shows magnitude: '0000123' and '99' become '123'
    // and '99', and 123 wins on length.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT LTRIM(recNo, '0') AS n FROM S_CustomHistory WHERE recNo <> "
                                           "'notice' AND recNo <> 'remark' AND %1 ORDER BY LENGTH(LTRIM(recNo, '0')) "
                                           "DESC, LTRIM(recNo, '0') DESC LIMIT 1")
                                .arg(digits));
    qint64 largest = 0;
    // With no numbered row, or only zeros, largest stays 0 and the first number is 0000001.
    if (q.next() && !q.value(0).toString().isEmpty()) {
        bool ok = false;
        largest = q.value(0).toString().toLongLong(&ok);
        // A value that doesn't parse, or that sits at the qint64 maximum, throws before largest +
        // 1 is computed.
        if (!ok || largest >= std::numeric_limits<qint64>::max())
            throw DbError(QStringLiteral("交流记录编号已经用完：") + q.value(0).toString());
    }
    // Padded to at least seven digits, so 41 gives 0000042; a longer number is not cut.
    return QStringLiteral("%1").arg(largest + 1, 7, 10, QLatin1Char('0'));
}

qint64 FollowUps::save(const Note &note)
{
    // Every write below, including the reminder sink's, runs in this transaction, and commit is
    // reached only when no step has thrown.
    Transaction tx;
    // Checked inside the transaction: a customer deleted by another station meanwhile gets no orphan row.
    QSqlQuery customer =
        Sql::exec(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {note.customId});
    if (!customer.next())
        throw DbError(QStringLiteral("该客户已被删除。"));
    // A special notice is checked (date, type, days ahead) before anything is written.
    std::optional<ReminderEvent> noticeReminder;
    if (note.kind == Kind::Notice)
        noticeReminder = CustomerReminders::notice(note, customer.value(0).toString(), Clock::current().today());
    qint64 id = note.id;
    // A note without a time is dated today at midnight.
    const QDateTime when = note.recTime.isValid() ? note.recTime : QDateTime(Clock::current().today(), QTime(0, 0));
    // The values follow the column order the INSERT uses after recNo and the UPDATE uses before
    // CHistoryId. isDone is stored as -1 or 0.
    const QVariantList values{note.customId,   Dates::toStorage(when), note.whoDo,           note.subject,
                              note.howDo,      note.content,           note.isDone ? -1 : 0, storedTime(note.nextTime),
                              note.nextContent};
    bool nextChanged = false;
    if (id == 0) {
        const bool followUp = note.kind == Kind::FollowUp;
        QVariantList v = values;
        // recNo goes first for the INSERT: a new follow-up draws the next number, and a notice or
        // memo gets its fixed code.
        v.prepend(followUp ? allocateNumber() : recNoOf(note.kind));
        id = Sql::lastInsertId(Sql::exec(QStringLiteral("INSERT INTO S_CustomHistory(recNo, customId, recTime, whoDo, "
                                                        "recSubject, howDo, recContent, isDone, nextTime, NextContent) "
                                                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                         v));
        if (followUp) {
            // The last contact only moves forward: a back-dated follow-up leaves a later one's date.
            const QString day = Dates::toStorage(when.date());
            for (const char *column : {"LastTraceDate", "AlarmDate"})
                Sql::run(QStringLiteral("UPDATE S_CustomInfo SET %1 = ? WHERE CustomId = ? AND (%1 IS NULL OR %1 < ?)")
                             .arg(QLatin1String(column)),
                         {day, note.customId, day});
        }
        // A new follow-up gets a reminder only when it has a next time.
        nextChanged = note.nextTime.isValid();
    } else {
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT nextTime FROM S_CustomHistory WHERE CHistoryId = ?"), {id});
        // The row is read inside the transaction, so editing a row that was deleted elsewhere
        // throws instead of updating nothing.
        if (!q.next())
            throw DbError(QStringLiteral("该记录已被删除。"));
        // An edit rewrites the reminder only when the stored next time differs from the new one,
        // which includes a time being cleared or newly set.
        nextChanged = Dates::parseDateTime(q.value(0).toString()) != note.nextTime;
        QVariantList v = values;
        v << id;
        Sql::run(QStringLiteral("UPDATE S_CustomHistory SET customId = ?, recTime = ?, whoDo = ?, recSubject = ?, "
                                "howDo = ?, recContent = ?, isDone = ?, nextTime = ?, NextContent = ? "
                                "WHERE CHistoryId = ?"),
                 v);
    }
    if (note.kind == Kind::FollowUp && nextChanged)
        followUpReminder(id, note.customId, note.nextTime, note.nextContent);
    if (noticeReminder) {
        // The notice reminder is built before any write, so that its checks come first, but it is
        // keyed by the row id, which is known only after the insert.
        noticeReminder->key = id;
        ReminderSink::current().DoMyEvent(*noticeReminder);
    }
    tx.commit();
    return id;
}

int FollowUps::remove(const QList<qint64> &noteIds)
{
    int removed = 0;
    Transaction tx;
    for (qint64 id : noteIds) {
        // Each id is loaded to learn its kind, and ids that no longer exist are skipped and not
        // counted.
        const Note n = load(id);
        if (!n.id)
            continue;
        // Memos have no planner reminder, so only follow-ups and notices clear one.
        if (n.kind == Kind::FollowUp)
            removeReminder(QStringLiteral("1"), id);
        else if (n.kind == Kind::Notice)
            removeReminder(QStringLiteral("4"), id); // the store deletes kind "4" and "5" of the key alike
        // removed adds up the rows each delete reports, so the result counts rows actually
        // deleted.
        removed += Sql::run(QStringLiteral("DELETE FROM S_CustomHistory WHERE CHistoryId = ?"), {id});
    }
    tx.commit();
    return removed;
}

QString FollowUps::tooLong(const Criteria &c)
{
    // Labels are the search window's captions, in UTF-8. The first field whose cleaned and trimmed
    // text is longer than kMaxTextLength code points gives the message.
    const QList<QPair<const QString *, const char *>> texts{{&c.company, "公司名称"}, {&c.name, "姓名"},
                                                            {&c.subject, "记录摘要"}, {&c.whoDo, "经手人"},
                                                            {&c.howDo, "处理意见"},   {&c.telephone, "电话"}};
    for (const auto &[text, label] : texts)
        if (cleaned(*text).toUcs4().size() > kMaxTextLength)
            return QStringLiteral("查询条件“%1”太长，最多%2个字。").arg(QString::fromUtf8(label)).arg(kMaxTextLength);
    return {};
}

void FollowUps::setupModel(PagedQueryModel &model)
{
    // Each column pairs a model key with an SQL expression over the aliases h and c and a caption;
    // the formatter and the row styler find isDone by its key.
    static const QList<PagedQueryModel::Column> columns{
        {QStringLiteral("CustomName"), QStringLiteral("c.CustomName"), QStringLiteral("客户姓名")},
        {QStringLiteral("CustomCompany"), QStringLiteral("c.CustomCompany"), QStringLiteral("公司名称")},
        {QStringLiteral("mobileNo"), QStringLiteral("c.mobileNo"), QStringLiteral("手机号码")},
        {QStringLiteral("ContactTel"), QStringLiteral("c.ContactTel"), QStringLiteral("联系电话")},
        {QStringLiteral("recTime"), QStringLiteral("h.recTime"), QStringLiteral("登记日期")},
        {QStringLiteral("recSubject"), QStringLiteral("h.recSubject"), QStringLiteral("记录摘要")},
        {QStringLiteral("whoDo"), QStringLiteral("h.whoDo"), QStringLiteral("经手人")},
        {QStringLiteral("howDo"), QStringLiteral("h.howDo"), QStringLiteral("处理意见")},
        {QStringLiteral("recContent"), QStringLiteral("h.recContent"), QStringLiteral("记录内容")},
        {QStringLiteral("isDone"), QStringLiteral("h.isDone"), QStringLiteral("已经处理")},
        {QStringLiteral("nextTime"), QStringLiteral("h.nextTime"), QStringLiteral("下次联系日期")},
        {QStringLiteral("NextContent"), QStringLiteral("h.NextContent"), QStringLiteral("下次联系内容")},
        {QStringLiteral("recNo"), QStringLiteral("h.recNo"), QStringLiteral("编号")},
        {QStringLiteral("customId"), QStringLiteral("h.customId"), QStringLiteral("客户编码")},
        {QStringLiteral("CHistoryId"), QStringLiteral("h.CHistoryId"), QStringLiteral("序号")},
    };
    // The inner join leaves out history rows whose customer no longer exists.
    model.setSource(QStringLiteral("S_CustomHistory h JOIN S_CustomInfo c ON c.CustomId = h.customId"),
                    QStringLiteral("h.CHistoryId"), columns);
    const int doneColumn = model.columnOf(QStringLiteral("isDone"));
    model.setFormatter([doneColumn](int column, const QVariant &v) -> QVariant {
        // isDone shows 是 for any non-zero value, 否 for zero, and nothing for NULL.
        if (column == doneColumn)
            return v.isNull() ? QVariant() : QVariant(v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否"));
        // Stored ISO dates are shown in the short form; a time of midnight is left out.
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
        if (v.typeId() == QMetaType::QString && iso.match(v.toString()).hasMatch()) {
            const QDateTime t = Dates::parseDateTime(v.toString());
            // A time of midnight falls through to the date-only form, so a stamp at 00:00:00 shows
            // as just the day.
            if (t.isValid() && t.time() != QTime(0, 0))
                return Dates::display(t);
            return Dates::display(Dates::parseDate(v.toString()));
        }
        return v;
    });
    model.setRowStyler([doneColumn](const QVariantList &row, const QVariant &) {
        PagedQueryModel::RowStyle s;
        // Rows not yet done, whether zero or NULL, are drawn in red.
        if (row.value(doneColumn).toInt() == 0)
            s.foreground = Qt::red;
        return s;
    });
    // Newest first; of one day, the one entered last first.
    model.setSortKeys({{QStringLiteral("recTime"), true}, {QStringLiteral("CHistoryId"), true}});
    // The grid starts with the follow-ups of every customer.
    showCustomer(model, 0);
}

void FollowUps::showCustomer(PagedQueryModel &model, qint64 customId)
{
    // A customer id of 0 means no customer filter.
    if (customId != 0)
        model.setFilter(QLatin1String(kFollowUpsOnly) + QStringLiteral(" AND h.customId = ?"), {customId});
    else
        model.setFilter(QLatin1String(kFollowUpsOnly));
}

void FollowUps::showSearch(PagedQueryModel &model, const Criteria &criteria)
{
    // The length check runs before any condition is built, so a text that is too long leaves the
    // model's filter unchanged.
    if (const QString problem = tooLong(criteria); !problem.isEmpty())
        throw DbError(problem);
    QStringList conds{QLatin1String(kFollowUpsOnly)};
    QVariantList values;
    // Each non-empty text adds one bracketed OR over its columns, with one bound pattern per
    // column; the telephone text searches the mobile and the landline columns together.
    const auto like = [&](const QStringList &columns, const QString &typed) {
        const QString text = cleaned(typed);
        if (text.isEmpty())
            return;
        QStringList ors;
        for (const QString &column : columns) {
            ors << column + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape());
            values << Sql::likeContains(text);
        }
        conds << QStringLiteral("(") + ors.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    };
    like({QStringLiteral("c.CustomCompany")}, criteria.company);
    like({QStringLiteral("c.CustomName")}, criteria.name);
    like({QStringLiteral("h.recSubject")}, criteria.subject);
    like({QStringLiteral("h.whoDo")}, criteria.whoDo);
    like({QStringLiteral("h.howDo")}, criteria.howDo);
    like({QStringLiteral("c.mobileNo"), QStringLiteral("c.ContactTel")}, criteria.telephone);
    // Whole days: a follow-up stamped with a time on the last day is inside the range.
    if (criteria.from.isValid()) {
        conds << QStringLiteral("h.recTime >= ?");
        values << Dates::dayStart(criteria.from);
    }
    if (criteria.to.isValid()) {
        conds << QStringLiteral("h.recTime < ?");
        values << Dates::nextDayStart(criteria.to);
    }
    // kFollowUpsOnly is always the first condition, so memos and notices never appear in the
    // results.
    model.setFilter(conds.join(QStringLiteral(" AND ")), values);
}
