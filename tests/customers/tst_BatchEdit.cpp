/*
 * Exercises BatchEdit, a grid of customer rows loaded by id whose cell edits are held until save
 * writes them together. Each test gets a fresh TestHome with category 1 and two customers, 甲 with
 * balance 10 and 乙 with 20. Each test also starts and ends with no rights set, because the rights
 * in DataModule decide which columns BatchEdit lets a user see, change and save. Results are
 * checked by reading the tables back through Sql.
 */
#include "customers/BatchEdit.h"

#include "TestHome.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QtTest>

namespace {

// Inserts a customer into category 1 with fixed contact, card and date values and returns the new
// CustomId, so customers differ only by name and starting balance.
qint64 addCustomer(const QString &name, double money)
{
    return Sql::lastInsertId(
        Sql::exec("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo, ContactTel, RemainMoney, "
                  "cardPass, curDate) VALUES(1, ?, '13800000000', '0512-1', ?, 'secret', '2024-01-01')",
                  {name, money}));
}

QString nameOf(qint64 id)
{
    return Sql::scalar("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?", {id}).toString();
}

} // namespace

class tst_BatchEdit : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // Customers are inserted with nodeId 1, so the category with ClassId 1 has to exist first.
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, '客户')");
        m_a = addCustomer("甲", 10);
        m_b = addCustomer("乙", 20);
        // An empty rights map is the baseline that the rights data rows with an empty right rely
        // on.
        DataModule::instance().setRights({});
    }
    void cleanup()
    {
        // DataModule is a single instance shared by all tests, so rights are cleared here to keep
        // one test's rights out of the next.
        DataModule::instance().setRights({});
        m_home.reset();
    }

    void savesEveryChangeAtOnce()
    {
        // The id list repeats m_a and puts it last, yet the grid holds two rows with m_a in row 0:
        // duplicates collapse and rows do not follow the order given.
        BatchEdit e({m_b, m_a, m_a});
        QCOMPARE(e.rowCount(), 2);
        QCOMPARE(e.customId(0), m_a);
        QVERIFY(e.setValue(0, "CustomName", "甲改"));
        // Column names are matched without regard to case.
        QVERIFY(e.setValue(1, "customname", "乙改"));
        QVERIFY(e.save());
        QCOMPARE(nameOf(m_a), QString("甲改"));
        QCOMPARE(nameOf(m_b), QString("乙改"));
        // A successful save clears the pending edits.
        QVERIFY(!e.hasChanges());
    }

    // One bad row rolls back the good ones and keeps the edits for another try.
    void failedSaveWritesNothing()
    {
        BatchEdit e({m_a, m_b});
        QVERIFY(e.setValue(0, "CustomName", "甲改"));
        // setValue accepts text that is not a date; the failure only shows when save writes the
        // row.
        QVERIFY(e.setValue(1, "endDate", "不是日期"));
        QVERIFY_THROWS_EXCEPTION(DbError, e.save());
        QCOMPARE(nameOf(m_a), QString("甲"));
        QCOMPARE(e.changedRowCount(), 2);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), 0);
    }

    void balanceChangeIsLogged()
    {
        BatchEdit e({m_a, m_b});
        // Row 0 changes the balance from 10 to 15.5 while row 1 changes only the memo, so exactly
        // one log row is expected, for m_a with old 10 and new 15.5.
        QVERIFY(e.setValue(0, "RemainMoney", 15.5));
        QVERIFY(e.setValue(1, "CustomMemo", "只改备注"));
        QVERIFY(e.save());
        QSqlQuery q = Sql::exec("SELECT CustomID, OldMoney, NewMoney FROM S_MoneyLog");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), m_a);
        QCOMPARE(q.value(1).toDouble(), 10.0);
        QCOMPARE(q.value(2).toDouble(), 15.5);
        QVERIFY(!q.next());
    }

    void rightsDecideWhatCanChange_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("hidden");
        // With no right, name and balance are editable, the key never is, and the card password is
        // both hidden and read-only.
        QTest::newRow("none: name") << ""
                                    << "CustomName" << true << false;
        QTest::newRow("none: balance") << ""
                                       << "RemainMoney" << true << false;
        QTest::newRow("none: key") << ""
                                   << "CustomId" << false << false;
        QTest::newRow("none: card password") << ""
                                             << "cardPass" << false << true;
        // L2 locks even the name; L18 locks balance, points and AlarmContent but not the name; L14
        // hides the mobile and telephone columns.
        QTest::newRow("L2: name") << "L2"
                                  << "CustomName" << false << false;
        QTest::newRow("L18: balance") << "L18"
                                      << "RemainMoney" << false << false;
        QTest::newRow("L18: points") << "L18"
                                     << "NowPoint" << false << false;
        QTest::newRow("L18: card kind") << "L18"
                                        << "AlarmContent" << false << false;
        QTest::newRow("L18: name") << "L18"
                                   << "CustomName" << true << false;
        QTest::newRow("L14: mobile") << "L14"
                                     << "mobileNo" << false << true;
        QTest::newRow("L14: telephone") << "L14"
                                        << "ContactTel" << false << true;
    }
    void rightsDecideWhatCanChange()
    {
        QFETCH(QString, right);
        QFETCH(QString, column);
        QFETCH(bool, editable);
        QFETCH(bool, hidden);
        if (!right.isEmpty())
            DataModule::instance().setRights({{right, true}});
        BatchEdit e({m_a});
        QCOMPARE(e.isEditable(column), editable);
        QCOMPARE(e.isHidden(column), hidden);
        // setValue must refuse exactly the columns that isEditable rejects.
        QCOMPARE(e.setValue(0, column, "1"), editable);
        // A hidden column reads back as an invalid QVariant rather than its stored value.
        if (hidden)
            QVERIFY(!e.value(0, column).isValid());
    }

    // A user with L2 cannot save, even with edits recorded before the right was taken away.
    void readOnlyUserCannotSave()
    {
        BatchEdit e({m_a});
        QVERIFY(e.setValue(0, "CustomName", "改"));
        // Rights change after the edit was recorded; canSave and save are expected to use the
        // rights in force now.
        DataModule::instance().setRights({{"L2", true}});
        QVERIFY(!e.canSave());
        QVERIFY(!e.save());
        QCOMPARE(nameOf(m_a), QString("甲"));
        DataModule::instance().setRights({{"L18", true}});
        // card is built while L18 is set, but the balance edit is made with no rights, so setValue
        // accepts it.
        BatchEdit card({m_a});
        DataModule::instance().setRights({});
        QVERIFY(card.setValue(0, "RemainMoney", 99));
        DataModule::instance().setRights({{"L18", true}});
        // With L18 back before saving, save refuses the recorded balance change and the stored
        // balance stays 10.
        QVERIFY(!card.save());
        QCOMPARE(Sql::scalar("SELECT RemainMoney FROM S_CustomInfo WHERE CustomId = ?", {m_a}).toDouble(), 10.0);
    }

private:
    std::unique_ptr<TestHome> m_home;
    qint64 m_a = 0, m_b = 0;
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(tst_BatchEdit)
#include "tst_BatchEdit.moc"
