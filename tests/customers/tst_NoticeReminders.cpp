/*
 * Tests how saving, editing and deleting a customer notice keeps its one planner event in step.
 * Each test gets a fresh TestHome and a ManualClock installed through ScopedClock, so "today" is
 * whatever the test sets. Notices are built by notice() and stored with FollowUps::save. The
 * Events table is then read by kind, kept in UserField0, and by record key, kept in UserField1. A
 * rejected save must leave both S_CustomHistory and Events unchanged. Notice reminders (kinds "4"
 * and "5") and birthday reminders (kind "2") sharing one key number must not affect each other.
 */
#include "ManualClock.h"
#include "TestHome.h"
#include "common/Dates.h"
#include "customers/CustomerRepository.h"
#include "customers/FollowUps.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "planner/EventStore.h"

#include <QtTest>

// The reminders of special notices, written and deleted with the notice by the one owner of S_CustomHistory,
// and kept apart from the customers' own reminders that share key numbers with them.
class tst_NoticeReminders : public QObject
{
    Q_OBJECT

    using Note = FollowUps::Note;
    using Kind = FollowUps::Kind;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ManualClock> m_clock;
    // Created after m_clock from it and reset before it in cleanup(), so the clock it was given
    // outlives it.
    std::unique_ptr<ScopedClock> m_scoped;
    qint64 m_node = 0;
    qint64 m_customer = 0;

    // Every customer made here goes into the category created in init(), and only the new customId
    // of the save result is returned.
    qint64 customer(const QVariantMap &changes, bool birthdayChanged = false)
    {
        CustomerRepository::SaveRequest r;
        r.changes = changes;
        r.changes.insert("nodeId", m_node);
        r.birthdayReminderChanged = birthdayChanged;
        return CustomerRepository::save(r).customId;
    }
    // Builds a notice for m_customer with a fixed record time, subject and content. whoDo carries
    // the reminder type and howDo the days-ahead text, which is checked only for the yearly types.
    Note notice(const QString &type, const QDateTime &next, const QString &howDo = QString())
    {
        Note n;
        n.customId = m_customer;
        n.kind = Kind::Notice;
        n.recTime = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        n.subject = "续费";
        n.content = "提醒'续费'";
        n.whoDo = type;
        n.howDo = howDo;
        n.nextTime = next;
        return n;
    }
    // The reminder events of a record key, kinds "4" and "5".
    static QList<PlannerEvent> noticeEvents(qint64 key)
    {
        QList<PlannerEvent> out;
        // The key is bound as text because UserField1 is compared as a string, and ordering by
        // RecordID keeps the result stable when more than one event exists.
        QSqlQuery q = Sql::exec("SELECT RecordID FROM Events WHERE UserField0 IN ('4', '5') AND UserField1 = ? "
                                "ORDER BY RecordID",
                                {QString::number(key)});
        // Each id comes straight from Events, so find() is expected to return an event and is
        // dereferenced without a check.
        while (q.next())
            out << *EventStore::find(q.value(0).toLongLong());
        return out;
    }
    static QVariantList eventRow(const QString &kind, qint64 key)
    {
        QSqlQuery q = Sql::exec("SELECT RecordID, StartTime, EndTime, Description, AlarmSet FROM Events "
                                "WHERE UserField0 = ? AND UserField1 = ?",
                                {kind, QString::number(key)});
        // An empty list means no event of that kind and key. Tests compare whole rows before and
        // after a change to prove the event was not rewritten.
        return q.next() ? QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)} : QVariantList{};
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // Fixes now at 2024-04-01 10:00. Tests that need another day call setNow before saving,
        // because the next occurrence of a yearly reminder is counted from now.
        m_clock.reset(new ManualClock(QDateTime(QDate(2024, 4, 1), QTime(10, 0))));
        m_scoped.reset(new ScopedClock(*m_clock));
        m_node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        m_customer = customer({{"CustomName", "张三"}, {"CustomCompany", "东方公司"}});
    }
    void cleanup()
    {
        // Undone in the reverse order of init().
        m_scoped.reset();
        m_clock.reset();
        m_home.reset();
    }

    void noticeWritesItsReminder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("howDo");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("advance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("lunarText");

        // The expected alarm unit is the model's own enum value, so the table does not depend on
        // its numbers.
        const int minutes = PlannerEvent::Minutes;
        const int days = PlannerEvent::Days;
        const auto at = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, mi, s));
        };
        // A one-time notice keeps its exact time as the start and ends 30 minutes later, here
        // 09:30 to 10:00. Its alarm is 15 minutes even though howDo says "3".
        QTest::newRow("once, at a time") << "只提醒一次" << at(2024, 5, 1, 9, 30) << "3" << QDate(2024, 4, 1) << "4"
                                         << at(2024, 5, 1, 9, 30) << at(2024, 5, 1, 10, 0) << 15 << minutes << ""
                                         << "";
        QTest::newRow("once, a day") << "只提醒一次" << at(2024, 5, 1) << "" << QDate(2024, 4, 1) << "4"
                                     << at(2024, 5, 1) << at(2024, 5, 1, 0, 30) << 15 << minutes << ""
                                     << "";
        // A yearly solar date moves to its next occurrence from today. 2019-05-01 14:00, seen on
        // 2024-04-01, becomes 2024-05-01 from 00:00:01 to 00:00:30, and howDo "3" becomes a 3-day
        // alarm.
        QTest::newRow("solar, later this year")
            << "每年公历提醒" << at(2019, 5, 1, 14, 0) << "3" << QDate(2024, 4, 1) << "5" << at(2024, 5, 1, 0, 0, 1)
            << at(2024, 5, 1, 0, 0, 30) << 3 << days << "[每年公历提醒]"
            << "";
        // A date falling on today counts as this year, not next year. howDo "31", the top of the
        // allowed range, gives a 31-day alarm.
        QTest::newRow("solar, today") << "每年公历提醒" << at(2019, 4, 1) << "31" << QDate(2024, 4, 1) << "5"
                                      << at(2024, 4, 1, 0, 0, 1) << at(2024, 4, 1, 0, 0, 30) << 31 << days
                                      << "[每年公历提醒]"
                                      << "";
        // 03-31 has passed by 2024-04-01, so the reminder goes to 2025. howDo "0" falls back to a
        // 15-minute alarm, as an empty howDo does.
        QTest::newRow("solar, passed: next year")
            << "每年公历提醒" << at(2019, 3, 31) << "0" << QDate(2024, 4, 1) << "5" << at(2025, 3, 31, 0, 0, 1)
            << at(2025, 3, 31, 0, 0, 30) << 15 << minutes << "[每年公历提醒]"
            << "";
        // In a year without 29 February the yearly reminder lands on the 28th.
        QTest::newRow("solar 29 February in a common year")
            << "每年公历提醒" << at(2024, 2, 29) << "" << QDate(2025, 1, 10) << "5" << at(2025, 2, 28, 0, 0, 1)
            << at(2025, 2, 28, 0, 0, 30) << 15 << minutes << "[每年公历提醒]"
            << "";
        // Lunar 1984-1-30: its month has 29 days in lunar 2024.
        QTest::newRow("lunar, day 30 in a month of 29")
            << "每年农历提醒" << at(1984, 3, 2) << "7" << QDate(2023, 3, 1) << "5" << at(2024, 3, 9, 0, 0, 1)
            << at(2024, 3, 9, 0, 0, 30) << 7 << days << "[每年农历提醒]"
            << "1984-1-30";
        // Lunar rows also store the lunar form of the entered date in user field 4, and the event
        // falls on that lunar day's solar date in the current year.
        QTest::newRow("lunar, today") << "每年农历提醒" << at(2020, 1, 25) << "" << QDate(2024, 2, 10) << "5"
                                      << at(2024, 2, 10, 0, 0, 1) << at(2024, 2, 10, 0, 0, 30) << 15 << minutes
                                      << "[每年农历提醒]"
                                      << "2020-1-1";
    }

    void noticeWritesItsReminder()
    {
        QFETCH(QString, type);
        QFETCH(QDateTime, next);
        QFETCH(QString, howDo);
        QFETCH(QDate, today);
        QFETCH(QString, kind);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, advance);
        QFETCH(int, unit);
        QFETCH(QString, suffix);
        QFETCH(QString, lunarText);
        // Set before the save, because the start of a yearly event is worked out from now at save
        // time.
        m_clock->setNow(QDateTime(today, QTime(10, 0)));

        // The event is keyed by the returned record id, not by the customer id.
        const qint64 id = FollowUps::save(notice(type, next, howDo));
        QList<PlannerEvent> events = noticeEvents(id);
        QCOMPARE(events.size(), 1);
        const PlannerEvent &e = events.first();
        QCOMPARE(e.userFields.value(0), kind);
        QCOMPARE(e.start, start);
        QCOMPARE(e.end, end);
        // The description is the customer's name, a full-width colon and the subject. Yearly types
        // add their bracketed type name, and the one-time type adds nothing.
        QCOMPARE(e.description, QStringLiteral("张三：续费") + suffix);
        QCOMPARE(e.notes, QStringLiteral("提醒'续费'"));
        QCOMPARE(e.alarmAdvance, advance);
        QCOMPARE(e.alarmAdvanceType, unit);
        QCOMPARE(e.userFields.value(4), lunarText);
        QVERIFY(e.allDay);
        QVERIFY(e.alarmSet);
        // Only kind "5" repeats yearly. Kind "4" does not repeat.
        QCOMPARE(e.repeatCode, kind == "5" ? int(PlannerEvent::YearlyDate) : int(PlannerEvent::NoRepeat));
        QCOMPARE(FollowUps::load(id).whoDo, type);

        // Saved again as another type: still one reminder of the record.
        Note edited = FollowUps::load(id);
        // Switches to the type of the opposite kind, so the save has to replace the event rather
        // than add a second one.
        edited.whoDo = kind == "4" ? "每年公历提醒" : "只提醒一次";
        FollowUps::save(edited);
        events = noticeEvents(id);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().userFields.value(0), QString(kind == "4" ? "5" : "4"));

        // Deleting the notice deletes its reminder.
        QCOMPARE(FollowUps::remove({id}), 1);
        // remove() returns how many notices it deleted, here 1, and the event of that key goes
        // with it.
        QCOMPARE(noticeEvents(id).size(), 0);
    }

    // The yearly notice of 29 February comes back to the 29th in a leap year once it has been cleared.
    void leapDayNoticeReturnsToThe29th()
    {
        // The clock stays at 2025-01-10 during the loop. Only acknowledging moves the event on.
        m_clock->setNow(QDateTime(QDate(2025, 1, 10), QTime(10, 0)));
        const qint64 id = FollowUps::save(notice("每年公历提醒", QDateTime(QDate(2024, 2, 29), QTime(0, 0))));
        qint64 event = noticeEvents(id).first().id;
        const QList<QDate> expected{QDate(2025, 2, 28), QDate(2026, 2, 28), QDate(2027, 2, 28), QDate(2028, 2, 29),
                                    QDate(2029, 2, 28)};
        for (const QDate &day : expected) {
            const PlannerEvent e = *EventStore::find(event);
            QCOMPARE(e.start, QDateTime(day, QTime(0, 0, 1)));
            // Acknowledging one minute after the start moves the yearly event to its next year.
            // The dates run 28 Feb 2025, 2026 and 2027, then 29 Feb 2028, then 28 Feb 2029.
            EventStore::acknowledge(event, e.start.addSecs(60));
        }
    }

    void refusedNoticeWritesNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("howDo");
        QTest::addColumn<QString>("message");
        const QDateTime may(QDate(2024, 5, 1), QTime(0, 0));
        QTest::newRow("no date") << "只提醒一次" << QDateTime() << ""
                                 << "请填写提醒日期。";
        // A missing date is reported before a missing type, so a row with both faults gets the
        // date message.
        QTest::newRow("no date, no type") << "" << QDateTime() << ""
                                          << "请填写提醒日期。";
        QTest::newRow("no type") << "" << may << ""
                                 << "请选择提醒类型。";
        QTest::newRow("unknown type") << "每月提醒" << may << ""
                                      << "请选择提醒类型。";
        // howDo must be digits from 0 to 31. Here 32, -1 and non-digit text are each refused with
        // the same message.
        QTest::newRow("days ahead 32") << "每年公历提醒" << may << "32"
                                       << "提前提醒的天数必须是0-31之间的数字。";
        QTest::newRow("days ahead negative") << "每年公历提醒" << may << "-1"
                                             << "提前提醒的天数必须是0-31之间的数字。";
        QTest::newRow("days ahead in words") << "每年公历提醒" << may << "三"
                                             << "提前提醒的天数必须是0-31之间的数字。";
        QTest::newRow("lunar before the calendar") << "每年农历提醒" << QDateTime(QDate(1900, 6, 1), QTime(0, 0)) << ""
                                                   << "该日期不是个合法的农历日期：1900-6-1";
    }

    void refusedNoticeWritesNothing()
    {
        QFETCH(QString, type);
        QFETCH(QDateTime, next);
        QFETCH(QString, howDo);
        QFETCH(QString, message);
        // Every row of the table is tried twice: once as a new notice, then as an edit of a valid
        // one.
        const Note bad = notice(type, next, howDo);
        try {
            FollowUps::save(bad);
            QFAIL("saved");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), message);
        }
        // A refused new notice must leave no history row and no event behind.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(0));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), qint64(0));

        // An existing notice edited into the same mistake keeps its row and reminder.
        const qint64 id = FollowUps::save(notice("只提醒一次", QDateTime(QDate(2024, 5, 1), QTime(9, 0))));
        // A snapshot of the valid notice's kind "4" event, compared after the refused edit.
        const QVariantList before = eventRow("4", id);
        Note edited = bad;
        edited.id = id;
        // The edit throws before anything is written, so the stored type and the event row are
        // unchanged.
        QVERIFY_THROWS_EXCEPTION(DbError, FollowUps::save(edited));
        QCOMPARE(FollowUps::load(id).whoDo, QString("只提醒一次"));
        QCOMPARE(eventRow("4", id), before);
    }

    void memoHasNoReminder()
    {
        // A Remark with a date still writes no event, and its removal is counted like a notice's.
        Note memo = notice(QString(), QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        memo.kind = Kind::Remark;
        const qint64 id = FollowUps::save(memo);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), qint64(0));
        QCOMPARE(FollowUps::remove({id}), 1);
    }

    // A notice's record number and a customer's number are keys of different kinds: equal numbers never touch
    // each other's reminder.
    void noticeAndBirthdayWithTheSameKey()
    {
        // A customer with a birthday reminder whose customId the notice below is made to reuse.
        const qint64 other = customer(
            {{"CustomName", "李四"}, {"CustomBirth", QDate(1990, 6, 15)}, {"userDefField5", "公历提醒"}}, true);
        // Memos fill the numbers below, so that the notice takes the other customer's number.
        qint64 last = 0;
        // Each memo takes the next record id, so the loop stops at the id just below the
        // customer's. This relies on record ids in S_CustomHistory being handed out in sequence.
        while (last + 1 < other) {
            Note memo = notice(QString(), QDateTime());
            memo.kind = Kind::Remark;
            last = FollowUps::save(memo);
        }
        // Kind "2" is the birthday reminder, keyed by the customer id.
        const QVariantList birthday = eventRow("2", other);
        QVERIFY(!birthday.isEmpty());

        const qint64 id = FollowUps::save(notice("每年公历提醒", QDateTime(QDate(2020, 7, 1), QTime(0, 0))));
        // Confirms that the notice and the customer really share the number. Otherwise the checks
        // below would prove nothing.
        QCOMPARE(id, other);
        QCOMPARE(eventRow("2", other), birthday);
        const QVariantList yearly = eventRow("5", id);
        QVERIFY(!yearly.isEmpty());

        // The customer's birthday rewritten leaves the notice's reminder.
        CustomerRepository::SaveRequest r;
        r.customId = other;
        r.changes = {{"CustomBirth", QDate(1990, 8, 20)}};
        r.birthdayReminderChanged = true;
        CustomerRepository::save(r);
        // Rewriting kind "2" for this key must not touch kind "5" of the same number.
        QCOMPARE(eventRow("5", id), yearly);
        // With now at 2024-04-01, an 08-20 birthday is still ahead, so the rewritten event starts
        // on 2024-08-20.
        QVERIFY(eventRow("2", other).value(1).toString().startsWith("2024-08-20"));

        // Deleting the notice leaves the birthday; deleting the customer's reminders leaves nothing of the notice's
        // to delete, it is gone already.
        const QVariantList birthdayAfter = eventRow("2", other);
        FollowUps::remove({id});
        // Removing the notice deletes only its own kind, and the birthday row stays exactly as it
        // was.
        QCOMPARE(eventRow("5", id), QVariantList{});
        QCOMPARE(eventRow("2", other), birthdayAfter);
    }
};

QTEST_GUILESS_MAIN(tst_NoticeReminders)
#include "tst_NoticeReminders.moc"
