/*
 * Tests CustomerRepository's customer operations, each test on a fresh TestHome with one category
 * created in init. Customers are created through save via addCustomer. Results are checked both
 * through load and with direct Sql reads of S_CustomInfo, S_MoneyLog, Events, Receive_sms and
 * S_TelRecord. The cases check that text survives, that stored defaults apply, that refused saves
 * write nothing, and how lengths, NUL characters, look-ups, card logging, number links, reminders,
 * deletion, moves and the not-contacted count behave.
 */
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/ReminderSink.h"

#include "TestHome.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QtTest>

namespace {
// Inserts a category. The default parent is a null LongLong QVariant, so a top-level category gets
// NULL in prentId rather than zero or an empty string.
qint64 addCategory(const QString &name, const QVariant &parent = QVariant(QMetaType(QMetaType::LongLong)))
{
    return Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, ?)", {name, parent}));
}

// Creates a customer in category node through save. Entries in more are inserted last, so they
// replace nodeId or CustomName if they repeat those keys.
qint64 addCustomer(qint64 node, const QString &name, const QVariantMap &more = {})
{
    CustomerRepository::SaveRequest r;
    r.changes.insert("nodeId", node);
    r.changes.insert("CustomName", name);
    r.changes.insert(more);
    return CustomerRepository::save(r).customId;
}
} // namespace

class tst_CustomerRepository : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // The category that every test customer goes into.
        m_node = addCategory("客户");
    }
    void cleanup() { m_home.reset(); }

    void anyTextReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        // Each row puts text that breaks naive SQL quoting or LIKE handling into a different
        // column; it must load back exactly.
        QTest::newRow("quotes") << "CustomName"
                                << "O'Brien \"老王\"";
        QTest::newRow("wildcards") << "CustomCompany"
                                   << "100% _abc_ \\";
        QTest::newRow("newlines") << "CompanyAddress"
                                  << "一行\r\n二行\n三行";
        QTest::newRow("long memo") << "customMemo" << QString(10000, QChar(0x5BA2));
        QTest::newRow("sql text") << "MyField3"
                                  << "'; DROP TABLE S_CustomInfo; --";
    }
    void anyTextReadsBackUnchanged()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        const qint64 id = addCustomer(m_node, "甲", {{column, text}});
        QCOMPARE(CustomerRepository::load(id).value(column).toString(), text);
        // An update of the same column keeps it too.
        CustomerRepository::SaveRequest r;
        r.customId = id;
        r.changes.insert(column, text + "x");
        CustomerRepository::save(r);
        QCOMPARE(CustomerRepository::load(id).value(column).toString(), text + "x");
        // The update must change the existing row, not add a second customer.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 1);
    }

    void storedConventions()
    {
        // Empty name and company are stored as NULL, unset userDefField3 and postCode as a single
        // space, and AlarmDate is taken from curDate when it is not given.
        const qint64 id = addCustomer(m_node, "", {{"CustomCompany", ""}, {"curDate", QDate(2024, 5, 6)}});
        const QVariantMap row = CustomerRepository::load(id);
        QVERIFY(row.value("CustomName").isNull());
        QVERIFY(row.value("CustomCompany").isNull());
        QCOMPARE(row.value("userDefField3").toString(), QString(" "));
        QCOMPARE(row.value("postCode").toString(), QString(" "));
        QCOMPARE(row.value("AlarmDate").toString().left(10), QString("2024-05-06"));

        // Without curDate, both curDate and AlarmDate default to today.
        const qint64 today = addCustomer(m_node, "乙");
        QCOMPARE(CustomerRepository::load(today).value("curDate").toString().left(10),
                 QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(CustomerRepository::load(today).value("AlarmDate").toString().left(10),
                 QDate::currentDate().toString(Qt::ISODate));
    }

    void refusedSaveWritesNothing_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        // Each row fails for a different reason: no category, a category that does not exist, an
        // impossible date, or a column the table lacks.
        QTest::newRow("no category") << QVariantMap{{"CustomName", "丙"}};
        QTest::newRow("missing category") << QVariantMap{{"CustomName", "丙"}, {"nodeId", 99999}};
        QTest::newRow("bad date") << QVariantMap{{"nodeId", 1}, {"CustomBirth", "1980-13-45"}};
        QTest::newRow("unknown column") << QVariantMap{{"nodeId", 1}, {"NoSuchColumn", "x"}};
    }
    void refusedSaveWritesNothing()
    {
        QFETCH(QVariantMap, changes);
        // nodeId 1 in the data stands for the real category, whose id is only known at run time.
        // This way the bad-date and unknown-column rows fail on their own fault, not on the
        // category.
        if (changes.value("nodeId").toInt() == 1)
            changes["nodeId"] = m_node;
        CustomerRepository::SaveRequest r;
        r.changes = changes;
        // Setting the birthday flag makes the Events check meaningful: a refused save must leave
        // no reminder rows either.
        r.birthdayReminderChanged = true;
        QVERIFY_THROWS_EXCEPTION(DbError, CustomerRepository::save(r));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), 0);
    }

    // Text longer than its column is refused, new customer or old, with a message naming the field, and
    // nothing is written; columns without a declared length (the memo) take any text.
    void overLongTextIsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: saved
        // One CJK character, so limits are checked in characters, not bytes.
        const QString ke(QChar(0x5BA2));
        // A character outside the basic plane takes two UTF-16 units in a QString. Forty of them
        // must still fit a 40-character limit, so the count is by code point.
        const QString smile = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("name at its limit") << "CustomName" << ke.repeated(40) << "";
        QTest::newRow("name one over") << "CustomName" << ke.repeated(41) << "“姓名”太长：最多40个字，现在有41个字。";
        QTest::newRow("name outside the basic plane") << "CustomName" << smile.repeated(40) << "";
        // The trailing NUL does not count toward the limit, because NUL is stripped before saving.
        QTest::newRow("NUL not counted") << "CustomName" << ke.repeated(40) + QChar(0) << "";
        QTest::newRow("company of 60000")
            << "CustomCompany" << ke.repeated(60000) << "“单位名称”太长：最多100个字，现在有60000个字。";
        QTest::newRow("mobile") << "mobileNo" << QString(21, '1') << "“手机号码”太长：最多20个字，现在有21个字。";
        // Limits come from the column definitions, including columns added by upgrades. The
        // message uses the field's display name, or the bare column name, as with cardPass, when
        // it has none.
        QTest::newRow("column added by an upgrade")
            << "MyField3" << QString(256, 'x') << "“自定义字段3”太长：最多255个字，现在有256个字。";
        QTest::newRow("card column") << "cardPass" << QString(101, 'x')
                                     << "“cardPass”太长：最多100个字，现在有101个字。";
        // customMemo has no declared length, so 20000 characters pass.
        QTest::newRow("memo widened by an upgrade") << "customMemo" << ke.repeated(20000) << "";
    }
    void overLongTextIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const qint64 old = addCustomer(m_node, "甲");
        // Each case runs twice: id 0 creates a new customer, which needs nodeId, and old updates
        // the existing one.
        for (const qint64 id : {qint64(0), old}) {
            CustomerRepository::SaveRequest r;
            r.customId = id;
            if (!id)
                r.changes.insert("nodeId", m_node);
            // CustomCity marks rows from this loop, so the count below would find anything a
            // refused save wrote.
            r.changes.insert("CustomCity", "苏州");
            r.changes.insert(column, text);
            const auto tooLong = CustomerRepository::firstTooLong(r.changes);
            QCOMPARE(tooLong ? tooLong->message : QString(), message);
            if (message.isEmpty()) {
                const qint64 saved = CustomerRepository::save(r).customId;
                // Accepted text loads back with every NUL removed.
                QCOMPARE(CustomerRepository::load(saved).value(column).toString(), QString(text).remove(QChar(0)));
                continue;
            }
            QCOMPARE(tooLong->column, column);
            try {
                CustomerRepository::save(r);
                QFAIL("an over-long text was saved");
            } catch (const DbError &e) {
                // save throws a DbError carrying the same message that firstTooLong produced.
                QCOMPARE(e.message(), message);
            }
            QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomCity = '苏州'"), 0);
        }
    }

    // NUL characters are left out of saved text.
    void nulIsLeftOutOfSavedText()
    {
        const QString nul(QChar(0));
        const qint64 id =
            addCustomer(m_node, "甲" + nul + "乙", {{"mobileNo", nul + "139" + nul}, {"customMemo", nul}});
        const QVariantMap row = CustomerRepository::load(id);
        QCOMPARE(row.value("CustomName").toString(), QString("甲乙"));
        QCOMPARE(row.value("mobileNo").toString(), QString("139"));
        QCOMPARE(row.value("customMemo").toString(), QString());
    }

    // The editor's look-ups survive text of any length, typed or stored long ago.
    void lookupsOfOverLongText()
    {
        const qint64 a = addCustomer(m_node, "张三", {{"CustomCompany", "东方公司"}, {"mobileNo", "13912345678"}});
        // Written before lengths were checked: longer than a LIKE pattern may be.
        const QString stored = QString(60000, QChar(0x5BA2)) + "东方";
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, CustomCompany, ContactTel) VALUES(?, '李四', ?, ?)",
                 {m_node, stored, QString(60000, '5')});
        // companiesLike matches both ways: companies containing the typed text, and companies
        // contained in it, so 北京东方公司 finds 东方公司.
        QCOMPARE(CustomerRepository::companiesLike("东方"), (QStringList{"东方公司", stored}));
        QCOMPARE(CustomerRepository::companiesLike("北京东方公司"), QStringList{"东方公司"});
        // A search string of 100000 characters must match nothing rather than fail.
        const QString typed = QString(100000, '1');
        QCOMPARE(CustomerRepository::companiesLike(typed), QStringList{});
        QCOMPARE(CustomerRepository::idsWithMobileLike(typed), QList<qint64>{});
        QCOMPARE(CustomerRepository::idsWithTelephoneLike(typed), QList<qint64>{});
        // The NUL in the typed digits is ignored, so the search is for 12345, which occurs inside
        // a's 13912345678.
        QCOMPARE(CustomerRepository::idsWithMobileLike("1234" + QString(QChar(0)) + "5"), QList<qint64>{a});
    }

    void saveWritesOnlyChangedColumnsAndLogsCardOnce()
    {
        const qint64 id = addCustomer(
            m_node, "丁",
            {{"RemainMoney", 100.0}, {"RemainCount", 5}, {"NowPoint", 10.0}, {"AlarmContent", "会员卡仅用于身份识别"}});
        // Removes any log rows from creating the customer, so the counts below see only what these
        // saves add.
        Sql::run("DELETE FROM S_MoneyLog");
        // A top-up saved elsewhere while the editor was open.
        Sql::run("UPDATE S_CustomInfo SET RemainMoney = 150, NowPoint = 12 WHERE CustomId = ?", {id});

        CustomerRepository::SaveRequest r;
        r.customId = id;
        r.changes.insert("CustomSex", "男");
        // Changing only CustomSex must not write RemainMoney or NowPoint back. The top-up made
        // elsewhere therefore survives, and no card log is written.
        QVERIFY(!CustomerRepository::save(r).cardLogged);
        QVariantMap row = CustomerRepository::load(id);
        QCOMPARE(row.value("RemainMoney").toDouble(), 150.0);
        QCOMPARE(row.value("NowPoint").toDouble(), 12.0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), 0);

        r.changes = {{"RemainMoney", 80.5}};
        // Changing RemainMoney writes one log row. Its old value is read from the database: 150,
        // not the 100 the customer was created with. The counter columns stay NULL because
        // RemainCount was not changed.
        QVERIFY(CustomerRepository::save(r).cardLogged);
        QSqlQuery q = Sql::exec("SELECT LogFlag, CustomID, OldMoney, NewMoney, OldCounter, NewCounter FROM S_MoneyLog");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toLongLong(), id);
        QCOMPARE(q.value(2).toDouble(), 150.0);
        QCOMPARE(q.value(3).toDouble(), 80.5);
        QVERIFY(q.value(4).isNull());
        QVERIFY(q.value(5).isNull());
        QVERIFY(!q.next());
    }

    void numberLinks()
    {
        // These records exist before the customer does; the save links them by number because
        // mobileChanged and telChanged are set.
        Sql::run("INSERT INTO Receive_sms(MobileNo, sms_content) VALUES('13912345678', 'hi')");
        Sql::run("INSERT INTO S_TelRecord(CustomId, userDefField5) VALUES(-1, '13912345678')");
        Sql::run("INSERT INTO S_TelRecord(CustomId, userDefField4) VALUES(-1, '87654321')");
        Sql::run("INSERT INTO S_TelRecord(CustomId, userDefField4) VALUES(-1, '8%')"); // not a wildcard
        Sql::run("INSERT INTO S_TelRecord(CustomId, userDefField4) VALUES(-1, '')");
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node},
                     {"CustomName", "戊"},
                     {"mobileNo", "13912345678"},
                     {"MobileType", "移动"},
                     {"ContactTel", "020-87654321;13800000000"}};
        r.mobileChanged = r.telChanged = true;
        const qint64 id = CustomerRepository::save(r).customId;
        // The SMS from the same mobile takes the customer's name and category name.
        QCOMPARE(Sql::scalar("SELECT CustomName FROM Receive_sms").toString(), QString("戊"));
        QCOMPARE(Sql::scalar("SELECT nodeName FROM Receive_sms").toString(), QString("客户"));
        // Of the four telephone records, only the mobile match and 87654321, the digits after 020-
        // in ContactTel, are linked; '8%' and the empty value match nothing.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_TelRecord WHERE CustomId = ?", {id}), 2);
    }

    void reminders()
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node},
                     {"CustomName", "己"},
                     {"CustomBirth", QDate(1980, 2, 29)},
                     {"userDefField5", "公历提醒"},
                     {"endDate", QDate(2030, 1, 2)}};
        // With both flags set, one birthday reminder, UserField0 '2', and one expiry reminder,
        // UserField0 '3', are written for the customer.
        r.birthdayReminderChanged = r.expiryChanged = true;
        const qint64 id = CustomerRepository::save(r).customId;
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField1 = ?", {QString::number(id)}), 2);
        // The expiry reminder starts on endDate.
        QCOMPARE(Sql::scalar("SELECT StartTime FROM Events WHERE UserField0 = '3'").toString().left(10),
                 QString("2030-01-02"));
        QCOMPARE(Sql::scalar("SELECT RepeatCode FROM Events WHERE UserField0 = '2'").toInt(), 6);

        // Saving again replaces, and clearing the end date removes the expiry reminder.
        r.customId = id;
        // A null endDate clears it. The birthday reminder is left as it is, since its flag is now
        // false.
        r.changes = {{"endDate", QVariant()}};
        r.birthdayReminderChanged = false;
        CustomerRepository::save(r);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '3'"), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '2'"), 1);
    }

    void deleteRefusesCustomersWithSales()
    {
        const qint64 a = addCustomer(m_node, "甲");
        const qint64 b = addCustomer(m_node, "乙", {{"RemainMoney", 3.5}});
        const qint64 c = addCustomer(m_node, "丙");
        const qint64 d = addCustomer(m_node, "丁");
        // b has a sale in S_SaleMaster and d a row in S_CustomSale; either one blocks deletion,
        // while a's follow-up row does not.
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, CustomID) VALUES('202501010001', ?)", {b});
        Sql::run("INSERT INTO S_CustomSale(CustomId) VALUES(?)", {d});
        Sql::run("INSERT INTO S_CustomHistory(customId, recNo) VALUES(?, 'x')", {a});
        CustomerRepository::SaveRequest r;
        r.customId = a;
        r.changes = {{"CustomBirth", QDate(1990, 1, 1)}, {"userDefField5", "公历提醒"}};
        r.birthdayReminderChanged = true;
        CustomerRepository::save(r);

        // Only b has a nonzero balance.
        QCOMPARE(CustomerRepository::namesWithBalance({a, b, c}), QStringList{"乙"});
        const auto result = CustomerRepository::remove({a, b, c, d});
        // The deleted ids come back as a then c, and refused customers are reported by name.
        // Deleting a also deletes its birthday reminder but keeps its S_CustomHistory row.
        QCOMPARE(result.deleted, (QList<qint64>{a, c}));
        QCOMPARE(result.refusedNames.size(), 2);
        QVERIFY(result.refusedNames.contains("乙"));
        QVERIFY(result.refusedNames.contains("丁"));
        QVERIFY(!CustomerRepository::exists(a));
        QVERIFY(CustomerRepository::exists(b));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField1 = ?", {QString::number(a)}), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), 1); // follow-ups stay
    }

    void moveAndFillCarrier()
    {
        const qint64 other = addCategory("其它");
        const qint64 a = addCustomer(m_node, "甲", {{"mobileNo", "13912345678"}, {"MobileType", "未知"}});
        const qint64 b = addCustomer(m_node, "乙", {{"mobileNo", "+8613312345678"}, {"MobileType", "电信"}});
        const qint64 c = addCustomer(m_node, "丙", {{"mobileNo", "130123"}, {"MobileType", ""}});
        // Only a is changed: its 未知 carrier becomes 移动 from its 139 number. b keeps its carrier
        // and c stays empty.
        QCOMPARE(CustomerRepository::fillCarrier({a, b, c}), 1);
        QCOMPARE(CustomerRepository::load(a).value("MobileType").toString(), QString("移动"));
        QCOMPARE(CustomerRepository::load(c).value("MobileType").toString(), QString(""));
        // move returns how many customers were moved into other.
        QCOMPARE(CustomerRepository::move({a, c}, other), 2);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo WHERE nodeId = ?", {other}), 2);
    }

    void lookups()
    {
        const qint64 a = addCustomer(
            m_node, "张三", {{"CustomCompany", "东方公司"}, {"mobileNo", "13912345678"}, {"ContactTel", "87654321"}});
        const qint64 b = addCustomer(m_node, "张三", {{"CustomCompany", "东方公司"}, {"mobileNo", "13912345678"}});
        const qint64 c = addCustomer(m_node, "李四", {{"CustomCompany", "50%_公司"}, {"mobileNo", ""}});
        addCustomer(m_node, "王五", {{"mobileNo", ""}});
        // 1234567 occurs inside both 13912345678 numbers. '%' is taken literally, so it finds
        // nothing.
        QCOMPARE(CustomerRepository::idsWithMobileLike("1234567"), (QList<qint64>{a, b}));
        QCOMPARE(CustomerRepository::idsWithMobileLike("%"), QList<qint64>{});
        QCOMPARE(CustomerRepository::idsWithName("张三").size(), 2);
        QCOMPARE(CustomerRepository::idsWithTelephoneLike("7654"), QList<qint64>{a});
        // A namesake at the same company is a contact too.
        const auto same = CustomerRepository::sameCompany("东方公司", a);
        QCOMPARE(same.size(), 1);
        QCOMPARE(same.first().value("CustomId").toLongLong(), b);
        QCOMPARE(CustomerRepository::companiesLike("东方"), QStringList{"东方公司"});
        QCOMPARE(CustomerRepository::companiesLike("北京东方公司分部"), QStringList{"东方公司"});
        // % and _ are literal: 509x公司 would match 50%_公司 if they acted as wildcards.
        QCOMPARE(CustomerRepository::companiesLike("50%_公司"), QStringList{"50%_公司"});
        QCOMPARE(CustomerRepository::companiesLike("509x公司"), QStringList{});
        // Only a and b share a mobile; the empty mobiles of c and 王五 do not count as shared.
        QCOMPARE(CustomerRepository::idsWithSharedMobile(), (QSet<qint64>{a, b}));
        Q_UNUSED(c);
    }

    void notContacted_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("count");
        // Today is 2025-06-30 and the AlarmDates are 0, 1, 2 and 11 days back. A limit of n days
        // counts customers whose AlarmDate is more than n days ago: 1 counts c and d, 10 counts d,
        // 100 counts none, and 0 turns the count off.
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("one day") << 1 << 2;
        QTest::newRow("ten days") << 10 << 1;
        QTest::newRow("long") << 100 << 0;
    }
    void notContacted()
    {
        QFETCH(int, days);
        QFETCH(int, count);
        const QDate today(2025, 6, 30);
        addCustomer(m_node, "a", {{"AlarmDate", today}});
        addCustomer(m_node, "b", {{"AlarmDate", today.addDays(-1)}});
        addCustomer(m_node, "c", {{"AlarmDate", today.addDays(-2)}});
        addCustomer(m_node, "d", {{"AlarmDate", today.addDays(-11)}});
        QCOMPARE(CustomerRepository::countNotContacted(days, today), count);
    }

private:
    std::unique_ptr<TestHome> m_home;
    qint64 m_node = 0;
};

QTEST_GUILESS_MAIN(tst_CustomerRepository)
#include "tst_CustomerRepository.moc"
