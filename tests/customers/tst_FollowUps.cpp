/*
 * Tests the storage layer for a customer's follow-ups, special reminders (notices) and memos. Each
 * test works on a fresh TestHome with one customer in its own category and a fixed old alarm date.
 * The tests cover record numbering and its reset of old twelve-character numbers, the updates to
 * the customer's last-contact and alarm dates, and the Events reminder that tracks a follow-up's
 * next time. They also check that a failed save rolls all of these back together. Search tests run
 * criteria through a PagedQueryModel under QAbstractItemModelTester and check which subjects come
 * back, in what order, and which rows are coloured red.
 */
#include "customers/FollowUps.h"

#include "TestHome.h"
#include "common/Dates.h"
#include "customers/CustomerRepository.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QtTest>

// Follow-ups, special reminders and memos of a customer: numbering, the customer's dates, the planner
// reminder, failed saves and the follow-up search.
class tst_FollowUps : public QObject
{
    Q_OBJECT

    using Note = FollowUps::Note;
    using Kind = FollowUps::Kind;

    // Recreated in init and destroyed in cleanup, so each test starts from a fresh home.
    std::unique_ptr<TestHome> m_home;
    qint64 m_node = 0;
    qint64 m_customer = 0;

    static QDate today() { return QDate::currentDate(); }
    // Builds a note of the given kind for the test customer, recorded at midnight today unless a
    // time is given.
    Note note(Kind kind, const QDateTime &when = QDateTime(QDate::currentDate(), QTime(0, 0)))
    {
        Note n;
        n.customId = m_customer;
        n.kind = kind;
        n.recTime = when;
        n.subject = "主题";
        if (kind == Kind::Notice) { // a notice is refused without its date and type
            n.nextTime = when;
            n.whoDo = "只提醒一次";
        }
        return n;
    }
    // Always files the customer in the test's category, replacing any nodeId in the changes.
    qint64 customer(const QVariantMap &changes)
    {
        CustomerRepository::SaveRequest r;
        r.changes = changes;
        r.changes.insert("nodeId", m_node);
        return CustomerRepository::save(r).customId;
    }
    // Reminder rows for one note: UserField0 = '1' and the note id as text in UserField1.
    static qint64 reminders(qint64 noteId)
    {
        return Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '1' AND UserField1 = ?",
                          {QString::number(noteId)});
    }
    static QString recNo(qint64 id)
    {
        return Sql::scalar("SELECT recNo FROM S_CustomHistory WHERE CHistoryId = ?", {id}).toString();
    }
    // An empty or missing column parses to an invalid QDate, which stands for a date never set.
    QDate customerDate(const char *column) const
    {
        return Dates::parseDate(CustomerRepository::load(m_customer).value(QLatin1String(column)).toString());
    }

private slots:
    // The old alarm date lets each test see whether a save moved it.
    void init()
    {
        m_home.reset(new TestHome);
        m_node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        m_customer =
            customer({{"CustomName", "张三"}, {"CustomCompany", "东方公司"}, {"AlarmDate", QDate(2020, 1, 1)}});
    }
    void cleanup() { m_home.reset(); }

    // The next number is one more than the largest numeric recNo, zero-padded to seven digits. For
    // example, "0000009" and "10" give a largest value of 10 and a next number of "0000011". Past
    // seven digits, the number is not cut: "9999999" gives "10000000".
    void numbering_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << QStringList{} << "0000001";
        QTest::newRow("after 41, notes ignored") << QStringList{"0000040", "0000041", "notice", "remark"} << "0000042";
        QTest::newRow("old twelve-character numbers reset") << QStringList{"202401010001", "202401010002"} << "0000001";
        QTest::newRow("twelve-character reset, others kept") << QStringList{"202401010001", "0000005"} << "0000006";
        QTest::newRow("not a number or empty counts as 0") << QStringList{"abc", "", "12a"} << "0000001";
        QTest::newRow("past seven digits") << QStringList{"9999999"} << "10000000";
        QTest::newRow("compared as numbers") << QStringList{"9999999", "10000000"} << "10000001";
        QTest::newRow("shorter, unpadded number") << QStringList{"0000009", "10"} << "0000011";
    }
    // Existing numbers are inserted with plain SQL so that the save sees them exactly as given.
    void numbering()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, next);
        for (const QString &no : existing)
            Sql::run("INSERT INTO S_CustomHistory(customId, recNo) VALUES(?, ?)", {m_customer, no});
        const qint64 id = FollowUps::save(note(Kind::FollowUp));
        QCOMPARE(recNo(id), next);
        // After any follow-up save, no twelve-character number remains.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory WHERE LENGTH(recNo) = 12"), qint64(0));
        // Notes and memos keep their markers and never take a number.
        QCOMPARE(recNo(FollowUps::save(note(Kind::Notice))), QString("notice"));
        QCOMPARE(recNo(FollowUps::save(note(Kind::Remark))), QString("remark"));
        // Notices and memos in between do not use up a number.
        const qint64 after = FollowUps::save(note(Kind::FollowUp));
        QCOMPARE(recNo(after).toLongLong(), next.toLongLong() + 1);
    }

    void kindsAndCustomerDates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("recNo");
        QTest::addColumn<bool>("movesDates");
        QTest::newRow("follow-up") << int(Kind::FollowUp) << "0000001" << true;
        QTest::newRow("special reminder") << int(Kind::Notice) << "notice" << false;
        QTest::newRow("memo") << int(Kind::Remark) << "remark" << false;
    }
    void kindsAndCustomerDates()
    {
        QFETCH(int, kind);
        QFETCH(QString, recNo);
        QFETCH(bool, movesDates);
        const QDate twoDaysAgo = today().addDays(-2);
        Note n = note(Kind(kind), QDateTime(twoDaysAgo, QTime(0, 0)));
        // Quotes, % and _, a newline and 10000 extra characters must all round-trip unchanged.
        n.content = "含'引号'、%和_\n第二行" + QString(10000, QChar(u'长'));
        const qint64 id = FollowUps::save(n);
        const Note back = FollowUps::load(id);
        QCOMPARE(back.kind, Kind(kind));
        QCOMPARE(back.content, n.content);
        QCOMPARE(back.recTime.date(), twoDaysAgo);
        QCOMPARE(this->recNo(id), recNo);
        // Only a follow-up sets both customer dates to its recorded date. The other kinds leave
        // the alarm date old and the last-contact date unset.
        QCOMPARE(customerDate("AlarmDate"), movesDates ? twoDaysAgo : QDate(2020, 1, 1));
        QCOMPARE(customerDate("LastTraceDate"), movesDates ? twoDaysAgo : QDate());
        // Editing never renumbers nor moves the dates again.
        Sql::run("UPDATE S_CustomInfo SET AlarmDate = '2021-01-01' WHERE CustomId = ?", {m_customer});
        Note edited = back;
        edited.subject = "改";
        // Saving a loaded note updates its row and returns the same id.
        QCOMPARE(FollowUps::save(edited), id);
        QCOMPARE(FollowUps::load(id).subject, QString("改"));
        QCOMPARE(this->recNo(id), recNo);
        QCOMPARE(customerDate("AlarmDate"), QDate(2021, 1, 1));
    }

    // The last contact never moves back: a follow-up entered late for an earlier day leaves a newer date.
    void lastContactOnlyMovesForward_data()
    {
        QTest::addColumn<int>("latestDaysAgo"); // -1: no contact yet
        QTest::addColumn<int>("newDaysAgo");
        QTest::addColumn<int>("expectedDaysAgo");
        // For example, with the latest contact one day ago and a new follow-up dated five days
        // ago, both dates stay at one day ago.
        QTest::newRow("older than the latest") << 1 << 5 << 1;
        QTest::newRow("newer than the latest") << 5 << 1 << 1;
        QTest::newRow("same day") << 3 << 3 << 3;
        QTest::newRow("first contact two days ago") << -1 << 2 << 2;
    }
    void lastContactOnlyMovesForward()
    {
        QFETCH(int, latestDaysAgo);
        QFETCH(int, newDaysAgo);
        QFETCH(int, expectedDaysAgo);
        if (latestDaysAgo >= 0)
            FollowUps::save(note(Kind::FollowUp, QDateTime(today().addDays(-latestDaysAgo), QTime(0, 0))));
        else
            QCOMPARE(customerDate("LastTraceDate"), QDate());
        FollowUps::save(note(Kind::FollowUp, QDateTime(today().addDays(-newDaysAgo), QTime(0, 0))));
        QCOMPARE(customerDate("LastTraceDate"), today().addDays(-expectedDaysAgo));
        // The alarm date follows the same rule as the last-contact date.
        QCOMPARE(customerDate("AlarmDate"), today().addDays(-expectedDaysAgo));
    }

    void reminderFollowsNextTime()
    {
        Note n = note(Kind::FollowUp);
        n.nextTime = QDateTime(today().addDays(3), QTime(9, 30));
        n.nextContent = "回访";
        const qint64 id = FollowUps::save(n);
        QCOMPARE(reminders(id), qint64(1));
        // Returns an empty list when the note has no reminder, so a missing row fails the
        // comparison.
        auto event = [id] {
            QSqlQuery q = Sql::exec("SELECT Description, Notes, StartTime, EndTime, AlarmSet FROM Events "
                                    "WHERE UserField0 = '1' AND UserField1 = ?",
                                    {QString::number(id)});
            return q.next() ? QVariantList{q.value(0), q.value(1), Dates::parseDateTime(q.value(2).toString()),
                                           Dates::parseDateTime(q.value(3).toString()), q.value(4).toInt() != 0}
                            : QVariantList{};
        };
        // The reminder ends 1800 seconds, or thirty minutes, after it starts. The description
        // joins company and name.
        QCOMPARE(event(),
                 (QVariantList{"东方公司张三：提醒您联系", "回访", n.nextTime, n.nextTime.addSecs(1800), true}));

        // Cleared: the reminder stays, with its alarm off, at the long-past date.
        Note cleared = FollowUps::load(id);
        cleared.nextTime = QDateTime();
        FollowUps::save(cleared);
        QCOMPARE(reminders(id), qint64(1));
        // The fixed long-past start time that a cleared next time is expected to give.
        const QDateTime past(QDate(1900, 1, 1), QTime(0, 0));
        QCOMPARE(event(), (QVariantList{"东方公司张三：提醒您联系", "回访", past, past.addSecs(1800), false}));

        // Set again: armed at the new time, still one reminder.
        cleared.nextTime = QDateTime(today().addDays(7), QTime(0, 0));
        FollowUps::save(cleared);
        // The existing reminder is moved and armed again, not duplicated.
        QCOMPARE(reminders(id), qint64(1));
        QCOMPARE(event().value(2).toDateTime(), cleared.nextTime);
        QCOMPARE(event().value(4).toBool(), true);

        // A memo never has one.
        Note memo = note(Kind::Remark);
        memo.nextTime = n.nextTime;
        QCOMPARE(reminders(FollowUps::save(memo)), qint64(0));
    }

    void removeTakesRemindersAlong()
    {
        Note n = note(Kind::FollowUp);
        n.nextTime = QDateTime(today().addDays(1), QTime(8, 0));
        const qint64 a = FollowUps::save(n);
        const qint64 b = FollowUps::save(note(Kind::Remark));
        const qint64 kept = FollowUps::save(n);
        QCOMPARE(reminders(a), qint64(1));
        // Id 999999 does not exist, so only a and b count. Memo b had no reminder to remove.
        QCOMPARE(FollowUps::remove({a, b, 999999}), 2);
        QCOMPARE(reminders(a), qint64(0));
        QCOMPARE(reminders(kept), qint64(1));
        // Loading a removed note returns a note with id 0.
        QCOMPARE(FollowUps::load(a).id, qint64(0));
        QCOMPARE(FollowUps::load(kept).id, kept);
    }

    // Any failure leaves nothing: the row, its number, the reset of old numbers, the customer's dates and the
    // reminder go together; saving again afterwards writes one row.
    void failedSaveLeavesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("reminder refused") << "reminder";
        QTest::newRow("customer deleted meanwhile") << "customer";
    }
    void failedSaveLeavesNothing()
    {
        QFETCH(QString, failure);
        // An old twelve-character number that a successful save would reset.
        Sql::run("INSERT INTO S_CustomHistory(customId, recNo) VALUES(?, '202401010001')", {m_customer});
        Note n = note(Kind::FollowUp, QDateTime(today(), QTime(0, 0)));
        n.nextTime = QDateTime(today().addDays(3), QTime(0, 0));
        if (failure == "reminder")
            Sql::run("CREATE TRIGGER refuse_events BEFORE INSERT ON Events BEGIN SELECT RAISE(ABORT, 'refused'); END");
        else
            n.customId = 424242;
        QVERIFY_THROWS_EXCEPTION(DbError, FollowUps::save(n));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(1));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory WHERE LENGTH(recNo) = 12"), qint64(1));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '1'"), qint64(0));
        QCOMPARE(customerDate("AlarmDate"), QDate(2020, 1, 1));
        QCOMPARE(customerDate("LastTraceDate"), QDate());

        // IF EXISTS, because the customer case created no trigger.
        Sql::run("DROP TRIGGER IF EXISTS refuse_events");
        n.customId = m_customer;
        const qint64 id = FollowUps::save(n);
        // The old number was reset to "0", so only the new row holds a real number.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory WHERE recNo <> '0'"), qint64(1));
        QCOMPARE(recNo(id), QString("0000001"));
        QCOMPARE(reminders(id), qint64(1));
        QCOMPARE(customerDate("AlarmDate"), today());
    }

    // Four follow-ups a to d across two customers, plus a notice and a memo that must never
    // appear. An empty field means no criteria.
    void search_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("subjects"); // newest first
        QTest::newRow("everything") << ""
                                    << "" << QStringList{"d", "c", "b", "a"};
        QTest::newRow("company") << "company"
                                 << "东方" << QStringList{"b", "a"};
        QTest::newRow("company with apostrophe") << "company"
                                                 << "O'Neil" << QStringList{"d", "c"};
        QTest::newRow("name") << "name"
                              << "李" << QStringList{"d", "c"};
        QTest::newRow("summary, % literal") << "subject"
                                            << "100%" << QStringList{"c"};
        // The underscore is matched literally, and no subject contains "a_b".
        QTest::newRow("summary, _ literal") << "subject"
                                            << "a_b" << QStringList{};
        QTest::newRow("handler") << "whoDo"
                                 << "王" << QStringList{"b"};
        QTest::newRow("handling with apostrophe") << "howDo"
                                                  << "'OK'" << QStringList{"d"};
        // The telephone text matches the first customer's mobile number.
        QTest::newRow("mobile") << "telephone"
                                << "1391" << QStringList{"b", "a"};
        // The same criterion matches the second customer's contact telephone.
        QTest::newRow("contact telephone") << "telephone"
                                           << "8888" << QStringList{"d", "c"};
        // From three days ago includes b, recorded three days ago at 17:45.
        QTest::newRow("from") << "from"
                              << "-3" << QStringList{"d", "c", "b"};
        // The end date covers its whole day, so b at 17:45 still matches.
        QTest::newRow("to, whole day") << "to"
                                       << "-3" << QStringList{"b", "a"};
        // A lone % matched literally finds no name.
        QTest::newRow("nothing matches") << "name"
                                         << "%" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, subjects);
        const qint64 li =
            customer({{"CustomName", "李四"}, {"CustomCompany", "O'Neil 商行"}, {"ContactTel", "010-8888"}});
        // The mobile number is set with a direct update, outside the repository's save.
        Sql::run("UPDATE S_CustomInfo SET mobileNo = '13912345678' WHERE CustomId = ?", {m_customer});
        const struct {
            qint64 customer;
            int daysAgo;
            QTime time;
            const char *subject;
            const char *whoDo;
            const char *howDo;
            bool done;
        } rows[] = {{m_customer, 5, QTime(0, 0), "a", "甲", "", true},
                    {m_customer, 3, QTime(17, 45), "b", "王五", "", false},
                    {li, 2, QTime(0, 0), "满100%减", "甲", "", true},
                    {li, 1, QTime(0, 0), "d", "甲", "说'OK'了", true}};
        // Dates are relative to today, so the period criteria select the same rows on any day.
        for (const auto &r : rows) {
            Note n = note(Kind::FollowUp, QDateTime(today().addDays(-r.daysAgo), r.time));
            n.customId = r.customer;
            n.subject = QString::fromUtf8(r.subject);
            n.whoDo = QString::fromUtf8(r.whoDo);
            n.howDo = QString::fromUtf8(r.howDo);
            n.isDone = r.done;
            FollowUps::save(n);
        }
        // Notes and memos are never listed.
        FollowUps::save(note(Kind::Notice));
        FollowUps::save(note(Kind::Remark));

        FollowUps::Criteria c;
        if (field == "company")
            c.company = text;
        else if (field == "name")
            c.name = text;
        else if (field == "subject")
            c.subject = text;
        else if (field == "whoDo")
            c.whoDo = text;
        else if (field == "howDo")
            c.howDo = text;
        else if (field == "telephone")
            c.telephone = text;
        else if (field == "from")
            c.from = today().addDays(text.toInt());
        else if (field == "to")
            c.to = today().addDays(text.toInt());

        PagedQueryModel model;
        // Checks the model's signals and indexes for consistency while it reloads.
        QAbstractItemModelTester tester(&model);
        // The model is set up before the search criteria are applied, and reload then runs the
        // query.
        FollowUps::setupModel(model);
        FollowUps::showSearch(model, c);
        model.reload();
        QStringList got;
        for (int r = 0; r < model.rowCount(); ++r)
            got << model.value(r, "recSubject").toString();
        QStringList expected;
        for (const QString &s : subjects)
            expected << (s == "c" ? QString("满100%减") : s);
        QCOMPARE(got, expected);
        // Unhandled follow-ups are drawn in red, the others in the default colour.
        for (int r = 0; r < model.rowCount(); ++r) {
            const QVariant fg = model.data(model.index(r, 0), Qt::ForegroundRole);
            QCOMPARE(fg.isValid() && fg.value<QBrush>().color() == QColor(Qt::red),
                     model.value(r, "recSubject").toString() == "b");
        }
    }

    void searchRefusesOverlongText()
    {
        FollowUps::Criteria c;
        // One character over the limit: tooLong reports it, and showSearch throws DbError instead
        // of searching.
        c.whoDo = QString(FollowUps::kMaxTextLength + 1, QChar(u'王'));
        QVERIFY(!FollowUps::tooLong(c).isEmpty());
        PagedQueryModel model;
        FollowUps::setupModel(model);
        QVERIFY_THROWS_EXCEPTION(DbError, FollowUps::showSearch(model, c));
    }
};

// The storage tests need no widgets, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(tst_FollowUps)
#include "tst_FollowUps.moc"
