#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Many customers edited in one grid and saved at once. Rights are checked here, where the change is made:
// L2 (no changes to customers) refuses every edit and the save, L18 (no card management) keeps the card and
// balance columns read-only, L14 hides the telephone and mobile columns. The card password is never shown.
class BatchEdit
{
public:
    explicit BatchEdit(const QList<qint64> &customIds);

    int rowCount() const { return int(m_rows.size()); }
    // Every column of S_CustomInfo as the database spells it, hidden ones included.
    const QStringList &columns() const { return m_columns; }
    qint64 customId(int row) const;
    QVariant value(int row, const QString &column) const;

    bool isHidden(const QString &column) const;
    bool isEditable(const QString &column) const;
    bool canSave() const;
    // Records a change; false (nothing recorded) when the column may not be edited.
    bool setValue(int row, const QString &column, const QVariant &value);
    bool hasChanges() const { return !m_changes.isEmpty(); }
    int changedRowCount() const { return int(m_changes.size()); }

    // Writes every changed customer in one transaction (with the card log for changed balances). Returns
    // false when the user may not change customers; throws DbError when the database refuses (nothing
    // written). The changes are kept on failure, so the user can correct and save again.
    bool save();

    // Columns under the card right.
    static const QSet<QString> &cardColumns(); // lower case

private:
    QString canonical(const QString &column) const;

    QStringList m_columns;
    QList<QVariantMap> m_rows;         // loaded values by column name
    QHash<int, QVariantMap> m_changes; // row -> column -> new value
};
