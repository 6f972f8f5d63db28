/*
 * Builds, filters, counts and deletes S_SmsLog rows, and moves failed ones back to the queue.
 * where() turns a Filter into one SQL condition with bound values; show() and removeMatching()
 * share it, so a delete hits exactly the rows the window lists. setupModel() fixes the columns,
 * sort order, red styling and time formatting once, and show() only swaps the filter. resend()
 * reads, enqueues and deletes inside one Transaction, and raises the queue's add flag only after
 * commit.
 */
#include "telephony/SmsLog.h"

#include "common/Dates.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QColor>
#include <QDateTime>
#include <QSqlError>
#include <algorithm>

namespace SmsLog {
namespace {

QVariant text(const QString &s)
{
    // A null QString becomes an empty one, so a missing field is written as empty text rather than
    // a null value.
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

struct Where {
    QString sql; // empty: every row
    QVariantList values;
};

// The conditions in the window's order; every value is bound, % and _ in typed text are taken literally.
Where where(const Filter &f)
{
    QStringList conds;
    Where w;
    // Keeps each condition and its value in the same position, so the placeholders and values stay
    // in step.
    const auto add = [&](const QString &cond, const QVariant &value) {
        conds << cond;
        w.values << value;
    };
    const auto contains = [&](const QString &column, const QString &typed) {
        if (!typed.isEmpty())
            add(column + QStringLiteral(" LIKE ?") + QLatin1String(Sql::likeEscape()), Sql::likeContains(typed));
    };
    if (const QString n = f.mobileNo.trimmed(); !n.isEmpty())
        add(QStringLiteral("MobileNo = ?"), n);
    if (f.success != Success::All)
        add(QStringLiteral("isOk = ?"), f.success == Success::Sent ? sentText() : failedText());
    // Stored times are ISO text, so whole days are the text bounds of their first and last second.
    if (f.from.isValid())
        add(QStringLiteral("CurTime >= ?"), Dates::toStorage(f.from) + QStringLiteral(" 00:00:00"));
    // With from and to on the same day, the bounds cover that one day from its first to its last
    // second.
    if (f.to.isValid())
        add(QStringLiteral("CurTime <= ?"), Dates::toStorage(f.to) + QStringLiteral(" 23:59:59"));
    contains(QStringLiteral("CustomName"), f.customName.trimmed());
    if (const QString c = f.nodeName.trimmed(); !c.isEmpty())
        add(QStringLiteral("nodeName = ?"), c);
    contains(QStringLiteral("SmsInfo"), f.smsInfo);
    // With no conditions this is empty, which the model and removeMatching treat as every row.
    w.sql = conds.join(QStringLiteral(" AND "));
    return w;
}

} // namespace

QString sentText()
{
    return QStringLiteral("是");
}

QString failedText()
{
    return QStringLiteral("否");
}

void record(const SmsQueue::QueuedSms &sms, bool ok, int seconds)
{
    // OperateTime takes the seconds the attempt lasted, and mobileSend takes
    // SmsQueue::sendLabel(). CurTime is not set here.
    Sql::run(QStringLiteral("INSERT INTO S_SmsLog (isOk, OperateTime, SmsInfo, MobileNo, nodeName, CustomName, "
                            "MobileType, mobileSend) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {ok ? sentText() : failedText(), seconds, text(sms.smsInfo), text(sms.mobileNo), text(sms.nodeName),
              text(sms.customName), text(sms.mobileType), SmsQueue::sendLabel()});
}

void setupModel(PagedQueryModel &model)
{
    static const QList<PagedQueryModel::Column> columns{
        {QStringLiteral("isOk"), QStringLiteral("isOk"), QStringLiteral("发送成功")},
        {QStringLiteral("CustomName"), QStringLiteral("CustomName"), QStringLiteral("姓名")},
        {QStringLiteral("nodeName"), QStringLiteral("nodeName"), QStringLiteral("所属目录")},
        {QStringLiteral("MobileNo"), QStringLiteral("MobileNo"), QStringLiteral("手机号码")},
        {QStringLiteral("CurTime"), QStringLiteral("CurTime"), QStringLiteral("发送时间")},
        {QStringLiteral("SmsInfo"), QStringLiteral("SmsInfo"), QStringLiteral("短信内容")},
        {QStringLiteral("OperateTime"), QStringLiteral("OperateTime"), QStringLiteral("所用时间(S)")},
        {QStringLiteral("mobileSend"), QStringLiteral("mobileSend"), QStringLiteral("发送短信所用号码")},
        {QStringLiteral("MobileType"), QStringLiteral("MobileType"), QStringLiteral("号码类型")},
        {QStringLiteral("SmsLogId"), QStringLiteral("SmsLogId"), QStringLiteral("序号")},
    };
    model.setSource(QStringLiteral("S_SmsLog"), QStringLiteral("SmsLogId"), columns);
    // Attempts of the same second keep the order they were made in.
    model.setSortKeys({{QStringLiteral("CurTime"), true}, {QStringLiteral("SmsLogId"), true}});
    const int okColumn = model.columnOf(QStringLiteral("isOk"));
    const int timeColumn = model.columnOf(QStringLiteral("CurTime"));
    model.setRowStyler([okColumn](const QVariantList &row, const QVariant &) {
        PagedQueryModel::RowStyle s;
        // Compares the stored isOk text, so only rows written as failed turn red.
        if (row.value(okColumn).toString() == failedText())
            s.foreground = Qt::red;
        return s;
    });
    model.setFormatter([timeColumn](int column, const QVariant &v) -> QVariant {
        if (column != timeColumn || v.isNull())
            return v;
        // The time may arrive as a QDateTime or as stored text; if it cannot be parsed, the raw
        // value is shown.
        const QDateTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : Dates::parseDateTime(v.toString());
        return t.isValid() ? QVariant(Dates::display(t)) : v;
    });
}

void show(PagedQueryModel &model, const Filter &filter)
{
    const Where w = where(filter);
    model.setFilter(w.sql, w.values);
}

qint64 count()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog"));
}

qint64 count(const QDate &from, const QDate &to)
{
    // A half-open range, from the start of from up to but not including the start of the day after
    // to.
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE CurTime >= ? AND CurTime < ?"),
                      {Dates::dayStart(from), Dates::nextDayStart(to)});
}

qint64 countForNumber(const QString &mobileNo)
{
    // An empty number returns 0 without querying.
    if (mobileNo.isEmpty())
        return 0;
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE MobileNo = ?"), {mobileNo});
}

int remove(const QList<qint64> &ids)
{
    Transaction tx;
    int n = 0;
    for (const qint64 id : ids)
        n += Sql::run(QStringLiteral("DELETE FROM S_SmsLog WHERE SmsLogId = ?"), {id}, tx.database());
    tx.commit();
    return n;
}

int removeMatching(const Filter &filter)
{
    const Where w = where(filter);
    // With an empty filter no WHERE is added, and the whole log is deleted.
    return Sql::run(QStringLiteral("DELETE FROM S_SmsLog") +
                        (w.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.sql),
                    w.values);
}

ResendResult resend(const QList<qint64> &ids)
{
    // In the order they were tried, so the queue sends them in that order again.
    QList<qint64> ordered = ids;
    std::sort(ordered.begin(), ordered.end());
    // Sorting puts duplicates side by side so unique can drop them; for example, {7, 3, 7} becomes
    // {3, 7}, and no row is queued twice.
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    ResendResult result;
    {
        Transaction tx;
        QSqlDatabase db = tx.database();
        for (const qint64 id : ordered) {
            // Only rows still marked failed are taken, so an id that was sent or deleted meanwhile
            // is skipped.
            QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsInfo, MobileNo, nodeName, CustomName, MobileType FROM "
                                                   "S_SmsLog WHERE SmsLogId = ? AND isOk = ?"),
                                    {id, failedText()}, db);
            if (!q.next())
                continue; // went out, or gone meanwhile
            SmsQueue::NewSms sms;
            sms.smsInfo = q.value(0).toString();
            sms.mobileNo = q.value(1).toString();
            sms.nodeName = q.value(2).toString();
            sms.customName = q.value(3).toString();
            sms.mobileType = q.value(4).toString();
            // Releases the select before the enqueue and the delete run on the same connection.
            q.finish();
            // The queue's own checks decide; a row it refuses stays in the log, so nothing is lost.
            const SmsQueue::EnqueueResult queued = SmsQueue::enqueue(tx, {sms});
            result.refused += queued.rejected;
            if (queued.queued == 0)
                continue;
            // Any count other than one throws before commit, so none of the batch's moves are
            // committed.
            if (Sql::run(QStringLiteral("DELETE FROM S_SmsLog WHERE SmsLogId = ?"), {id}, db) != 1)
                throw DbError(QStringLiteral("短信日志已被修改，请重新查询。"));
            ++result.moved;
        }
        tx.commit();
    }
    // Raised only after the commit, so the sender is flagged only for rows that are really queued.
    if (result.moved > 0)
        SmsQueue::setAddFlag();
    return result;
}

QString resendMessage(int moved)
{
    // \r\n breaks the line between the two sentences.
    return QStringLiteral("操作完成。\r\n共%1条发送失败的短信移动到待发短信列表中。").arg(moved);
}

} // namespace SmsLog
