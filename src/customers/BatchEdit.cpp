/*
 * Loads the full S_CustomInfo rows of the given customers, keeps each edit as an overlay of
 * changed columns per row, and writes the overlay back through CustomerRepository::save. Column
 * names pass through canonical, so lookups work whatever case the caller or the driver uses. value
 * prefers the overlay to the loaded row. save copies the overlay into the loaded rows only after
 * the commit, so a DbError leaves the edits in place. Rights are asked of DataModule on every call
 * and are never cached.
 */
#include "BatchEdit.h"

#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlRecord>
#include <algorithm>

namespace {

bool forbidden(const char *code)
{
    return DataModule::instance().isForbidden(QLatin1String(code));
}

} // namespace

const QSet<QString> &BatchEdit::cardColumns()
{
    // The names are lower case because isEditable compares them with col.toLower().
    static const QSet<QString> cols{
        QStringLiteral("alarmcontent"), QStringLiteral("remainmoney"), QStringLiteral("remaincount"),
        QStringLiteral("supplymoney"),  QStringLiteral("nowpoint"),    QStringLiteral("totalpoint"),
        QStringLiteral("realdef1"),     QStringLiteral("intdef"),      QStringLiteral("myfield12"),
        QStringLiteral("cardpass"),     QStringLiteral("enddate")};
    return cols;
}

BatchEdit::BatchEdit(const QList<qint64> &customIds)
{
    // This must be filled before the loop, because canonical uses it to key each loaded row.
    m_columns = CustomerRepository::columns();
    QList<qint64> ids = customIds;
    // Sorting and deduplicating loads an id given twice only once, even when its copies would fall
    // into different chunks. Because the chunks are ascending, m_rows ends up in CustomId order
    // overall.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Each query takes at most 500 ids, which bounds the bound parameters. For example, 1,234 ids
    // run as queries of 500, 500 and 234.
    for (qsizetype i = 0; i < ids.size(); i += 500) {
        const QList<qint64> part = ids.mid(i, 500);
        QVariantList values;
        for (qint64 id : part)
            values << id;
        // For a chunk of 3 the placeholder text is "?,?,?".
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId IN (%1) ORDER BY CustomId")
                                    .arg(QStringLiteral("?,").repeated(part.size()).chopped(1)),
                                values);
        while (q.next()) {
            QVariantMap row;
            const QSqlRecord rec = q.record();
            for (int c = 0; c < rec.count(); ++c)
                row.insert(canonical(rec.fieldName(c)), q.value(c));
            m_rows << row;
        }
    }
}

// A linear, case-insensitive search. An empty result means the column is unknown, and callers
// treat it that way.
QString BatchEdit::canonical(const QString &column) const
{
    for (const QString &c : m_columns)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

qint64 BatchEdit::customId(int row) const
{
    // An out-of-range row gives 0 rather than failing.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(canonical(QStringLiteral("CustomId"))).toLongLong()
                                           : 0;
}

QVariant BatchEdit::value(int row, const QString &column) const
{
    const QString col = canonical(column);
    // A hidden column yields an invalid QVariant even though it was loaded, so the card password
    // never reaches the grid.
    if (row < 0 || row >= m_rows.size() || col.isEmpty() || isHidden(col))
        return {};
    const auto changed = m_changes.constFind(row);
    if (changed != m_changes.constEnd() && changed->contains(col))
        return changed->value(col);
    return m_rows.at(row).value(col);
}

bool BatchEdit::isHidden(const QString &column) const
{
    const QString lower = column.toLower();
    if (lower == QLatin1String("cardpass"))
        return true;
    // The card password is always hidden. The telephone and mobile columns are hidden only under
    // L14.
    return forbidden("L14") && (lower == QLatin1String("contacttel") || lower == QLatin1String("mobileno"));
}

bool BatchEdit::isEditable(const QString &column) const
{
    const QString col = canonical(column);
    // CustomId is the row's key, so it is never editable.
    if (col.isEmpty() || col.compare(QLatin1String("CustomId"), Qt::CaseInsensitive) == 0 || isHidden(col))
        return false;
    if (forbidden("L2"))
        return false;
    return !(forbidden("L18") && cardColumns().contains(col.toLower()));
}

bool BatchEdit::canSave() const
{
    return !forbidden("L2");
}

bool BatchEdit::setValue(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || !isEditable(column))
        return false;
    const QString col = canonical(column);
    const QVariant old = m_rows.at(row).value(col);
    // Text and nullness are both compared, because a null QVariant and "" give the same text.
    // Setting a cell back to its loaded value drops the change, so hasChanges and changedRowCount
    // count only real differences.
    if (old.toString() == value.toString() && old.isNull() == value.isNull()) {
        m_changes[row].remove(col);
        // m_changes[row] created the entry, so it is removed again when no column is left in it.
        if (m_changes.value(row).isEmpty())
            m_changes.remove(row);
    } else {
        m_changes[row].insert(col, value);
    }
    return true;
}

bool BatchEdit::save()
{
    if (!canSave())
        return false;
    // Rights may have changed since the edits were recorded: check every column again.
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it)
        for (auto c = it->cbegin(); c != it->cend(); ++c)
            if (!isEditable(c.key()))
                return false;
    {
        Transaction tx;
        for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
            CustomerRepository::SaveRequest r;
            // The flags tell the repository which columns appear in this row's change set. Any of
            // the three birthday columns counts as a reminder change.
            r.customId = customId(it.key());
            r.changes = *it;
            auto changed = [&](const char *c) { return it->contains(canonical(QLatin1String(c))); };
            r.mobileChanged = changed("mobileNo");
            r.telChanged = changed("ContactTel");
            r.birthdayReminderChanged = changed("CustomBirth") || changed("userDefField4") || changed("userDefField5");
            r.expiryChanged = changed("endDate");
            CustomerRepository::save(r);
        }
        tx.commit();
    }
    // The loaded rows take the new values only after the commit succeeds.
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it)
        for (auto c = it->cbegin(); c != it->cend(); ++c)
            m_rows[it.key()].insert(c.key(), c.value());
    m_changes.clear();
    return true;
}
