/*
 * Reads, filters, marks and deletes the rows of Receive_sms. setupModel configures a
 * PagedQueryModel once: it sets the table, the column list, the sort keys, bold styling for unread
 * rows, and display text for the read flag and the time. After that, show turns a Filter into a
 * WHERE text with bound values, and the model applies it. The row lookup, both counts, markRead
 * and remove run their SQL directly through Sql, and remove puts all its deletes in one
 * Transaction.
 */
#include "telephony/ReceivedSms.h"

#include "common/Dates.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlQuery>

namespace ReceivedSms {
namespace {

// A WHERE body without the keyword, holding one value for each "?" in the order the placeholders
// appear.
struct Where {
    QString sql; // empty: every row
    QVariantList values;
};

// The conditions in the window's order; every value is bound, % and _ in typed text are taken literally.
Where where(const Filter &f)
{
    QStringList conds;
    Where w;
    // Appends the condition and its value together, so the n-th placeholder always binds the n-th
    // value.
    const auto add = [&](const QString &cond, const QVariant &value) {
        conds << cond;
        w.values << value;
    };
    // Empty text adds no condition; otherwise the column must contain the text, with the pattern
    // and escape clause built by Sql.
    const auto contains = [&](const QString &column, const QString &typed) {
        if (!typed.isEmpty())
            add(column + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape()), Sql::likeContains(typed));
    };
    // Stored times are ISO text: whole days are half-open text bounds, so a time with fractions still counts.
    if (f.from.isValid())
        add(QStringLiteral("sms_time >= ?"), Dates::dayStart(f.from));
    // A to-date of day D becomes sms_time before the start of D+1, so every time on D, including
    // fractions of a second, passes.
    if (f.to.isValid())
        add(QStringLiteral("sms_time < ?"), Dates::nextDayStart(f.to));
    contains(QStringLiteral("CustomName"), f.customName.trimmed());
    // Directory and number must match exactly, after trimming.
    if (const QString c = f.nodeName.trimmed(); !c.isEmpty())
        add(QStringLiteral("nodeName = ?"), c);
    if (const QString n = f.mobileNo.trimmed(); !n.isEmpty())
        add(QStringLiteral("MobileNo = ?"), n);
    contains(QStringLiteral("CustomCompany"), f.customCompany.trimmed());
    // The content is not trimmed, so spaces the user typed around the text are part of the search.
    contains(QStringLiteral("sms_content"), f.content);
    // No conditions join to an empty text, which means every row.
    w.sql = conds.join(QStringLiteral(" AND "));
    return w;
}

// Accepts a stored time whether the driver returns a date-time value or text.
QDateTime timeOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : Dates::parseDateTime(v.toString());
}

} // namespace

void setupModel(PagedQueryModel &model)
{
    static const QList<PagedQueryModel::Column> columns{
        {QStringLiteral("MobileNo"), QStringLiteral("MobileNo"), QStringLiteral("手机号码")},
        {QStringLiteral("CustomName"), QStringLiteral("CustomName"), QStringLiteral("姓名")},
        {QStringLiteral("nodeName"), QStringLiteral("nodeName"), QStringLiteral("所属目录")},
        {QStringLiteral("CustomCompany"), QStringLiteral("CustomCompany"), QStringLiteral("单位名称")},
        {QStringLiteral("sms_time"), QStringLiteral("sms_time"), QStringLiteral("接收时间")},
        {QStringLiteral("sms_content"), QStringLiteral("sms_content"), QStringLiteral("短信内容")},
        {QStringLiteral("MobileType"), QStringLiteral("MobileType"), QStringLiteral("号码类型")},
        {QStringLiteral("isRead"), QStringLiteral("isRead"), QStringLiteral("已读")},
        {QStringLiteral("sms_id"), QStringLiteral("sms_id"), QStringLiteral("序号")},
    };
    model.setSource(QStringLiteral("Receive_sms"), QStringLiteral("sms_id"), columns);
    // The parts of one second keep the order they were stored in.
    model.setSortKeys({{QStringLiteral("sms_time"), true}, {QStringLiteral("sms_id"), true}});
    // Positions are looked up once and captured by value, so the styler and formatter index rows
    // by the model's column order.
    const int readColumn = model.columnOf(QStringLiteral("isRead"));
    const int timeColumn = model.columnOf(QStringLiteral("sms_time"));
    model.setRowStyler([readColumn](const QVariantList &row, const QVariant &) {
        PagedQueryModel::RowStyle s;
        // A null isRead converts to 0 and is drawn bold, the same as unreadCount counts it.
        s.bold = row.value(readColumn).toInt() == 0;
        return s;
    });
    model.setFormatter([timeColumn, readColumn](int column, const QVariant &v) -> QVariant {
        if (column == readColumn)
            return v.toInt() == 0 ? QStringLiteral("否") : QStringLiteral("是");
        // Other columns, and null times, pass through unchanged.
        if (column != timeColumn || v.isNull())
            return v;
        const QDateTime t = timeOf(v);
        // A time text that does not parse is shown as stored instead of blank.
        return t.isValid() ? QVariant(Dates::display(t)) : v;
    });
}

void show(PagedQueryModel &model, const Filter &filter)
{
    const Where w = where(filter);
    model.setFilter(w.sql, w.values);
}

std::optional<Row> row(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT sms_id, MobileNo, sms_time, sms_content, MobileType, nodeName, "
                                           "CustomName, CustomCompany, isRead FROM Receive_sms WHERE sms_id = ?"),
                            {id});
    // An unknown id gives nothing rather than an empty Row.
    if (!q.next())
        return std::nullopt;
    Row r;
    r.id = q.value(0).toLongLong();
    r.mobileNo = q.value(1).toString();
    r.time = timeOf(q.value(2));
    r.content = q.value(3).toString();
    r.mobileType = q.value(4).toString();
    r.nodeName = q.value(5).toString();
    r.customName = q.value(6).toString();
    r.customCompany = q.value(7).toString();
    // A null isRead reads as unread.
    r.read = q.value(8).toInt() != 0;
    return r;
}

qint64 count()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms"));
}

qint64 unreadCount()
{
    // Rows written before the column had its default count as unread, as the window draws them.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms WHERE isRead = 0 OR isRead IS NULL"));
}

void markRead(qint64 id)
{
    // Rows already read are not touched, so repeating the call writes nothing.
    Sql::run(QStringLiteral("UPDATE Receive_sms SET isRead = 1 WHERE sms_id = ? AND (isRead = 0 OR isRead IS NULL)"),
             {id});
}

int remove(const QList<qint64> &ids)
{
    // Each delete uses tx.database(), so all of them belong to one transaction; if one throws,
    // commit is not reached.
    Transaction tx;
    int n = 0;
    // A repeated or unknown id deletes nothing on its turn.
    for (const qint64 id : ids)
        n += Sql::run(QStringLiteral("DELETE FROM Receive_sms WHERE sms_id = ?"), {id}, tx.database());
    tx.commit();
    return n;
}

} // namespace ReceivedSms
