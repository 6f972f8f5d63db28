/*
 * Reads and writes the category table S_SmsClass and the message table S_SMS through the Sql
 * helpers. categoryNameProblem is the one name check shared by adding, renaming and
 * findOrAddCategory, and those three run the check and the write inside one Transaction guard,
 * committing it even when they refuse. importColumn opens its own guard, reuses findOrAddCategory
 * inside it, and then inserts one row per usable cell with a single prepared query.
 */
#include "SmsLibrary.h"

#include "common/AppHome.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QFile>
#include <QHash>
#include <QSqlError>

namespace SmsLibrary {

namespace {

qint64 insertCategory(const QString &name)
{
    // Takes the name as given; every caller passes it already trimmed and checked.
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_SmsClass(ClassName) VALUES(?)"), {name});
    return Sql::lastInsertId(q);
}

} // namespace

QList<Category> categories()
{
    QList<Category> out;
    // ClassId breaks ties between equal names, so the order is stable from one call to the next.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT ClassId, ClassName FROM S_SmsClass ORDER BY ClassName, ClassId"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QString categoryName(qint64 id)
{
    return Sql::scalar(QStringLiteral("SELECT ClassName FROM S_SmsClass WHERE ClassId = ?"), {id}).toString();
}

qint64 categoryId(const QString &name)
{
    // MIN picks the lowest id if equal names exist; with no match the result is NULL, which
    // toLongLong turns into 0.
    return Sql::scalar(QStringLiteral("SELECT MIN(ClassId) FROM S_SmsClass WHERE ClassName = ?"), {name.trimmed()})
        .toLongLong();
}

int maxCategoryNameLength()
{
    return 50;
}

QString categoryNameProblem(const QString &name, qint64 exceptId)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("请填写短信类别名称。");
    if (n.size() > maxCategoryNameLength())
        return QStringLiteral("短信类别名称不能超过%1个字。").arg(maxCategoryNameLength());
    // With the default exceptId of 0, any category of that name counts; a rename passes its own
    // id, so keeping the current name is allowed.
    if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsClass WHERE ClassName = ? AND ClassId <> ?"),
                   {n, exceptId}) > 0)
        return QStringLiteral("短信类别“%1”已经存在，请换一个名称。").arg(n);
    return QString();
}

qint64 addCategory(const QString &name, QString *problem)
{
    // The check and the insert share one write transaction, so two stations cannot both add the name.
    Transaction tx;
    const QString why = categoryNameProblem(name);
    if (problem)
        *problem = why;
    if (!why.isEmpty()) {
        tx.commit(); // nothing written; an inner guard left open would spoil the caller's transaction
        return 0;
    }
    const qint64 id = insertCategory(name.trimmed());
    tx.commit();
    return id;
}

bool renameCategory(qint64 id, const QString &name, QString *problem)
{
    Transaction tx;
    QString why = categoryNameProblem(name, id);
    // The existence check runs only after the name passed, inside the same transaction, so a
    // category deleted by another station is reported instead of updating nothing.
    if (why.isEmpty() && Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsClass WHERE ClassId = ?"), {id}) == 0)
        why = QStringLiteral("该短信类别已被删除。");
    if (problem)
        *problem = why;
    if (!why.isEmpty()) {
        tx.commit();
        return false;
    }
    Sql::run(QStringLiteral("UPDATE S_SmsClass SET ClassName = ? WHERE ClassId = ?"), {name.trimmed(), id});
    tx.commit();
    return true;
}

qint64 findOrAddCategory(const QString &name, QString *problem)
{
    Transaction tx;
    // An existing category is returned without the name check, since its name was checked when it
    // was added.
    if (const qint64 id = categoryId(name)) {
        tx.commit();
        return id;
    }
    const QString why = categoryNameProblem(name);
    if (problem)
        *problem = why;
    if (!why.isEmpty()) {
        tx.commit(); // nothing written; an inner guard left open would spoil the caller's transaction
        return 0;
    }
    const qint64 id = insertCategory(name.trimmed());
    tx.commit();
    return id;
}

int removeCategory(qint64 id)
{
    // A shop deletes a category when it no longer uses its texts (often a whole import); keeping them would
    // leave messages that no category shows. The window asks first and says how many messages go with it.
    Transaction tx;
    // The messages go first and their count is returned; the category row follows in the same
    // transaction.
    const int messages = Sql::run(QStringLiteral("DELETE FROM S_SMS WHERE ClassId = ?"), {id});
    Sql::run(QStringLiteral("DELETE FROM S_SmsClass WHERE ClassId = ?"), {id});
    tx.commit();
    return messages;
}

qint64 messageCount(qint64 classId)
{
    // 0 means no category filter, so messages whose ClassId matches no category are counted too.
    if (classId == 0)
        return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SMS"));
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SMS WHERE ClassId = ?"), {classId});
}

std::optional<Message> message(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsID, ClassId, SmsContent FROM S_SMS WHERE SmsID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return Message{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()};
}

QString contentProblem(const QString &content)
{
    return content.trimmed().isEmpty() ? QStringLiteral("请填写短信内容。") : QString();
}

qint64 addMessage(qint64 classId, const QString &content)
{
    // The user-facing reason becomes the DbError text. The content is stored untrimmed; only the
    // blank check trims.
    if (!contentProblem(content).isEmpty())
        throw DbError(contentProblem(content));
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_SMS(ClassId, SmsContent) VALUES(?, ?)"), {classId, content});
    return Sql::lastInsertId(q);
}

void updateMessage(const Message &m)
{
    if (!contentProblem(m.content).isEmpty())
        throw DbError(contentProblem(m.content));
    Sql::run(QStringLiteral("UPDATE S_SMS SET ClassId = ?, SmsContent = ? WHERE SmsID = ?"),
             {m.classId, m.content, m.id});
}

int removeMessages(const QList<qint64> &ids)
{
    Transaction tx;
    int removed = 0;
    for (qint64 id : ids)
        removed += Sql::run(QStringLiteral("DELETE FROM S_SMS WHERE SmsID = ?"), {id});
    tx.commit();
    return removed;
}

void showMessages(PagedQueryModel &model, qint64 classId)
{
    model.setSource(QStringLiteral("S_SMS s LEFT JOIN S_SmsClass c ON c.ClassId = s.ClassId"),
                    QStringLiteral("s.SmsID"),
                    {{QStringLiteral("SmsContent"), QStringLiteral("s.SmsContent"), QStringLiteral("短信内容")},
                     {QStringLiteral("ClassName"), QStringLiteral("c.ClassName"), QStringLiteral("短信类别")}});
    filterMessages(model, classId);
}

void filterMessages(PagedQueryModel &model, qint64 classId)
{
    if (classId == 0)
        model.setFilter(QString());
    else
        model.setFilter(QStringLiteral("s.ClassId = ?"), {classId});
}

QStringList columnTitles(const Workbook::Sheet &sheet)
{
    QStringList titles;
    // An empty sheet yields an empty first row, and a first row shorter than columnCount reads as
    // empty cells. For example, titles "A", "" and "C" become "A", "F2", "C".
    const QStringList first = sheet.rows.value(0);
    const int columns = sheet.columnCount();
    for (int c = 0; c < columns; ++c) {
        const QString t = first.value(c).trimmed();
        titles << (t.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : t);
    }
    return titles;
}

ImportResult importColumn(const Workbook::Sheet &sheet, int column, const QString &categoryName, QString *problem)
{
    ImportResult result;
    if (problem)
        problem->clear();
    // Checked before any transaction opens, so a bad column touches nothing.
    if (column < 0 || column >= sheet.columnCount()) {
        if (problem)
            *problem = QStringLiteral("请选择Excel标题与系统字段的对应关系！");
        return result;
    }
    Transaction tx;
    const qint64 classId = findOrAddCategory(categoryName, problem);
    // findOrAddCategory has already put the reason in *problem.
    if (!classId)
        return result;
    // Prepared once on the transaction's connection and reused for every row; addBindValue fills
    // the two placeholders in order before each exec.
    QSqlQuery insert(tx.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO S_SMS(ClassId, SmsContent) VALUES(?, ?)")))
        throw DbError(insert.lastError().text());
    // Row 0 is the title row, so a sheet with only titles, or none, counts 0 records.
    result.records = qMax(0, sheet.rowCount() - 1);
    // Points into sheet.damaged, so the sheet must outlive the loop; if one row is listed twice,
    // QHash keeps the later entry.
    QHash<int, const Workbook::DamagedCell *> damaged; // by row, for this column
    for (const Workbook::DamagedCell &d : sheet.damaged)
        if (d.column == column)
            damaged.insert(d.row, &d);
    for (int r = 1; r < sheet.rowCount(); ++r) {
        if (const Workbook::DamagedCell *d = damaged.value(r)) {
            // r is 0-based with the title at 0, so r + 1 is the spreadsheet's row number: the
            // first data row, r = 1, is reported as row 2.
            result.invalid.append({r + 1, d->cellName(), d->reason});
            continue;
        }
        // Unlike addMessage, the import stores the trimmed text and counts blank cells as empty
        // rather than refusing them.
        const QString text = sheet.cell(r, column).trimmed();
        if (text.isEmpty()) {
            ++result.empty;
            continue;
        }
        insert.addBindValue(classId);
        insert.addBindValue(text);
        // A failed insert throws before tx.commit(), so no row of the import is committed.
        if (!insert.exec())
            throw DbError(insert.lastError().text());
        ++result.imported;
    }
    tx.commit();
    return result;
}

QString writeErrorInfo(const QList<InvalidCell> &invalid)
{
    // Truncated on every call, so the file holds only the latest import's cells.
    const QString path = AppHome::filePath(QStringLiteral("ErrorInfo.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return QString();
    QString text;
    for (const InvalidCell &c : invalid)
        text += QStringLiteral("第%1行：%2单元格，%3\n").arg(c.row).arg(c.cellName, c.reason);
    if (f.write(text.toUtf8()) < 0)
        return QString();
    return path;
}

} // namespace SmsLibrary
