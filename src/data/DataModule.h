#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The shared services every window uses: the database file and its schema, the company name, the logged-in
// user's rights, the cached communication settings and the default customer sort.
class DataModule
{
public:
    static DataModule &instance();

    static QString databaseFileName() { return QStringLiteral("RivarUZU.db"); }
    static QString templateFileName() { return QStringLiteral("RivarUZU.emp"); }
    static QString productName() { return QStringLiteral("棠岳客户管理专家"); }
    static QString programVersion() { return QStringLiteral("3.3.4"); }

    // The start-up work: find or create the database in the home, connect, upgrade to 3.9, load the cached
    // settings. Returns false (after telling the user) when the program cannot go on.
    bool open(const QString &homeDir);
    bool isOpen() const { return m_open; }

    QString getApplicationPath() const;
    QString databasePath() const { return m_dbPath; }
    QString databaseVersion() const;

    QString getTitleName() const { return m_companyName; }
    void setTitleName(const QString &name) { m_companyName = name; }

    void loadRights(int userId);
    bool isForbidden(const QString &code) const;
    // Sets the rights directly (the log-in has them already; tests use it too).
    void setRights(const QHash<QString, bool> &rights) { m_rights = rights; }

    // Runs one statement that returns no rows, with bound values; throws DbError.
    void execSQL(const QString &sql, const QVariantList &values = {}) const;

    static double RoundMoney(double value);

    // Checks that testPath opens as a database, then reconnects to fallbackPath (or, should that fail, to
    // the file in use before). Returns whether testPath opened; *connected tells whether the program still
    // has a working database.
    bool tryDatabase(const QString &testPath, const QString &fallbackPath, bool *connected = nullptr);

    void reloadComSetup();
    bool hasComSetup() const { return m_hasComSetup; }
    // A column of the first S_ComSetup row, by name (case-insensitive).
    QVariant comSetup(const QString &column) const;

    bool hasOldSales() const { return m_hasOldSales; }
    bool discountColumnNumeric() const { return m_discountNumeric; }

    struct SortKey {
        QString fieldName;
        int sortType = 0;
    };
    SortKey defaultSort(int which) const { return which == 2 ? m_sort2 : m_sort1; }
    void reloadDefaultSort();

    // Start-up marks kept per computer (version, database version, program path).
    void updateRegistry() const;

private:
    DataModule() = default;
    void loadCompanyName();
    void refreshOldSalesFlag();

    bool m_open = false;
    QString m_home;
    QString m_dbPath;
    QString m_companyName;
    QHash<QString, bool> m_rights;
    QHash<QString, QVariant> m_comSetup;
    bool m_hasComSetup = false;
    bool m_hasOldSales = false;
    bool m_discountNumeric = false;
    SortKey m_sort1, m_sort2;
};
