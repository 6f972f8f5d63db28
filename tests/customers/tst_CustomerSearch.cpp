#include "customers/CustomerListQuery.h"
#include "customers/CustomerSearch.h"
#include "customers/CustomerSearchSchema.h"

#include "TestHome.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QtTest>

using Text = CustomerSearch::Text;
using Criteria = CustomerSearch::Criteria;
Q_DECLARE_METATYPE(Criteria)

namespace {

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

Criteria with(Text field, const QString &value)
{
    Criteria c;
    c.set(field, value);
    return c;
}

} // namespace

class tst_CustomerSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Criteria>(); }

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
    void cleanup() { m_home.reset(); }

    void findsExactlyTheMatchingCustomers_data()
    {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no condition") << Criteria() << QStringList{"丙", "乙", "甲"};
        QTest::newRow("138 in mobile or telephone") << with(Text::Phone, "138") << QStringList{"乙", "甲"};
        QTest::newRow("short phone text") << with(Text::Phone, "55") << QStringList{"丙"};
        QTest::newRow("50% literally") << with(Text::Company, "50%") << QStringList{"甲"};
        QTest::newRow("50% short form") << with(Text::Company, "0%") << QStringList{"甲"};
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
        QTest::newRow("case as LIKE") << with(Text::Type, "vip客户") << QStringList{"甲"};
        QTest::newRow("quote in text") << with(Text::Memo, "茶叶\"") << QStringList{};
        Criteria sex;
        sex.sex = "女";
        QTest::newRow("sex") << sex << QStringList{"丙", "乙"};
        Criteria range;
        range.registeredFrom = QDate(2024, 3, 1);
        range.registeredTo = QDate(2024, 3, 31);
        QTest::newRow("registered range, whole last day") << range << QStringList{"乙", "甲"};
        Criteria both = with(Text::Phone, "1234");
        both.set(Text::Company, "折扣");
        both.sex = "男";
        QTest::newRow("combined") << both << QStringList{"甲"};
        Criteria fields;
        fields.myFields = QStringList{"", "", "积分高"};
        QTest::newRow("user field") << fields << QStringList{"甲"};
        Criteria mobile;
        mobile.only = CustomerSearch::Only::WithMobile;
        QTest::newRow("only with mobile") << mobile << QStringList{"乙", "甲"};
        Criteria mail;
        mail.only = CustomerSearch::Only::WithEmail;
        QTest::newRow("only with email") << mail << QStringList{"甲"};
        Criteria green;
        green.only = CustomerSearch::Only::NotContacted;
        green.notContactedDays = 30;
        green.today = QDate(2024, 6, 20);
        QTest::newRow("not contacted for 30 days") << green << QStringList{"甲"};
        green.notContactedDays = 0;
        QTest::newRow("days limit 0 does nothing") << green << QStringList{"丙", "乙", "甲"};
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
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{});
        const qint64 id = addCustomer(1, {{"CustomName", "丁"}, {"mobileNo", "13677788999"}});
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{"丁"});
        Sql::run("UPDATE S_CustomInfo SET mobileNo = '13500000000' WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "77788")), QStringList{});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{"丁"});
        // An update of a column outside the index leaves the entry intact.
        Sql::run("UPDATE S_CustomInfo SET AlarmDate = '2025-01-01' WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{"丁"});
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {id});
        QCOMPARE(search(with(Text::Phone, "3500000")), QStringList{});
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo_fts WHERE S_CustomInfo_fts MATCH '\"350\"'"), 0);
    }

    // Customers written before the index existed are found once the next open has built it; opening again
    // keeps it.
    void indexBuiltOverExistingRows()
    {
        Sql::run("DROP TRIGGER IF EXISTS S_CustomInfo_fts_ai");
        Sql::run("DROP TABLE IF EXISTS S_CustomInfo_fts");
        addCustomer(1, {{"CustomName", "戊"}, {"ContactTel", "8889990"}});
        QVERIFY(m_home->openDatabase());
        QVERIFY(m_home->openDatabase());
        QCOMPARE(search(with(Text::Phone, "88999")), QStringList{"戊"});
        QCOMPARE(search(with(Text::Phone, "138")), (QStringList{"乙", "甲"}));
        QCOMPARE(
            Sql::count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'S_CustomInfo_fts%' AND type='trigger'"), 3);
    }

    // Conditions of three characters or more go through the index; shorter ones only through LIKE.
    void longTextUsesTheIndex()
    {
        const CustomerSearch::Where longer = CustomerSearch::build(with(Text::Name, "王伟芳"));
        QVERIFY(longer.sql.contains("MATCH ?"));
        QCOMPARE(longer.values.first().toString(), QString("{CustomName} : \"王伟芳\""));
        const CustomerSearch::Where shorter = CustomerSearch::build(with(Text::Name, "王伟"));
        QVERIFY(!shorter.sql.contains("MATCH"));
        QVERIFY(!shorter.sql.contains("王"));
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(tst_CustomerSearch)
#include "tst_CustomerSearch.moc"
