/*
 * Tests the note functions of CustomerRepository, each test on a fresh TestHome holding one
 * customer made in init. Notes of the three kinds are built by note(), saved through saveNote and
 * checked two ways: through loadNote and load, and with direct Sql reads of S_CustomHistory,
 * S_CustomInfo and Events. The cases check how follow-up numbers are chosen, which kinds move the
 * customer's dates, how a follow-up's next time turns into a reminder row, and how removal and an
 * unknown customer are handled.
 */
#include "customers/CustomerRepository.h"

#include "TestHome.h"
#include "common/Dates.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QtTest>

// Follow-ups, special reminders and memos of a customer: numbering, the customer's dates, the reminder.
class tst_CustomerNotes : public QObject
{
    Q_OBJECT

    using Note = CustomerRepository::Note;
    using Kind = CustomerRepository::NoteKind;

    // Recreated in init and released in cleanup, so each test starts from its own home.
    std::unique_ptr<TestHome> m_home;
    // Id of the customer made in init; every note built by note() belongs to it.
    qint64 m_customer = 0;

    // Builds an unsaved note for m_customer with a fixed subject; when defaults to midnight today.
    Note note(Kind kind, const QDateTime &when = QDateTime(QDate::currentDate(), QTime(0, 0)))
    {
        Note n;
        n.customId = m_customer;
        n.kind = kind;
        n.recTime = when;
        n.subject = "主题";
        return n;
    }
    // Counts follow-up reminders linked to a note: Events rows whose UserField0 is '1' and whose
    // UserField1 holds the note id, passed as text so it compares against a text column.
    static qint64 reminders(qint64 noteId)
    {
        return Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '1' AND UserField1 = ?",
                          {QString::number(noteId)});
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // A customer needs an existing category, so one is inserted and its generated id becomes
        // nodeId.
        const qint64 node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        CustomerRepository::SaveRequest r;
        // AlarmDate starts at a fixed past date so kindsAndCustomerDates can tell whether a note
        // moved it.
        r.changes = {
            {"nodeId", node}, {"CustomName", "张三"}, {"CustomCompany", "东方公司"}, {"AlarmDate", QDate(2020, 1, 1)}};
        m_customer = CustomerRepository::save(r).customId;
    }
    void cleanup() { m_home.reset(); }

    void numbering_data()
    {
        // The next number is one more than the customer's largest seven-digit recNo, zero-padded
        // to seven digits: 0000041 gives 0000042. The notice and remark markers are skipped,
        // twelve-character numbers are not counted, so numbering restarts at 0000001, and a
        // non-numeric value counts as 0.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << QStringList{} << "0000001";
        QTest::newRow("after 41, notes ignored") << QStringList{"0000040", "0000041", "notice", "remark"} << "0000042";
        QTest::newRow("old twelve-character numbers reset") << QStringList{"202401010001", "202401010002"} << "0000001";
        QTest::newRow("not a number counts as 0") << QStringList{"abc"} << "0000001";
    }
    void numbering()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, next);
        for (const QString &no : existing)
            Sql::run("INSERT INTO S_CustomHistory(customId, recNo) VALUES(?, ?)", {m_customer, no});
        const qint64 id = CustomerRepository::saveNote(note(Kind::FollowUp));
        QCOMPARE(Sql::scalar("SELECT recNo FROM S_CustomHistory WHERE CHistoryId = ?", {id}).toString(), next);
        // No twelve-character recNo may remain after the save, so in that row the old numbers must
        // have been rewritten or removed.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory WHERE LENGTH(recNo) = 12"), qint64(0));
    }

    void kindsAndCustomerDates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("recNo");
        QTest::addColumn<bool>("movesDates");
        // Only a follow-up gets a sequence number and moves the customer's dates; the other kinds
        // store a fixed recNo marker.
        QTest::newRow("follow-up") << int(Kind::FollowUp) << "0000001" << true;
        QTest::newRow("special reminder") << int(Kind::Notice) << "notice" << false;
        QTest::newRow("memo") << int(Kind::Remark) << "remark" << false;
    }
    void kindsAndCustomerDates()
    {
        QFETCH(int, kind);
        QFETCH(QString, recNo);
        QFETCH(bool, movesDates);
        // Two days back differs from both today and the 2020 AlarmDate, so any move of the dates
        // shows.
        const QDate twoDaysAgo = QDate::currentDate().addDays(-2);
        Note n = note(Kind(kind), QDateTime(twoDaysAgo, QTime(0, 0)));
        // Quotes, LIKE wildcards, a newline and 10000 more characters must all read back
        // unchanged.
        n.content = "含'引号'、%和_\n第二行" + QString(10000, QChar(u'长'));
        const qint64 id = CustomerRepository::saveNote(n);
        const Note back = CustomerRepository::loadNote(id);
        QCOMPARE(back.kind, Kind(kind));
        QCOMPARE(back.content, n.content);
        QCOMPARE(back.recTime.date(), twoDaysAgo);
        QCOMPARE(Sql::scalar("SELECT recNo FROM S_CustomHistory WHERE CHistoryId = ?", {id}).toString(), recNo);
        const QVariantMap customer = CustomerRepository::load(m_customer);
        // For a follow-up, AlarmDate and LastTraceDate both become the note's date. Otherwise
        // AlarmDate keeps 2020-01-01 and LastTraceDate stays unset, which parses to a null QDate.
        QCOMPARE(Dates::parseDate(customer.value("AlarmDate").toString()), movesDates ? twoDaysAgo : QDate(2020, 1, 1));
        QCOMPARE(Dates::parseDate(customer.value("LastTraceDate").toString()), movesDates ? twoDaysAgo : QDate());
        // Editing never renumbers nor moves the dates again.
        Sql::run("UPDATE S_CustomInfo SET AlarmDate = '2021-01-01' WHERE CustomId = ?", {m_customer});
        // AlarmDate was just set to 2021-01-01 by hand, so a re-save that moved the dates again
        // would show.
        Note edited = back;
        edited.subject = "改";
        // Saving a note that already has an id updates it and returns that same id.
        QCOMPARE(CustomerRepository::saveNote(edited), id);
        QCOMPARE(CustomerRepository::loadNote(id).subject, QString("改"));
        QCOMPARE(Sql::scalar("SELECT recNo FROM S_CustomHistory WHERE CHistoryId = ?", {id}).toString(), recNo);
        QCOMPARE(CustomerRepository::load(m_customer).value("AlarmDate").toString().left(10), QString("2021-01-01"));
    }

    void followUpReminderFollowsNextTime()
    {
        Note n = note(Kind::FollowUp);
        n.nextTime = QDateTime(QDate::currentDate().addDays(3), QTime(9, 30));
        n.nextContent = "回访";
        const qint64 id = CustomerRepository::saveNote(n);
        QCOMPARE(reminders(id), qint64(1));
        QSqlQuery q = Sql::exec("SELECT Description, Notes, StartTime, EndTime FROM Events WHERE UserField1 = ?",
                                {QString::number(id)});
        QVERIFY(q.next());
        // The description is the company followed by the name and fixed text.
        QCOMPARE(q.value(0).toString(), QString("东方公司张三：提醒您联系"));
        QCOMPARE(q.value(1).toString(), QString("回访"));
        // The reminder is expected to end 1800 seconds after the start: 09:30 ends at 10:00.
        QCOMPARE(Dates::parseDateTime(q.value(3).toString()), n.nextTime.addSecs(1800));
        Note cleared = CustomerRepository::loadNote(id);
        // Re-saving with an empty nextTime must delete the reminder.
        cleared.nextTime = QDateTime();
        CustomerRepository::saveNote(cleared);
        QCOMPARE(reminders(id), qint64(0));
        // A memo never has one.
        Note memo = note(Kind::Remark);
        memo.nextTime = n.nextTime;
        QCOMPARE(reminders(CustomerRepository::saveNote(memo)), qint64(0));
    }

    void removeAndMissing()
    {
        Note n = note(Kind::FollowUp);
        n.nextTime = QDateTime(QDate::currentDate().addDays(1), QTime(8, 0));
        const qint64 a = CustomerRepository::saveNote(n);
        const qint64 b = CustomerRepository::saveNote(note(Kind::Remark));
        // 999999 matches no note, so only the two real notes are counted as removed.
        QCOMPARE(CustomerRepository::removeNotes({a, b, 999999}), 2);
        QCOMPARE(reminders(a), qint64(0));
        // loadNote of a removed id returns a note whose id is 0.
        QCOMPARE(CustomerRepository::loadNote(a).id, qint64(0));
        // A note for a customer that does not exist is refused and writes nothing.
        Note orphan = note(Kind::Remark);
        // No customer was created with this id.
        orphan.customId = 424242;
        QVERIFY_THROWS_EXCEPTION(DbError, CustomerRepository::saveNote(orphan));
        // Zero rows in the whole table confirms that the refused save wrote nothing, because a and
        // b were already removed.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(0));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_CustomerNotes)
#include "tst_CustomerNotes.moc"
