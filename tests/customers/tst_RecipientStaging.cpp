/*
 * Tests RecipientStaging, which copies chosen customers into per-operator staging tables:
 * Temp_Ready_sms for SMS and S_GroupEmailTemp for mail. Customers without a number or address are
 * skipped and counted, and the counts become the user messages. Rows are kept apart by the session
 * user through ownerCondition() and owner(), so switching users with Session::setUser changes what
 * is seen. SMS staging replaces the operator's list, while mail staging adds to it and skips
 * addresses already staged.
 */
#include "customers/RecipientStaging.h"

#include "TestHome.h"
#include "app/Session.h"
#include "data/Sql.h"

#include <QtTest>

namespace {

qint64 addCustomer(const QString &name, const QString &mobile, const QString &email = QString())
{
    // Every customer goes into category 1 from init(). MyField10 gets the name plus a suffix so
    // the copy into StrDef1 can be checked.
    return Sql::lastInsertId(
        Sql::exec("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo, MobileType, CustomSex, "
                  "CustomPosition, MyField10, ContactEmail) VALUES(1, ?, ?, '移动', '男', '经理', ?, ?)",
                  {name, mobile, name + "哥", email}));
}

QStringList stagedNumbers()
{
    QStringList out;
    // Only the current session user's rows are read. Sorting makes the list comparable to a fixed
    // expected list.
    QSqlQuery q = Sql::exec("SELECT MobileNo FROM Temp_Ready_sms WHERE " + RecipientStaging::ownerCondition() +
                                " ORDER BY MobileNo",
                            {RecipientStaging::owner()});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class tst_RecipientStaging : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, '老客户')");
        // Staging is keyed by this user, so a user must be set before any staging call.
        Session::setUser(1, "甲");
    }
    void cleanup()
    {
        Session::clear();
        m_home.reset();
    }

    void smsStagesThoseWithNumbersAndCountsTheRest()
    {
        // Both the empty number and the blank number made of spaces count as missing, giving 3
        // added and 2 skipped.
        const QList<qint64> ids{addCustomer("一", "13800000001"), addCustomer("二", ""),
                                addCustomer("三", "13800000003"), addCustomer("四", "  "),
                                addCustomer("五", "13800000005")};
        const auto r = RecipientStaging::stageSms(ids);
        QCOMPARE(r.added, 3);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(RecipientStaging::smsSkippedMessage(r), QString("所选记录中有2条手机号码为空的记录没有添加。"));
        QCOMPARE(stagedNumbers(), (QStringList{"13800000001", "13800000003", "13800000005"}));
        QSqlQuery q = Sql::exec("SELECT NodeName, CustomName, MobileType, CustomPosition, CustomSex, StrDef1 FROM "
                                "Temp_Ready_sms WHERE MobileNo = '13800000003'");
        QVERIFY(q.next());
        // The category name is filled in from the join through nodeId 1.
        QCOMPARE(q.value(0).toString(), QString("老客户"));
        QCOMPARE(q.value(1).toString(), QString("三"));
        QCOMPARE(q.value(5).toString(), QString("三哥"));
        // Staging again replaces the earlier list instead of adding to it.
        QCOMPARE(RecipientStaging::stageSms({ids.first()}).added, 1);
        QCOMPARE(stagedNumbers(), QStringList{"13800000001"});
        // With nothing skipped, the skipped message is empty.
        QCOMPARE(RecipientStaging::smsSkippedMessage(RecipientStaging::stageSms({ids.first()})), QString());
    }

    // Two operators on one database: each one's staging leaves the other's rows alone.
    void operatorsKeepTheirOwnRecipients()
    {
        const qint64 a = addCustomer("一", "13800000001", "a@x.cn");
        const qint64 b = addCustomer("二", "13800000002", "b@x.cn");
        RecipientStaging::stageSms({a});
        RecipientStaging::stageMail({a});
        Session::setUser(2, "乙");
        // A new user starts with empty lists even though the database already holds user 1's rows.
        QCOMPARE(RecipientStaging::stagedSmsCount(), 0);
        QCOMPARE(RecipientStaging::stagedMailCount(), 0);
        RecipientStaging::stageSms({b});
        RecipientStaging::stageMail({b});
        QCOMPARE(stagedNumbers(), QStringList{"13800000002"});
        Session::setUser(1, "甲");
        QCOMPARE(stagedNumbers(), QStringList{"13800000001"});
        QCOMPARE(RecipientStaging::stagedMailCount(), 1);
        // Both users' rows stay side by side in the shared tables.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Temp_Ready_sms"), 2);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GroupEmailTemp"), 2);
    }

    void mailAddsCustomersWithAddressesOnce()
    {
        const QList<qint64> ids{addCustomer("一", "", "a@x.cn"), addCustomer("二", "", ""),
                                addCustomer("三", "", "c@x.cn")};
        const auto r = RecipientStaging::stageMail(ids);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(RecipientStaging::mailMessage(r), QString("添加了2条记录，1条空记录没有添加。"));
        // Customers already staged, and ids repeated within one call, add nothing. The message
        // then drops its skipped part.
        const auto again = RecipientStaging::stageMail({ids.first(), ids.first()});
        QCOMPARE(again.added, 0);
        QCOMPARE(RecipientStaging::mailMessage(again), QString("添加了0条记录。"));
        // Mail staging did not clear the list, so both earlier addresses remain.
        QCOMPARE(RecipientStaging::stagedMailCount(), 2);
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_GUILESS_MAIN(tst_RecipientStaging)
#include "tst_RecipientStaging.moc"
