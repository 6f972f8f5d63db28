/*
 * Checks CustomerSearch against a SQLite database in a fresh TestHome. init writes three customers
 * in two categories, and each test builds Criteria and either turns them into a WHERE clause with
 * CustomerSearch::build or runs them through a PagedQueryModel set up by CustomerListQuery, then
 * compares the names found. Results are held against a plain LIKE scan over the same columns, so
 * the full-text table and the short-text table must return exactly what LIKE would. Other tests
 * drop those tables and triggers and reopen the database to expect them rebuilt, or edit rows and
 * expect the indexes to follow.
 */
#include "customers/CustomerListQuery.h"
#include "customers/CustomerSearch.h"
#include "customers/CustomerSearchSchema.h"

#include "TestHome.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QtTest>

using Text = CustomerSearch::Text;
using Criteria = CustomerSearch::Criteria;
Q_DECLARE_METATYPE(Criteria)
Q_DECLARE_METATYPE(Text)

namespace {

// Inserts one customer in category node and returns its new id. The columns are nodeId followed by
// the map's keys in QVariantMap order, and the values are collected in the same loop so they stay
// paired. The placeholder list is "?," repeated and chopped, so three columns give "?,?,?".
qint64 addCustomer(qint64 node, const QVariantMap &values)
{
    QStringList cols{"nodeId"};
    QVariantList vals{node};
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        vals << it.value();
    }
    return Sql::lastInsertId(Sql::exec(QString("INSERT INTO S_CustomInfo(%1) VALUES(%2)")
                                           .arg(cols.join(','), QString("?,").repeated(cols.size()).chopped(1)),
                                       vals));
}

// Runs the criteria the way the customer list does and returns the names found, sorted here so
// that comparisons do not depend on the model's order.
QStringList search(const Criteria &c)
{
    PagedQueryModel m;
    CustomerListQuery::setup(m);
    m.setSortKeys({{"CustomName", false}});
    CustomerSearch::apply(m, c);
    m.reload();
    QStringList names;
    for (int r = 0; r < m.rowCount(); ++r)
        names << m.value(r, "CustomName").toString();
    names.sort();
    return names;
}

// Criteria holding a single text condition.
Criteria with(Text field, const QString &value)
{
    Criteria c;
    c.set(field, value);
    return c;
}

// The same condition answered by LIKE over the whole table, without any index.
QStringList scan(Text field, const QString &value)
{
    QStringList ors;
    QVariantList values;
    for (const QString &column : CustomerSearch::columnsOf(field)) {
        ors << column + " LIKE ? ESCAPE '\\'";
        values << Sql::likeContains(value);
    }
    QSqlQuery q = Sql::exec("SELECT CustomName FROM S_CustomInfo WHERE " + ors.join(" OR "), values);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    names.sort();
    return names;
}

// Names and numbers at the edges of the short-text index: repeated pieces, a character only at the end,
// letters in both cases, wildcards, characters outside the basic plane, text longer than any column allows.
void addShortTextFixture()
{
    // Each row is name, mobile, telephone. The last row has a 302-character name ending in 王伟 and
    // a 202-character telephone ending in 56, to test matches at the very end of long text.
    const QList<QStringList> rows{{"王伟", "13800001111", ""},
                                  {"王伟芳", "", "0512-12345678"},
                                  {"伟", "", ""},
                                  {"李王", "139", "8"},
                                  {"王王王", "", ""},
                                  {"Tom", "1", ""},
                                  {"tOMMY", "", "TEL-9"},
                                  {"a%b_c", "", ""},
                                  {"\U0001F600乐", "", ""},
                                  {"乐\U0001F600", "", ""},
                                  {"Ä", "", ""},
                                  {"ä", "", ""},
                                  {QString(300, QChar(0x5BA2)) + "王伟", "", QString(200, QChar('0')) + "56"}};
    for (const QStringList &r : rows)
        addCustomer(1, {{"CustomName", r.at(0)}, {"mobileNo", r.at(1)}, {"ContactTel", r.at(2)}});
}

// Returns the detail lines of SQLite's plan for a count over the search's WHERE clause with its
// bound values. A line "SCAN c" means every customer row is read.
QStringList queryPlan(const CustomerSearch::Where &w)
{
    QSqlQuery q = Sql::exec("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM S_CustomInfo c LEFT JOIN S_ClassType t ON "
                            "c.nodeId = t.ClassId WHERE " +
                                w.sql,
                            w.values);
    QStringList lines;
    while (q.next())
        lines << q.value("detail").toString();
    return lines;
}

} // namespace

class tst_CustomerSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Criteria>(); }

    // Each test starts on a new TestHome. The rows come in pairs: 百货50%折扣店 against 百货500折扣店 and
    // A_001 against AB001 tell a literal % or _ from a wildcard, and 乙's curDate carries a time on
    // the last day of March.
    void init()
    {
        m_home.reset(new TestHome);
        const qint64 shop = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('门店客户')"));
        const qint64 web = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('网店客户')"));
        addCustomer(shop, {{"CustomName", "甲"},
                           {"mobileNo", "13812345678"},
                           {"ContactTel", "0512-6666777"},
                           {"CustomCompany", "百货50%折扣店"},
                           {"CompanyAddress", "人民路1号"},
                           {"CustomCity", "苏州"},
                           {"customType", "VIP客户"},
                           {"ContactEmail", "jia@example.com"},
                           {"CustomPosition", "经理"},
                           {"CustomWork", "小王"},
                           {"CustomProvince", "江苏"},
                           {"CustomNo", "A_001"},
                           {"customMemo", "老客户，常买茶叶"},
                           {"userDefField1", "10001"},
                           {"userDefField2", "jia@msn"},
                           {"CustomSex", "男"},
                           {"curDate", "2024-03-01"},
                           {"AlarmDate", "2024-01-01"},
                           {"MyField3", "会员积分高"},
                           {"endDate", "2024-02-01"}});
        addCustomer(web, {{"CustomName", "乙"},
                          {"mobileNo", "13912345678"},
                          {"ContactTel", "021-51380000"},
                          {"CustomCompany", "百货500折扣店"},
                          {"CompanyAddress", "解放路2号"},
                          {"CustomCity", "上海"},
                          {"customType", "普通客户"},
                          {"ContactEmail", ""},
                          {"CustomPosition", "职员"},
                          {"CustomWork", "小李"},
                          {"CustomProvince", "上海"},
                          {"CustomNo", "AB001"},
                          {"customMemo", "新客户"},
                          {"userDefField1", "20002"},
                          {"userDefField2", "yi@msn"},
                          {"CustomSex", "女"},
                          {"curDate", "2024-03-31 18:30:00"},
                          {"AlarmDate", "2024-06-10"},
                          {"endDate", "2030-01-01"}});
        addCustomer(web, {{"CustomName", "丙"},
                          {"mobileNo", ""},
                          {"ContactTel", "0755-1234567"},
                          {"CustomCompany", "五金50X"},
                          {"CustomSex", "女"},
                          {"curDate", "2024-04-01"},
                          {"AlarmDate", "2024-06-01"}});
    }
    // Drops the home after each test so that the next init creates a new one.
    void cleanup() { m_home.reset(); }

    void findsExactlyTheMatchingCustomers_data()
    {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no condition") << Criteria() << QStringList{"丙", "乙", "甲"};
        // 甲's mobile starts with 138 and 乙's telephone 021-51380000 holds 138 in the middle; 丙 has
        // neither.
        QTest::newRow("138 in mobile or telephone") << with(Text::Phone, "138") << QStringList{"乙", "甲"};
        QTest::newRow("short phone text") << with(Text::Phone, "55") << QStringList{"丙"};
        QTest::newRow("50% literally") << with(Text::Company, "50%") << QStringList{"甲"};
        // If % were taken as a wildcard, 0% would also match 乙's 500; only 甲 holds the literal
        // text.
        QTest::newRow("50% short form") << with(Text::Company, "0%") << QStringList{"甲"};
        // Likewise, _ must not match the B in AB001.
        QTest::newRow("underscore literally") << with(Text::CustomNo, "A_0") << QStringList{"甲"};
        QTest::newRow("address") << with(Text::Address, "解放") << QStringList{"乙"};
        QTest::newRow("city") << with(Text::City, "苏") << QStringList{"甲"};
        QTest::newRow("type") << with(Text::Type, "VIP") << QStringList{"甲"};
        QTest::newRow("email") << with(Text::Email, "example") << QStringList{"甲"};
        QTest::newRow("position") << with(Text::Position, "职员") << QStringList{"乙"};
        QTest::newRow("work") << with(Text::Work, "小李") << QStringList{"乙"};
        QTest::newRow("province") << with(Text::Province, "江") << QStringList{"甲"};
        QTest::newRow("category") << with(Text::NodeName, "网店") << QStringList{"丙", "乙"};
        QTest::newRow("name") << with(Text::Name, "乙") << QStringList{"乙"};
        QTest::newRow("memo long") << with(Text::Memo, "常买茶叶") << QStringList{"甲"};
        QTest::newRow("qq") << with(Text::Qq, "0002") << QStringList{"乙"};
        QTest::newRow("msn") << with(Text::Msn, "jia@") << QStringList{"甲"};
        // LIKE ignores ASCII case, so lower-case vip still finds VIP客户.
        QTest::newRow("case as LIKE") << with(Text::Type, "vip客户") << QStringList{"甲"};
        // The text contains a double quote; the search must still run and match nothing.
        QTest::newRow("quote in text") << with(Text::Memo, "茶叶\"") << QStringList{};
        Criteria sex;
        sex.sex = "女";
        QTest::newRow("sex") << sex << QStringList{"丙", "乙"};
        Criteria range;
        range.registeredFrom = QDate(2024, 3, 1);
        range.registeredTo = QDate(2024, 3, 31);
        // registeredTo includes the whole day, so 乙's curDate of 2024-03-31 18:30:00 falls inside
        // the range.
        QTest::newRow("registered range, whole last day") << range << QStringList{"乙", "甲"};
        // 1234 is in all three phone numbers, 折扣 is in the companies of 甲 and 乙, and only 甲 is 男.
        // Only 甲 passes all three, so the conditions are joined with AND.
        Criteria both = with(Text::Phone, "1234");
        both.set(Text::Company, "折扣");
        both.sex = "男";
        QTest::newRow("combined") << both << QStringList{"甲"};
        Criteria fields;
        // The third entry of myFields searches MyField3, where only 甲 holds 会员积分高.
        fields.myFields = QStringList{"", "", "积分高"};
        QTest::newRow("user field") << fields << QStringList{"甲"};
        Criteria mobile;
        // 丙's mobile is empty, so only 甲 and 乙 count as having one.
        mobile.only = CustomerSearch::Only::WithMobile;
        QTest::newRow("only with mobile") << mobile << QStringList{"乙", "甲"};
        Criteria mail;
        mail.only = CustomerSearch::Only::WithEmail;
        QTest::newRow("only with email") << mail << QStringList{"甲"};
        Criteria green;
        green.only = CustomerSearch::Only::NotContacted;
        green.notContactedDays = 30;
        green.today = QDate(2024, 6, 20);
        // Of the fixture dates, only 甲's AlarmDate of 2024-01-01 is more than 30 days before
        // 2024-06-20; the dates of 乙 and 丙 fall in June.
        QTest::newRow("not contacted for 30 days") << green << QStringList{"甲"};
        green.notContactedDays = 0;
        QTest::newRow("days limit 0 does nothing") << green << QStringList{"丙", "乙", "甲"};
        // 甲's endDate of 2024-02-01 is before 2025-01-01, 乙's is in 2030, and 丙 has none; the
        // expected result is 甲 alone.
        Criteria expired = with(Text::Name, "乙");
        expired.onlyExpired = true;
        expired.today = QDate(2025, 1, 1);
        QTest::newRow("expired only") << expired << QStringList{"甲"};
    }
    void findsExactlyTheMatchingCustomers()
    {
        QFETCH(Criteria, criteria);
        QFETCH(QStringList, expected);
        QCOMPARE(search(criteria), expected);
    }

    // The index follows every insert, update and delete made after it was built.
    void indexFollowsChanges()
    {
        // No customer holds 77788 before the insert.
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{});
        const qint64 id = addCustomer(1, {{"CustomName", "丁"}, {"mobileNo", "13677788999"}});
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{"丁"});
        // Replacing the mobile number must remove the old text from the index and add the new
        // text.
        Sql::run("UPDATE S_CustomInfo SET mobileNo = '13500000000' WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{"丁"});
        // An update of a column outside the index leaves the entry intact.
        Sql::run("UPDATE S_CustomInfo SET AlarmDate = '2025-01-01' WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{"丁"});
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{});
        // After the delete, no index row may still hold 350, in addition to no customer matching
        // it.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo_fts WHERE S_CustomInfo_fts MATCH '\"350\"'"), 0);
    }

    // Customers written before the index existed are found once the next open has built it; opening again
    // keeps it.
    void indexBuiltOverExistingRows()
    {
        // Removes the full-text table and one trigger, then adds a customer the triggers never
        // saw.
        Sql::run("DROP TRIGGER IF EXISTS S_CustomInfo_fts_ai");
        Sql::run("DROP TABLE IF EXISTS S_CustomInfo_fts");
        addCustomer(1, {{"CustomName", "戊"}, {"ContactTel", "8889990"}});
        QVERIFY(m_home->openDatabase());
        // The second open must not add triggers: the count below expects exactly three, and 138
        // must still give 乙 and 甲.
        QVERIFY(m_home->openDatabase());
        QCOMPARE(search(with(Text::Phone, "88999")), QStringList{"戊"});
        QCOMPARE(search(with(Text::Phone, "138")), (QStringList{"乙", "甲"}));
        QCOMPARE(
            Sql::count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'S_CustomInfo_fts%' AND type='trigger'"), 3);
    }

    // Conditions of three characters or more go through the index; shorter ones only through LIKE.
    void longTextUsesTheIndex()
    {
        // Three characters go to the full-text table as a MATCH limited to the CustomName column,
        // with the phrase quoted.
        const CustomerSearch::Where longer = CustomerSearch::build(with(Text::Name, "王伟芳"));
        QVERIFY(longer.sql.contains("MATCH ?"));
        QCOMPARE(longer.values.first().toString(), QString("{CustomName} : \"王伟芳\""));
        const CustomerSearch::Where shorter = CustomerSearch::build(with(Text::Name, "王伟"));
        QVERIFY(!shorter.sql.contains("MATCH"));
        // The short text is bound as a value and not written into the SQL.
        QVERIFY(!shorter.sql.contains("王"));
    }

    // One and two characters of a name or phone number are looked up in the short-text index, longer text in
    // the substring index; either way the rows are exactly those LIKE finds over the whole table.
    void shortTextMatchesTheScan_data()
    {
        QTest::addColumn<Text>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("index"); // the table the condition goes through
        const QString grams = CustomerSearchSchema::gramTable();
        const QString fts = CustomerSearchSchema::ftsTable();
        // Each one- or two-character text must use the short-text table. \U0001F600乐 is three
        // UTF-16 units but two characters, so length here is counted in code points.
        for (const char *t : {"王", "伟", "芳", "王伟", "伟芳",       "王王",         "t", "T", "om",   "OM",
                              "%",  "_",  "a%", "乐",   "\U0001F600", "\U0001F600乐", "Ä", "ä", "客王", "z"})
            QTest::addRow("name %s", t) << Text::Name << QString::fromUtf8(t) << grams;
        for (const char *t : {"1", "13", "0", "-", "8", "78", "55", "99", "l-", "e", "56"})
            QTest::addRow("phone %s", t) << Text::Phone << QString::fromUtf8(t) << grams;
        // Three characters switch to the full-text table, and TOM must still find Tom and tOMMY
        // just as LIKE does.
        QTest::newRow("name of three") << Text::Name << "王伟芳" << fts;
        QTest::newRow("name of three, other case") << Text::Name << "TOM" << fts;
        QTest::newRow("phone of three") << Text::Phone << "111" << fts;
    }
    void shortTextMatchesTheScan()
    {
        QFETCH(Text, field);
        QFETCH(QString, text);
        QFETCH(QString, index);
        addShortTextFixture();
        const CustomerSearch::Where w = CustomerSearch::build(with(field, text));
        // The SQL must name the expected table, the plan must not read all of c, and the rows must
        // equal the LIKE scan.
        QVERIFY2(w.sql.contains(index), qPrintable(w.sql));
        // Found through the index, not by reading every customer.
        const QStringList plan = queryPlan(w);
        QVERIFY2(!plan.contains("SCAN c"), qPrintable(plan.join('\n')));
        QCOMPARE(search(with(field, text)), scan(field, text));
    }

    // A piece held by many of the customers is found faster by reading them all; a rare one still goes
    // through the index. The rows are the same either way.
    void commonPieceIsScanned()
    {
        {
            Transaction tx;
            // Adds four times kGramNarrowsBelow customers in one transaction, named 客户 plus i and
            // with mobile 139 plus i in eight zero-padded digits. For example, i = 7 gives
            // 13900000007, so 客, 户, 13 and 9 occur in every one of them.
            for (int i = 0; i < 4 * CustomerSearchSchema::kGramNarrowsBelow; ++i)
                Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo) VALUES(1, ?, ?)",
                         {QString("客户%1").arg(i), QString("139%1").arg(i, 8, 10, QChar('0'))});
            tx.commit();
        }
        addCustomer(1, {{"CustomName", "丁一"}, {"mobileNo", "X"}});
        const QString grams = CustomerSearchSchema::gramTable();
        struct Case {
            Text field;
            QString text;
            bool indexed;
        };
        // Pieces held by every added row are expected to skip the short-text table, while the rare
        // 丁 and x go through it. x is lower case against the stored X, yet it still matches as
        // LIKE does.
        const QList<Case> cases{{Text::Name, "客", false}, {Text::Name, "户", false}, {Text::Phone, "13", false},
                                {Text::Phone, "9", false}, {Text::Name, "丁", true},  {Text::Phone, "x", true}};
        for (const Case &c : cases) {
            QCOMPARE(CustomerSearch::build(with(c.field, c.text)).sql.contains(grams), c.indexed);
            QCOMPARE(search(with(c.field, c.text)), scan(c.field, c.text));
        }
    }

    // Fields outside the short-text index keep the plain LIKE for short text.
    void shortTextOfOtherFieldsIsScanned()
    {
        const CustomerSearch::Where w = CustomerSearch::build(with(Text::Company, "百货"));
        // CustomCompany is not in the short-text table, so two characters stay a LIKE condition.
        QVERIFY(!w.sql.contains(CustomerSearchSchema::gramTable()));
        QCOMPARE(search(with(Text::Company, "百货")), (QStringList{"乙", "甲"}));
    }

    // The short-text index follows inserts, updates of the indexed columns and deletes.
    void shortTextIndexFollowsChanges()
    {
        const qint64 id = addCustomer(1, {{"CustomName", "赵钱"}, {"mobileNo", "13599990000"}});
        QCOMPARE(search(with(Text::Name, "钱")), QStringList{"赵钱"});
        // Renames the customer and sets the telephone to the mobile's number, so a later step can
        // clear the mobile and still keep the other copy.
        Sql::run("UPDATE S_CustomInfo SET CustomName = '孙李', ContactTel = '13599990000' WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Name, "钱")), QStringList{});
        QCOMPARE(search(with(Text::Name, "孙李")), QStringList{"孙李"});
        Sql::run("UPDATE S_CustomInfo SET mobileNo = '' WHERE CustomId = ?", {id});
        // The telephone still holds the piece the mobile number gave up.
        QCOMPARE(search(with(Text::Phone, "99")), QStringList{"孙李"});
        Sql::run("UPDATE S_CustomInfo SET ContactTel = NULL WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "99")), QStringList{});
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {id});
        // After the delete, no short-text row is left for this customer.
        QCOMPARE(search(with(Text::Name, "孙")), QStringList{});
        QCOMPARE(
            Sql::count(QString("SELECT COUNT(*) FROM %1 WHERE CustomId = ?").arg(CustomerSearchSchema::gramTable()),
                       {id}),
            0);
    }

    // A database from before the short-text index gets it, filled from its rows, at the next open.
    void shortTextIndexBuiltOverExistingRows()
    {
        const QString table = CustomerSearchSchema::gramTable();
        // Drops the three short-text triggers and the table, then adds the fixture so that rows
        // exist with no index.
        for (const char *t : {"_ai", "_ad", "_au"})
            Sql::run("DROP TRIGGER " + table + t);
        Sql::run("DROP TABLE " + table);
        addShortTextFixture();
        QVERIFY(m_home->openDatabase());
        QVERIFY(m_home->openDatabase());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (?, ?, ?)",
                            {table + "_ai", table + "_ad", table + "_au"}),
                 3);
        for (const char *t : {"王", "伟芳", "t"})
            QCOMPARE(search(with(Text::Name, QString::fromUtf8(t))), scan(Text::Name, QString::fromUtf8(t)));
        for (const char *t : {"1", "56", "-"})
            QCOMPARE(search(with(Text::Phone, QString::fromUtf8(t))), scan(Text::Phone, QString::fromUtf8(t)));
        // 王伟芳 is the only name holding 伟芳; the long fixture name ends in 王伟.
        QCOMPARE(search(with(Text::Name, "伟芳")), (QStringList{"王伟芳"}));
    }

    // Text longer than a search takes is refused with a message naming the field, in every field; up to the
    // limit it is searched, characters counted as the database counts them.
    void tooLongTextIsRefused_data()
    {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QString>("message");
        const int max = CustomerSearch::kMaxTextLength;
        QTest::newRow("at the limit") << with(Text::Company, QString(max, QChar(0x5BA2))) << "";
        // max characters outside the basic plane make 2 × max UTF-16 units, yet they are still
        // accepted because code points are counted.
        QTest::newRow("outside the basic plane at the limit")
            << with(Text::Name, QString::fromUcs4(U"\U0001F600").repeated(max)) << "";
        // max characters plus a NUL are accepted, because the NUL is left out before counting.
        QTest::newRow("NUL not counted") << with(Text::Memo, QString(max, QChar(0x5BA2)) + QChar(0)) << "";
        QTest::newRow("one over") << with(Text::Company, QString(max + 1, QChar(0x5BA2)))
                                  << "查询条件“单位名称”太长，最多255个字。";
        // A far longer text gets the same refusal, naming the phone field.
        QTest::newRow("a hundred kilobytes")
            << with(Text::Phone, QString(100000, QChar('1'))) << "查询条件“手机或者电话”太长，最多255个字。";
        // The first condition is fine and the second is too long, so the message names the second
        // field.
        Criteria second = with(Text::Name, "甲");
        second.set(Text::Memo, QString(max + 1, QChar('x')));
        QTest::newRow("second condition") << second << "查询条件“备注”太长，最多255个字。";
        Criteria field;
        field.myFields = QStringList{"", "", QString(max + 1, QChar('x'))};
        QTest::newRow("user field") << field << "查询条件“自定义字段3”太长，最多255个字。";
    }
    void tooLongTextIsRefused()
    {
        QFETCH(Criteria, criteria);
        QFETCH(QString, message);
        QCOMPARE(CustomerSearch::tooLong(criteria), message);
        // Accepted texts match no customer, so the search runs and finds nothing.
        if (message.isEmpty()) {
            QCOMPARE(search(criteria), QStringList{});
            return;
        }
        // Refused criteria must also make build throw a DbError carrying the same message that
        // tooLong returned.
        try {
            CustomerSearch::build(criteria);
            QFAIL("a too long text was searched");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // A NUL in the text is left out: the search finds what it finds without it, and a NUL alone is no
    // condition.
    void nulIsLeftOut_data()
    {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        const QString nul(QChar(0));
        // With the NUL left out the text is 13812345, eight characters, found in 甲's mobile.
        QTest::newRow("inside a long text") << with(Text::Phone, "1381" + nul + "2345") << QStringList{"甲"};
        QTest::newRow("inside a short text") << with(Text::Name, nul + "乙" + nul) << QStringList{"乙"};
        // What remains is 0755-, which matches 丙's telephone.
        QTest::newRow("at the end of a phone") << with(Text::Phone, "0755-" + nul) << QStringList{"丙"};
        // A NUL alone leaves no text and so no condition, and all three customers are found.
        QTest::newRow("alone") << with(Text::Memo, nul) << QStringList{"丙", "乙", "甲"};
        Criteria field;
        field.myFields = QStringList{"", "", "积分" + nul + "高"};
        QTest::newRow("user field") << field << QStringList{"甲"};
    }
    void nulIsLeftOut()
    {
        QFETCH(Criteria, criteria);
        QFETCH(QStringList, expected);
        QCOMPARE(search(criteria), expected);
    }

private:
    // Home of the current test, replaced in init and released in cleanup.
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(tst_CustomerSearch)
#include "tst_CustomerSearch.moc"
