#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "data/SchemaDefs.h"

// Brings a database from the 3.0 base schema to 3.9. Each step, its data fills and its version write
// commit together, so a failed step leaves the database exactly at the previous version and is tried
// again at the next start. Messages go through Prompt.
class SchemaUpgrade
{
public:
    // Called at named points inside the steps ("3.9:fill"); a test throws from it to inject a failure.
    using Checkpoint = std::function<void(const QString &stage)>;

    SchemaUpgrade(QSqlDatabase db, QString homeDir);

    void setCheckpoint(Checkpoint checkpoint) { m_checkpoint = std::move(checkpoint); }

    // A new, empty database at version 3.0, as the template held it. Throws DbError.
    void createBase();
    // The start-up sequence's schema work, in its order. Never throws: failures are shown and leave the
    // failed step undone.
    void run();

    // Why the program must not use this existing database, or an empty string when it may: the file is
    // locked, has no version, or its version is not one the chain knows (a newer program's, or garbage).
    // Only reads, so that a refused database is left as it was.
    QString openRefusal() const;
    static QString versionRefusal(const QString &version);

    QString version() const;
    bool discountColumnNumeric() const { return m_discountNumeric; }

    static QString currentVersion() { return QStringLiteral("3.9"); }

private:
    bool runStep(const QString &stage, const QString &errorText, const std::function<void()> &body);
    void checkpoint(const QString &stage) const;
    QString dbInfo(const QString &column) const;
    void addColumns(const QString &table, const QList<ColumnDef> &columns) const;
    void createTable(const QString &name) const;
    void removeHomeFiles(const QStringList &names) const;
    void exec(const QString &sql, const QVariantList &values = {}) const;

    void step30to31();
    void step31to32();
    void addRightColumns();
    void quantityColumnsToReal();
    void convertDiscountColumn();
    void addTelRecordColumns();
    void step32to33();
    void step33to34();
    void step34to35();
    void step35to36();
    void step36to37();
    void step37to38();
    void step38to39();
    void ensureIndexes() const;
    void hashClearPasswords();
    void ensureOpenSchema();

    QSqlDatabase m_db;
    QString m_home;
    Checkpoint m_checkpoint;
    bool m_discountNumeric = false;
};
