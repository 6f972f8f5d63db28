/*
 * Brings an opened database up to the program's schema, either by creating a fresh base marked 3.0
 * or by walking an existing one through versioned steps. Each step makes its changes and sets
 * s_DBInfo.DBVersion inside one transaction, so the new version is committed only together with
 * those changes. Next to the version chain, flag columns of s_DBInfo (UserDefField2, 3 and 5)
 * record one-off conversions made outside the versioning. run() fixes the order: the early steps
 * and flagged conversions, the indexes, the chain from 3.2, then the open-time tables, columns and
 * substring and short-text indexes, the indexes again, and last the password hashing. openRefusal
 * and versionRefusal decide beforehand whether a file may be opened at all.
 */
#include "data/SchemaUpgrade.h"

#include "common/Money.h"
#include "common/PasswordHash.h"
#include "common/Pinyin.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

namespace {

// Shorthands for ColumnDef values; a VarChar gets 255 characters unless a length is given, which
// is what most of the added text columns use.
ColumnDef varchar(const QString &name, int length = 255)
{
    return {name, ColType::VarChar, length};
}
ColumnDef real(const QString &name)
{
    return {name, ColType::Real};
}
ColumnDef integer(const QString &name)
{
    return {name, ColType::Integer};
}
ColumnDef smallint(const QString &name)
{
    return {name, ColType::SmallInt};
}
ColumnDef datetime(const QString &name)
{
    return {name, ColType::DateTime};
}

// Builds one column per number from `from` to `to` inclusive, named prefix plus number:
// ("MyField", 1, 12) gives MyField1 through MyField12. When from exceeds to the list is empty.
// `make` receives the length so that every column in the run shares it.
QList<ColumnDef> numbered(const QString &prefix, int from, int to, ColumnDef (*make)(const QString &, int), int length)
{
    QList<ColumnDef> cols;
    for (int n = from; n <= to; ++n)
        cols << make(prefix + QString::number(n), length);
    return cols;
}
// The same as varchar but with a required length, so that it matches the function-pointer type
// numbered takes; a default argument does not make varchar fit that type.
ColumnDef varcharN(const QString &name, int length)
{
    return varchar(name, length);
}

// The statement every versioned step uses to record its target version; it has no WHERE, so it
// sets every row of s_DBInfo, where createBase writes exactly one.
const QString kVersionSql = QStringLiteral("UPDATE s_DBInfo SET DBVersion = ?");

} // namespace

// homeDir is the directory whose files removeHomeFiles deletes after some steps.
SchemaUpgrade::SchemaUpgrade(QSqlDatabase db, QString homeDir)
    : m_db(std::move(db))
    , m_home(std::move(homeDir))
{
}

// Runs one statement with positional values on this database; failures surface as DbError, which
// the steps and runStep catch.
void SchemaUpgrade::exec(const QString &sql, const QVariantList &values) const
{
    Sql::run(sql, values, m_db);
}

// Hands the stage name to the optional callback and does nothing when none is set. The steps call
// it after their changes and before their commit, so it runs while the transaction is still open.
void SchemaUpgrade::checkpoint(const QString &stage) const
{
    if (m_checkpoint)
        m_checkpoint(stage);
}

// Reads one column of s_DBInfo as trimmed text. A missing column raises DbError, which run()
// catches and treats as an empty flag, that is, as a conversion not yet done.
QString SchemaUpgrade::dbInfo(const QString &column) const
{
    // The column name comes from this file only, never from outside.
    return Sql::scalar(QStringLiteral("SELECT %1 FROM s_DBInfo").arg(column), {}, m_db).toString().trimmed();
}

// An unreadable s_DBInfo gives an empty string, which equals no step's starting version, so run()
// then skips every versioned step.
QString SchemaUpgrade::version() const
{
    try {
        return dbInfo(QStringLiteral("DBVersion"));
    } catch (const DbError &) {
        return QString();
    }
}

// Returns an empty string when the version may be opened and a message otherwise. Only the listed
// versions pass. A well-formed number above currentVersion() gets the "newer than this program"
// message; anything else, including an empty or malformed value, is refused as unrecognised.
QString SchemaUpgrade::versionRefusal(const QString &version)
{
    static const QStringList known = {QStringLiteral("3.0"), QStringLiteral("3.1"), QStringLiteral("3.2"),
                                      QStringLiteral("3.3"), QStringLiteral("3.4"), QStringLiteral("3.5"),
                                      QStringLiteral("3.6"), QStringLiteral("3.7"), QStringLiteral("3.8"),
                                      QStringLiteral("3.9")};
    if (known.contains(version))
        return QString();
    // \A and \z anchor the whole text, and the limit of six digits per part keeps toInt() within
    // int range. The parts are compared as numbers, so "3.10" ranks above "3.9", not below it as
    // it would in a text comparison.
    static const QRegularExpression number(QStringLiteral("\\A(\\d{1,6})\\.(\\d{1,6})\\z"));
    const QRegularExpressionMatch m = number.match(version);
    // A part missing from currentVersion() reads as an empty string and so as 0.
    const QStringList current = currentVersion().split(QLatin1Char('.'));
    if (m.hasMatch()) {
        const int major = m.captured(1).toInt();
        const int minor = m.captured(2).toInt();
        const int ourMajor = current.value(0).toInt();
        const int ourMinor = current.value(1).toInt();
        if (major > ourMajor || (major == ourMajor && minor > ourMinor))
            return QStringLiteral("数据库版本 %1 比本程序新，请使用新版本的程序打开它。").arg(version);
    }
    // An empty version is shown as a placeholder so the message never ends in nothing.
    const QString shown = version.isEmpty() ? QStringLiteral("（空）") : version;
    return QStringLiteral("无法识别数据库版本：%1。这个数据库不能打开。").arg(shown);
}

// Queries the version directly rather than through version(), so that a locked file can be told
// apart from other failures; an empty result means the file may be opened.
QString SchemaUpgrade::openRefusal() const
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT DBVersion FROM s_DBInfo"))) {
        const QSqlError e = q.lastError();
        if (Db::isLocked(e))
            return QStringLiteral("数据库已被其他程序锁定，请稍后再试：") + m_db.databaseName();
        return QStringLiteral("连接数据库出错。") + e.text();
    }
    // One row is what the program writes; none or several leave no version to go by.
    QStringList versions;
    while (q.next())
        versions << q.value(0).toString().trimmed();
    // Several rows are joined with commas, e.g. "3.2,3.3", which is no known version and fails the
    // number pattern, so it is refused as unrecognised; no rows give an empty string, refused the
    // same way.
    if (versions.size() != 1)
        return versionRefusal(versions.join(QLatin1Char(',')));
    return versionRefusal(versions.first());
}

// One ALTER per column, in list order; a failure partway throws, and the columns already added
// stay subject to the enclosing transaction.
void SchemaUpgrade::addColumns(const QString &table, const QList<ColumnDef> &columns) const
{
    const Dialect &d = Db::dialect(m_db);
    for (const ColumnDef &c : columns)
        exec(d.addColumnSql(table, c));
}

// The definition comes from SchemaDefs::createdTable, which asserts on a name it does not know.
void SchemaUpgrade::createTable(const QString &name) const
{
    exec(Db::dialect(m_db).createTableSql(SchemaDefs::createdTable(name)));
}

// The result of QFile::remove is ignored, so a file that is already gone is no error.
void SchemaUpgrade::removeHomeFiles(const QStringList &names) const
{
    for (const QString &n : names)
        QFile::remove(QDir(m_home).filePath(n));
}

// The body, the checkpoint and the commit share one transaction. A DbError from any of them skips
// the commit and is shown with errorText in front, and the method returns false; other exception
// types pass through.
bool SchemaUpgrade::runStep(const QString &stage, const QString &errorText, const std::function<void()> &body)
{
    try {
        Transaction tx(m_db);
        body();
        checkpoint(stage);
        tx.commit();
        return true;
    } catch (const DbError &e) {
        Prompt::error(errorText + e.message());
        return false;
    }
}

// Creates every base table and its seed rows in one transaction and marks the database as 3.0, so
// that run() then takes it through every step. The "60" in userDefField1 is the customer search's
// day limit, which step 8 of run() checks.
void SchemaUpgrade::createBase()
{
    const Dialect &d = Db::dialect(m_db);
    Transaction tx(m_db);
    for (const TableDef &t : SchemaDefs::baseTables())
        exec(d.createTableSql(t));
    exec(QStringLiteral("INSERT INTO s_DBInfo (DBVersion) VALUES ('3.0')"));
    exec(QStringLiteral("INSERT INTO s_CompanyName (CompanyName) VALUES (?)"), {QString()});
    // The first user may manage users and has no password until one is set.
    exec(QStringLiteral("INSERT INTO S_User (user_name, user_Pass) VALUES (?, ?)"),
         {QStringLiteral("管理员"), Sql::nullText()});
    exec(QStringLiteral("INSERT INTO S_ComSetup (Comport, ComRate, TelPort, TelRate, userDefField1) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {QString(), 9600, QString(), 9600, QStringLiteral("60")});
    tx.commit();
}

// Each version check reads DBVersion afresh, so a 3.0 database goes through 3.1 and 3.2 in a
// single call, while a step that fails leaves the version where it was and every later step
// waiting on it is skipped until the next open.
void SchemaUpgrade::run()
{
    // Step 5 and 6: the memo columns, then the goods and notes tables.
    if (version() == QLatin1String("3.0"))
        step30to31();
    QString rightsDone;
    // A read failure leaves the flag empty, so the rights columns are attempted; anything
    // non-empty counts as done.
    try {
        rightsDone = dbInfo(QStringLiteral("UserDefField3"));
    } catch (const DbError &) {
    }
    if (version() == QLatin1String("3.1"))
        step31to32();

    // Step 8: the customer search's day limit must be an integer.
    try {
        // Accepts an optional sign and surrounding spaces: " 90 " passes, while "90天" or an empty
        // value is reset to '60'. The UPDATE has no WHERE and so resets every row. A failure is
        // only logged and does not stop the open.
        const QString days = Sql::scalar(QStringLiteral("SELECT userDefField1 FROM S_ComSetup"), {}, m_db).toString();
        static const QRegularExpression integerRe(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        if (!integerRe.match(days).hasMatch())
            exec(QStringLiteral("UPDATE S_ComSetup SET userDefField1 = '60'"));
    } catch (const DbError &e) {
        qWarning("cannot repair the search day limit: %s", qPrintable(e.message()));
    }

    if (rightsDone.isEmpty())
        addRightColumns();
    QString quantitiesDone;
    try {
        quantitiesDone = dbInfo(QStringLiteral("UserDefField2"));
    } catch (const DbError &) {
    }
    // Anything but exactly "yes", including an unreadable flag, means the quantity columns are
    // still to be converted.
    if (quantitiesDone != QLatin1String("yes"))
        quantityColumnsToReal();
    // Runs at every open; once the column is no longer text it returns at the type check without
    // scanning rows.
    convertDiscountColumn();
    QString telDone;
    try {
        telDone = dbInfo(QStringLiteral("UserDefField5"));
    } catch (const DbError &) {
    }
    if (telDone != QLatin1String("yes"))
        addTelRecordColumns();

    // ensureIndexes runs here and again after the open-time schema; each pass makes only the
    // indexes whose table and columns exist by then, so the second pass can add those on columns
    // made later.
    ensureIndexes();
    using StepFn = void (SchemaUpgrade::*)();
    // Each entry runs only when DBVersion equals its starting version at that moment. Every step
    // writes the next entry's starting version, so the list must stay in ascending order: a 3.2
    // database walks to 3.9 in one pass, and a failing step halts the rest.
    const QList<QPair<QString, StepFn>> chain = {
        {QStringLiteral("3.2"), &SchemaUpgrade::step32to33}, {QStringLiteral("3.3"), &SchemaUpgrade::step33to34},
        {QStringLiteral("3.4"), &SchemaUpgrade::step34to35}, {QStringLiteral("3.5"), &SchemaUpgrade::step35to36},
        {QStringLiteral("3.6"), &SchemaUpgrade::step36to37}, {QStringLiteral("3.7"), &SchemaUpgrade::step37to38},
        {QStringLiteral("3.8"), &SchemaUpgrade::step38to39},
    };
    for (const auto &[from, step] : chain) {
        if (version() == from)
            (this->*step)();
    }
    // A table that already exists is skipped without its columns being checked; missing columns
    // are the business of ensureOpenSchema.
    for (const TableDef &t : SchemaDefs::openTables()) {
        const Dialect &d = Db::dialect(m_db);
        if (d.tableExists(m_db, t.name))
            continue;
        // Two programs opening the file at once may both find the table missing; the second one to create it
        // is content with the first one's table.
        try {
            Transaction tx(m_db);
            exec(d.createTableSql(t));
            checkpoint(QStringLiteral("open:") + t.name);
            tx.commit();
        } catch (const DbError &e) {
            // The table is checked again after a failure: if it exists by now, another program
            // made it and the error is not shown.
            if (!d.tableExists(m_db, t.name))
                Prompt::error(QStringLiteral("升级数据库出错。\r\n") + e.message());
        }
    }
    // Runs after the chain so that its checks see the columns the steps added; the index pass
    // after it then finds them as well.
    ensureOpenSchema();
    ensureIndexes();
    hashClearPasswords();
}

// Log-in passwords that older versions kept in clear are hashed as soon as such a database is opened, not at
// each user's next log-in: until then they would sit readable in the file and in every copy of it.
void SchemaUpgrade::hashClearPasswords()
{
    // A user whose stored password is still in clear: its key, the text as read, and the hash
    // computed for it outside the transaction.
    struct Clear {
        QVariant id;
        QString stored;
        QString hash;
    };
    QList<Clear> clear;
    try {
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT User_Id, user_Pass FROM S_User WHERE user_Pass IS NOT NULL"), {}, m_db);
        while (q.next()) {
            const QString stored = q.value(1).toString();
            // Empty values and those PasswordHash::isHashed accepts are left alone, so a second
            // open finds nothing to do.
            if (!stored.isEmpty() && !PasswordHash::isHashed(stored))
                clear.append({q.value(0), stored, QString()});
        }
    } catch (const DbError &e) {
        qWarning("cannot read the log-in passwords: %s", qPrintable(e.message()));
        // When the users cannot be read, the passwords stay as they are until an open that can
        // read them.
        return;
    }
    if (clear.isEmpty())
        return;
    // The stored text is hashed as it stands, so exactly the passwords that matched before match after. The
    // slow hashing happens before the transaction, which then holds the database only for the updates.
    for (Clear &c : clear)
        c.hash = PasswordHash::hash(c.stored);
    // The WHERE also requires the stored text read earlier, so a password changed between the read
    // and the update is left as it is rather than overwritten with the hash of the old one.
    runStep(QStringLiteral("passwords"), QStringLiteral("升级数据库出错。\r\n"), [&] {
        for (const Clear &c : clear)
            exec(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ? AND user_Pass = ?"),
                 {c.hash, c.id, c.stored});
    });
}

// The version row is updated before the two type changes, but all three share one transaction and
// commit together.
void SchemaUpgrade::step30to31()
{
    const Dialect &d = Db::dialect(m_db);
    runStep(QStringLiteral("3.1"), QStringLiteral("客户资料备注字段仍旧为100字节。\r\n"), [&] {
        exec(kVersionSql, {QStringLiteral("3.1")});
        d.changeColumnType(m_db, QStringLiteral("S_CustomInfo"), QStringLiteral("customMemo"),
                           {QStringLiteral("customMemo"), ColType::Memo});
        d.changeColumnType(m_db, QStringLiteral("S_CustomSale"), QStringLiteral("Remark"),
                           {QStringLiteral("Remark"), ColType::Memo});
    });
}

// Creates nine tables and adds fourteen columns; the version is written last, inside the same
// transaction.
void SchemaUpgrade::step31to32()
{
    runStep(QStringLiteral("3.2"), QStringLiteral("升级数据库出错。\r\n"), [&] {
        for (const char *t : {"S_GoodsLib", "S_GoodsType", "S_GoodsProvider", "S_BuyMaster", "S_BuySlave",
                              "S_SaleMaster", "S_SaleSlave", "S_NotesType", "S_NotesDes"})
            createTable(QLatin1String(t));
        addColumns(QStringLiteral("S_CustomInfo"),
                   {real(QStringLiteral("totalPoint")), real(QStringLiteral("NowPoint")),
                    real(QStringLiteral("realDef1")), real(QStringLiteral("realDef2")),
                    integer(QStringLiteral("intDef")), varchar(QStringLiteral("StrDef1")),
                    varchar(QStringLiteral("StrDef2")), varchar(QStringLiteral("StrDef3"))});
        addColumns(QStringLiteral("S_CompanyName"),
                   {varchar(QStringLiteral("CompanyAddress")), varchar(QStringLiteral("CompanyTel")),
                    varchar(QStringLiteral("CompanyFax")), varchar(QStringLiteral("StrDef1")),
                    varchar(QStringLiteral("StrDef2")), varchar(QStringLiteral("StrDef3"))});
        exec(kVersionSql, {QStringLiteral("3.2")});
    });
}

// Adds thirty YesNo columns, L1 to L30, to S_User and sets the UserDefField3 flag in the same
// transaction, so the flag never shows the columns as added without them.
void SchemaUpgrade::addRightColumns()
{
    runStep(QStringLiteral("rights"), QStringLiteral("升级数据库出错。\r\n"), [&] {
        QList<ColumnDef> cols;
        for (int n = 1; n <= 30; ++n)
            cols << ColumnDef{QStringLiteral("L%1").arg(n), ColType::YesNo};
        addColumns(QStringLiteral("S_User"), cols);
        exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField3 = 'yes'"));
    });
}

// Unlike runStep, a failure here is reported as information and the columns stay integer. The flag
// is written first but inside the transaction, so it is committed only together with all five type
// changes.
void SchemaUpgrade::quantityColumnsToReal()
{
    const Dialect &d = Db::dialect(m_db);
    try {
        Transaction tx(m_db);
        exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = 'yes'"));
        const QList<QPair<QString, QString>> cols = {
            {QStringLiteral("S_SaleSlave"), QStringLiteral("SaleSlaveAmount")},
            {QStringLiteral("S_BuySlave"), QStringLiteral("BuySlaveAmount")},
            {QStringLiteral("S_GoodsLib"), QStringLiteral("SaleAmount")},
            {QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsStock")},
            {QStringLiteral("S_GoodsLib"), QStringLiteral("riskyStock")},
        };
        for (const auto &[table, column] : cols)
            d.changeColumnType(m_db, table, column, real(column));
        checkpoint(QStringLiteral("quantities"));
        tx.commit();
    } catch (const DbError &e) {
        Prompt::info(QStringLiteral("进销存的数量字段仍旧为整型。\r\n") + e.message());
    }
}

// The old sales register kept its discount as text. It becomes a number only when every value is a
// whole number (or blank), so that no value is cut ("10.5" stays as it is, and so does "10%").
void SchemaUpgrade::convertDiscountColumn()
{
    // m_discountNumeric ends true only when the column already has a non-text type or the
    // conversion commits; every early return or failure leaves it false.
    const Dialect &d = Db::dialect(m_db);
    m_discountNumeric = false;
    try {
        // An empty declared type means the table or column was not found, and nothing is changed.
        const QString type = d.declaredType(m_db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney"));
        if (type.isEmpty())
            return;
        // The test is case-sensitive and looks only for "CHAR" or "TEXT"; any other declared type
        // counts as numeric already.
        if (!type.contains(QLatin1String("CHAR")) && !type.contains(QLatin1String("TEXT"))) {
            m_discountNumeric = true;
            return;
        }
        // Matches "10", " -3 ", "10.0" and "10.", but not "10.5" or "10%"; a single such value
        // leaves the column as text for good.
        static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+(\\.0*)?\\s*$"));
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT DISTINCT DisCountMoney FROM S_CustomSale"), {}, m_db);
        while (q.next()) {
            // Nulls and blank text are ignored, so a column holding only those is converted too.
            if (q.value(0).isNull())
                continue;
            const QString v = q.value(0).toString();
            if (!v.trimmed().isEmpty() && !whole.match(v).hasMatch())
                return;
        }
        // Resetting the query ends the read of S_CustomSale before its column type is changed in
        // the transaction.
        q = QSqlQuery();
        Transaction tx(m_db);
        d.changeColumnType(m_db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney"),
                           integer(QStringLiteral("DisCountMoney")));
        checkpoint(QStringLiteral("discount"));
        tx.commit();
        m_discountNumeric = true;
    } catch (const DbError &) {
        m_discountNumeric = false;
    }
}

// Adds four VarChar columns and one DateTime to S_TelRecord and sets the UserDefField5 flag in the
// same transaction.
void SchemaUpgrade::addTelRecordColumns()
{
    runStep(QStringLiteral("telrecord"), QStringLiteral("升级数据库出错。\r\n"), [&] {
        addColumns(QStringLiteral("S_TelRecord"),
                   {varchar(QStringLiteral("userDefField6")), varchar(QStringLiteral("userDefField7")),
                    varchar(QStringLiteral("userDefField8")), varchar(QStringLiteral("userDefField9")),
                    datetime(QStringLiteral("userDefField10"))});
        exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField5 = 'yes'"));
    });
}

// Creates eight tables, MyField1 to MyField12 on S_CustomInfo, and the seed rows. The ini file is
// removed after runStep whether or not the step committed, since the result of runStep is not
// checked.
void SchemaUpgrade::step32to33()
{
    runStep(QStringLiteral("3.3"), QStringLiteral("升级数据库出错33。\r\n"), [&] {
        for (const char *t : {"S_PayoutType", "S_PayoutList", "S_IncomeList", "S_TempMonth", "Resources", "RecordIDS",
                              "Events", "S_MyField"})
            createTable(QLatin1String(t));
        addColumns(QStringLiteral("S_CustomInfo"), numbered(QStringLiteral("MyField"), 1, 12, varcharN, 255));
        // Seed rows belong to the step: they are written once, with the version.
        exec(QStringLiteral("INSERT INTO Resources (ResourceID, Description) VALUES (1, 'Admin')"));
        // Nine rows, MyField1 to MyField9, are seeded, each with the same numbered label as both
        // its default and shown text; MyField10 to MyField12 get no row here.
        for (int n = 1; n <= 9; ++n)
            exec(QStringLiteral(
                     "INSERT INTO S_MyField (MyFieldName, MyFieldDefault, MyFieldShow, IsShow) VALUES (?, ?, ?, -1)"),
                 {QStringLiteral("MyField%1").arg(n), QStringLiteral("自定义字段%1").arg(n),
                  QStringLiteral("自定义字段%1").arg(n)});
        exec(kVersionSql, {QStringLiteral("3.3")});
    });
    // The old planner's Paradox events table is not read on this platform.
    removeHomeFiles({QStringLiteral("GLCustomInfo.ini")});
}

// Nine columns: counts and money for stored-value use, the lunar birth date as three SmallInts,
// and three spare integers.
void SchemaUpgrade::step33to34()
{
    runStep(QStringLiteral("3.4"), QStringLiteral("升级数据库出错3.4。\r\n"), [&] {
        addColumns(QStringLiteral("S_CustomInfo"),
                   {integer(QStringLiteral("RemainCount")), real(QStringLiteral("SupplyMoney")),
                    real(QStringLiteral("RemainMoney")), smallint(QStringLiteral("CnBirthYear")),
                    smallint(QStringLiteral("CnBirthMonth")), smallint(QStringLiteral("CnBirthDay")),
                    integer(QStringLiteral("MyInt1")), integer(QStringLiteral("MyInt2")),
                    integer(QStringLiteral("MyInt3"))});
        exec(kVersionSql, {QStringLiteral("3.4")});
    });
    removeHomeFiles({QStringLiteral("GLCustomInfo.ini")});
}

// Three spare text columns on Temp_Ready_sms.
void SchemaUpgrade::step34to35()
{
    runStep(QStringLiteral("3.5"), QStringLiteral("升级数据库出错3.5。\r\n"), [&] {
        addColumns(QStringLiteral("Temp_Ready_sms"),
                   {varchar(QStringLiteral("StrDef1")), varchar(QStringLiteral("StrDef2")),
                    varchar(QStringLiteral("StrDef3"))});
        exec(kVersionSql, {QStringLiteral("3.5")});
    });
}

// The columns are added first and checkpointed, then filled from existing rows. Any failure in the
// fill throws out of the body, so runStep commits neither part and the version stays at 3.5.
void SchemaUpgrade::step35to36()
{
    runStep(QStringLiteral("3.6"), QStringLiteral("升级数据库出错3.6。\r\n"), [&] {
        createTable(QStringLiteral("S_MoneyLog"));
        addColumns(QStringLiteral("S_SaleMaster"),
                   {datetime(QStringLiteral("invoiceDate")), real(QStringLiteral("DecMoney")),
                    integer(QStringLiteral("DecCounter")), integer(QStringLiteral("IsDecOK")),
                    real(QStringLiteral("IncPoint")), real(QStringLiteral("mrefDef1")),
                    real(QStringLiteral("mrefDef2")), real(QStringLiteral("mrefDef3")),
                    integer(QStringLiteral("mintDef1")), integer(QStringLiteral("mintDef2")),
                    integer(QStringLiteral("mintDef3"))});
        addColumns(QStringLiteral("S_SaleSlave"),
                   {real(QStringLiteral("srefDef1")), real(QStringLiteral("srefDef2")),
                    real(QStringLiteral("srefDef3")), integer(QStringLiteral("sintDef1")),
                    integer(QStringLiteral("sintDef2")), integer(QStringLiteral("sintDef3"))});
        addColumns(QStringLiteral("S_CustomInfo"),
                   {datetime(QStringLiteral("LastEmailDate")), datetime(QStringLiteral("LastSmsDate")),
                    datetime(QStringLiteral("LastTraceDate")), datetime(QStringLiteral("LastSaleDate")),
                    datetime(QStringLiteral("LastDefDate1")), datetime(QStringLiteral("LastDefDate2")),
                    datetime(QStringLiteral("LastDefDate3"))});
        checkpoint(QStringLiteral("3.6:columns"));

        // Cost of each sold line from its goods, then each bill's profit and booked fees.
        exec(QStringLiteral(
            "UPDATE S_GoodsLib SET BuyNowPrice = LastPrice WHERE (BuyNowPrice IS NULL OR BuyNowPrice = 0) "
            "AND LastPrice <> 0 AND LastPrice IS NOT NULL"));
        // Every line's srefDef1 is overwritten. A line whose goods have no non-zero BuyNowPrice
        // gets NULL, which the profit query's srefDef1 <> 0 then leaves out.
        exec(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = (SELECT g.BuyNowPrice FROM S_GoodsLib g WHERE "
                            "g.GoodsLibId = S_SaleSlave.GoodsLibId AND g.BuyNowPrice <> 0)"));
        // A bill's profit is the sum over its costed lines of money less quantity times cost: a
        // line of 50 for 2 items costing 20 each adds 10. Bills whose sum is null get no row.
        QSqlQuery profit = Sql::exec(
            QStringLiteral(
                "SELECT SaleNo, SUM(SaleSlaveMoney - SaleSlaveAmount * srefDef1) AS ProfitMoney FROM S_SaleSlave "
                "WHERE srefDef1 <> 0 GROUP BY SaleNo "
                "HAVING SUM(SaleSlaveMoney - SaleSlaveAmount * srefDef1) IS NOT NULL"),
            {}, m_db);
        QSqlQuery setProfit(m_db);
        // Each bill that gets a profit has mintDef1 set to -1 and its rounded profit stored in
        // mrefDef1; other bills keep whatever those columns hold.
        setProfit.prepare(QStringLiteral("UPDATE S_SaleMaster SET mintDef1 = -1, mrefDef1 = ? WHERE SaleNo = ?"));
        while (profit.next()) {
            setProfit.addBindValue(Money::round(profit.value(1).toDouble()));
            setProfit.addBindValue(profit.value(0));
            // A failed update throws DbError, so the whole step is abandoned and reported through
            // runStep.
            if (!setProfit.exec())
                throw DbError(setProfit.lastError().text());
        }
        // Fees per bill number, counting a null PayoutMoney as 0; payouts with an empty or null
        // SaleNo are left out because LENGTH is then 0 or null.
        QSqlQuery fees =
            Sql::exec(QStringLiteral("SELECT SaleNo, SUM(COALESCE(PayoutMoney, 0)) AS SumFee FROM S_PayoutList "
                                     "WHERE LENGTH(SaleNo) > 0 GROUP BY SaleNo"),
                      {}, m_db);
        QSqlQuery setFee(m_db);
        setFee.prepare(QStringLiteral("UPDATE S_SaleMaster SET mrefDef2 = ? WHERE SaleNo = ?"));
        while (fees.next()) {
            setFee.addBindValue(Money::round(fees.value(1).toDouble()));
            setFee.addBindValue(fees.value(0));
            if (!setFee.exec())
                throw DbError(setFee.lastError().text());
        }
        checkpoint(QStringLiteral("3.6:fill"));
        exec(kVersionSql, {QStringLiteral("3.6")});
    });
    // Removed after the step whether it committed or not.
    removeHomeFiles(
        {QStringLiteral("GLCustomInfo.ini"), QStringLiteral("GLGoodsLib.ini"), QStringLiteral("BillStyle.ini")});
}

// Seven text columns on S_CustomInfo; cardPass holds up to 100 characters, County and MyDbField1
// and 2 up to 50, the rest the default 255.
void SchemaUpgrade::step36to37()
{
    runStep(QStringLiteral("3.7"), QStringLiteral("升级数据库出错33。\r\n"), [&] {
        addColumns(QStringLiteral("S_CustomInfo"),
                   {varchar(QStringLiteral("cardPass"), 100), varchar(QStringLiteral("County"), 50),
                    varchar(QStringLiteral("MyDbField1"), 50), varchar(QStringLiteral("MyDbField2"), 50),
                    varchar(QStringLiteral("MyDbField3")), varchar(QStringLiteral("MyDbField4")),
                    varchar(QStringLiteral("MyDbField5"))});
        exec(kVersionSql, {QStringLiteral("3.7")});
    });
    removeHomeFiles({QStringLiteral("GLCustomInfo.ini")});
}

// The goods' last sale date, filled by later sales rather than here.
void SchemaUpgrade::step37to38()
{
    runStep(QStringLiteral("3.8"), QStringLiteral("升级数据库出错3.8。\r\n"), [&] {
        addColumns(QStringLiteral("S_GoodsLib"), {datetime(QStringLiteral("LastSaleDate"))});
        exec(kVersionSql, {QStringLiteral("3.8")});
    });
    removeHomeFiles({QStringLiteral("GLGoodsLib.ini")});
}

// Columns and S_RECIEVELIST first, then two fills, with a checkpoint between each phase; all of it
// commits in one transaction together with the version 3.9.
void SchemaUpgrade::step38to39()
{
    runStep(QStringLiteral("3.9"), QStringLiteral("升级数据库出错3.9。\r\n"), [&] {
        addColumns(QStringLiteral("S_CustomInfo"),
                   {varchar(QStringLiteral("CUSTOMNATION"), 200), varchar(QStringLiteral("CUSTOMREGION"), 200)});
        addColumns(QStringLiteral("S_GoodsLib"), {varchar(QStringLiteral("GOODSPY"), 100)});
        // The two money columns are Float, written as braced ColumnDefs because no helper makes
        // that type.
        addColumns(QStringLiteral("S_SaleMaster"), {{QStringLiteral("RECIEVEMONEY"), ColType::Float},
                                                    {QStringLiteral("NOTRECIEVEMONEY"), ColType::Float},
                                                    smallint(QStringLiteral("RECIEVEFLAG")),
                                                    varchar(QStringLiteral("CONTRACTNO")),
                                                    varchar(QStringLiteral("SELFDEF1"))});
        createTable(QStringLiteral("S_RECIEVELIST"));
        checkpoint(QStringLiteral("3.9:columns"));

        // Pinyin initials of every goods name.
        {
            QSqlQuery goods = Sql::exec(QStringLiteral("SELECT GoodsLibId, GoodsName FROM S_GoodsLib"), {}, m_db);
            QSqlQuery setPy(m_db);
            setPy.prepare(QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = ? WHERE GoodsLibId = ?"));
            while (goods.next()) {
                // The initials are cut to 100 characters, the length GOODSPY is given above.
                setPy.addBindValue(Pinyin::initials(goods.value(1).toString()).left(100));
                setPy.addBindValue(goods.value(0));
                if (!setPy.exec())
                    throw DbError(QStringLiteral("PY出错:v3.9。\r\n") + setPy.lastError().text());
            }
        }
        checkpoint(QStringLiteral("3.9:pinyin"));

        // Receivables: a sent bill counts as received on its send date, an unsent one as owed.
        {
            // Every bill is split into received or owed: a bill of 120.5 with a SendDate gets
            // RECIEVEMONEY 120.5 and NOTRECIEVEMONEY 0 plus a receipt row dated on its SendDate;
            // one without a SendDate gets NOTRECIEVEMONEY 120.5 and RECIEVEMONEY 0.
            QSqlQuery sales = Sql::exec(
                QStringLiteral("SELECT SaleMasterID, SaleNo, SaleMoney, SendDate FROM S_SaleMaster"), {}, m_db);
            QSqlQuery owed(m_db), received(m_db), receipt(m_db);
            owed.prepare(
                QStringLiteral("UPDATE S_SaleMaster SET NOTRECIEVEMONEY = ?, RECIEVEMONEY = 0 WHERE SaleMasterID = ?"));
            received.prepare(
                QStringLiteral("UPDATE S_SaleMaster SET RECIEVEMONEY = ?, NOTRECIEVEMONEY = 0 WHERE SaleMasterID = ?"));
            receipt.prepare(
                QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEMONEY, RECIEVEDATE) VALUES (?, ?, ?)"));
            while (sales.next()) {
                const double money = Money::round(sales.value(2).toDouble());
                const QVariant sendDate = sales.value(3);
                // A SendDate that is null or only blank text counts as not sent.
                const bool sent = !sendDate.isNull() && !sendDate.toString().trimmed().isEmpty();
                // One of the two prepared updates is picked by reference, so each keeps its own
                // bindings.
                QSqlQuery &update = sent ? received : owed;
                update.addBindValue(money);
                update.addBindValue(sales.value(0));
                if (!update.exec())
                    throw DbError(QStringLiteral("更新RecieveList出错3.9。\r\n") + update.lastError().text());
                if (sent) {
                    receipt.addBindValue(sales.value(1));
                    receipt.addBindValue(money);
                    receipt.addBindValue(sendDate);
                    if (!receipt.exec())
                        throw DbError(QStringLiteral("更新RecieveList出错3.9。\r\n") + receipt.lastError().text());
                }
            }
        }
        checkpoint(QStringLiteral("3.9:fill"));
        exec(kVersionSql, {QStringLiteral("3.9")});
    });
    removeHomeFiles({QStringLiteral("GLGoodsLib.ini"), QStringLiteral("GLCustomInfo.ini")});
}

// What the program needs beyond the versioned schema, checked at every open so that a restored or older file
// gets it too: the staging owner columns, the substring indexes and the short-text indexes, each made only once its
// table and columns exist.
void SchemaUpgrade::ensureOpenSchema()
{
    // Each repair below runs in its own runStep, so one that fails is reported and the others
    // still go ahead; the stage names begin with "open:".
    const Dialect &d = Db::dialect(m_db);
    // Older programs left the stock and the sold quantity of some goods null; the bills change them by relative
    // updates, which must start from 0. Once repaired, the check finds nothing to do.
    if (d.tableExists(m_db, QStringLiteral("S_GoodsLib"))) {
        runStep(QStringLiteral("open:S_GoodsLib"), QStringLiteral("升级数据库出错。\r\n"), [&] {
            // Only rows with a null stock or sold quantity are touched, so on a repaired file the
            // update changes nothing.
            exec(QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = COALESCE(GoodsStock, 0), SaleAmount = "
                                "COALESCE(SaleAmount, 0) WHERE GoodsStock IS NULL OR SaleAmount IS NULL"));
        });
    }
    for (const OpenColumnDef &oc : SchemaDefs::openColumns()) {
        // Skipped when the table is missing or already has the column, so every open adds only
        // what is absent.
        if (!d.tableExists(m_db, oc.table) || d.columnExists(m_db, oc.table, oc.column.name))
            continue;
        runStep(QStringLiteral("open:") + oc.table, QStringLiteral("升级数据库出错。\r\n"),
                [&] { exec(d.addColumnSql(oc.table, oc.column)); });
    }
    for (const SubstringIndexDef &ix : SchemaDefs::substringIndexes()) {
        if (!d.tableExists(m_db, ix.table))
            continue;
        // The key and every indexed column must exist, compared without case; an index is skipped
        // while any one of them is missing.
        const QStringList cols = d.columns(m_db, ix.table);
        bool all = cols.contains(ix.key, Qt::CaseInsensitive);
        for (const QString &c : ix.columns)
            all = all && cols.contains(c, Qt::CaseInsensitive);
        if (!all)
            continue;
        runStep(QStringLiteral("open:") + ix.name, QStringLiteral("升级数据库出错。\r\n"),
                [&] { d.ensureSubstringIndex(m_db, ix); });
    }
    // Older files get the short-text index here, filled from their rows, once.
    for (const GramIndexDef &ix : SchemaDefs::gramIndexes()) {
        // A dialect without short-text indexes skips them all, matching the header's note that a
        // server scans instead.
        if (!d.usesGramIndex() || !d.tableExists(m_db, ix.table))
            continue;
        const QStringList cols = d.columns(m_db, ix.table);
        bool all = cols.contains(ix.key, Qt::CaseInsensitive);
        for (const QStringList &group : ix.groups)
            for (const QString &c : group)
                all = all && cols.contains(c, Qt::CaseInsensitive);
        if (!all)
            continue;
        runStep(QStringLiteral("open:") + ix.name, QStringLiteral("升级数据库出错。\r\n"),
                [&] { d.ensureGramIndex(m_db, ix); });
    }
}

// Indexes for the lookups of the windows; each only once its table and columns exist.
void SchemaUpgrade::ensureIndexes() const
{
    // The obsolete indexes are dropped first, before any replacement is created.
    const Dialect &d = Db::dialect(m_db);
    for (const QString &name : SchemaDefs::obsoleteIndexes())
        exec(QStringLiteral("DROP INDEX IF EXISTS ") + name);
    // Each index needs its table and all its listed columns, compared without case; one that
    // cannot be made yet is tried again at the next pass or open.
    for (const IndexDef &ix : SchemaDefs::indexes()) {
        if (!d.tableExists(m_db, ix.table))
            continue;
        const QStringList cols = d.columns(m_db, ix.table);
        bool all = true;
        for (const QString &c : ix.columns)
            all = all && cols.contains(c, Qt::CaseInsensitive);
        if (!all)
            continue;
        try {
            exec(d.createIndexSql(ix));
            // Once the unique index exists, the plain fallback is dropped: a file whose rows
            // repeat a value gets the plain index at one open and, after the repeats are gone, the
            // unique one at a later open.
            if (!ix.plainName.isEmpty())
                exec(QStringLiteral("DROP INDEX IF EXISTS ") + ix.plainName);
        } catch (const DbError &e) {
            qWarning("index %s: %s", qPrintable(ix.name), qPrintable(e.message()));
            // Rows that repeat a value must not stop the program: the lookups keep a plain index meanwhile.
            if (ix.unique && !ix.plainName.isEmpty()) {
                // The copy keeps the table, columns, expressions and condition; only the name and
                // the uniqueness change.
                IndexDef plain = ix;
                plain.unique = false;
                plain.name = ix.plainName;
                try {
                    exec(d.createIndexSql(plain));
                } catch (const DbError &plainError) {
                    qWarning("index %s: %s", qPrintable(plain.name), qPrintable(plainError.message()));
                }
            }
        }
    }
}
