/*
 * Checks the planner's notice list and the NoticeTexts wording against the fixed clock Now, with
 * every event placed in March 2024. The pure text tests build events in memory with makeEvent and
 * compare repeat, due and start texts. The store tests open a TestHome first, then save events
 * through store() and check what NoticeList's acknowledge and snooze leave in EventStore. The last
 * test links reminder keys to customers and follow-up records created through CustomerRepository
 * and FollowUps.
 */
#include "TestHome.h"
#include "customers/CustomerRepository.h"
#include "customers/FollowUps.h"
#include "data/Sql.h"
#include "planner/EventStore.h"
#include "planner/NoticeList.h"
#include "planner/NoticeTexts.h"

#include <QtTest>

using NoticeTexts::Mode;

namespace {

// A Friday, the second of its month.
const QDateTime Now(QDate(2024, 3, 8), QTime(11, 30));

// Day numbers line up with Now's day 8: at(5, 11) is three days and thirty minutes before Now.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

// The end is always 30 minutes after the start. A non-empty kind gets the key "7", which store()
// or the test may replace; an empty kind leaves the key empty, as the planner's own events have
// it.
PlannerEvent makeEvent(const QDateTime &start, int repeat = 0, bool allDay = false, const QString &kind = QString(),
                       const QString &description = QStringLiteral("拜访"))
{
    PlannerEvent e;
    e.start = start;
    e.end = start.addSecs(1800);
    e.repeatCode = repeat;
    e.allDay = allDay;
    e.description = description;
    // userFields[0] holds the kind code and userFields[1] the key that customerOf reads for that
    // kind.
    e.userFields[0] = kind;
    if (!kind.isEmpty())
        e.userFields[1] = QStringLiteral("7");
    return e;
}

qint64 addCategory()
{
    // The returned row id serves as the node of the customers added below.
    return Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
}

qint64 addCustomer(qint64 node, const QString &name)
{
    CustomerRepository::SaveRequest r;
    r.changes = {{"nodeId", node}, {"CustomName", name}};
    return CustomerRepository::save(r).customId;
}

qint64 addNote(qint64 customId, FollowUps::Kind kind)
{
    FollowUps::Note n;
    n.customId = customId;
    n.kind = kind;
    n.recTime = Now;
    n.subject = QStringLiteral("回访");
    if (kind == FollowUps::Kind::Notice) { // a notice needs its day and type
        n.nextTime = Now.addDays(30);
        n.whoDo = QStringLiteral("只提醒一次");
    }
    // The returned id is the record number that customersBehindReminders passes to customerOf as a
    // key.
    return FollowUps::save(n);
}

// Repeating events get a range end decades ahead, so a later occurrence, such as the 2025 birthday
// checked below, falls inside the range.
qint64 store(PlannerEvent e, const QString &key = QString())
{
    if (!key.isEmpty())
        e.userFields[1] = key;
    if (e.repeats())
        e.repeatRangeEnd = QDateTime(QDate(2054, 12, 30), QTime(0, 0));
    return EventStore::add(e);
}

} // namespace

// The notice list and the texts of the notices window: how far off a reminder is, how it repeats, who it is for,
// and what clearing and snoozing do to it in the store.
class tst_NoticeList : public QObject
{
    Q_OBJECT
private slots:
    void repeatTexts_data();
    void repeatTexts();
    void dueTexts_data();
    void dueTexts();
    void startText();
    void listKeepsOrderWithoutDuplicates();
    void clearingMovesOrDisarmsAndDropsDisarmedEntries();
    void snoozeComesBackAfterThePause_data();
    void snoozeComesBackAfterThePause();
    void customersBehindReminders();
};

void tst_NoticeList::repeatTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Mode goes through the data table as an int and is cast back with Mode(mode) in the test.
    const int alert = int(Mode::Alert);
    const int rebuild = int(Mode::Rebuild);
    QTest::newRow("none") << 0 << false << "" << alert << "";
    QTest::newRow("daily all-day") << 1 << true << "" << alert << "每天提醒";
    QTest::newRow("daily timed") << 1 << false << "" << alert << "每天 14时30分 提醒";
    QTest::newRow("weekly all-day") << 2 << true << "" << alert << "每周 星期五 提醒";
    QTest::newRow("weekly timed") << 2 << false << "" << alert << "每周 星期五 14时30分 提醒";
    QTest::newRow("monthly weekday all-day") << 3 << true << "" << alert << "每月第 2 周的 星期五 提醒";
    QTest::newRow("monthly weekday timed") << 3 << false << "" << alert << "每月第 2周的 星期五 14时30分 提醒";
    QTest::newRow("monthly date all-day") << 4 << true << "" << alert << "每月第 8 天提醒";
    QTest::newRow("monthly date timed") << 4 << false << "" << alert << "每月第 8 天 14时30分 提醒";
    QTest::newRow("day of year all-day") << 5 << true << "" << alert << "每年 3月8日 提醒";
    QTest::newRow("day of year timed") << 5 << false << "" << alert << "每年 3月8日 14时30分 提醒";
    QTest::newRow("yearly date all-day") << 6 << true << "" << alert << "每年 3月8日 提醒";
    QTest::newRow("yearly date timed") << 6 << false << "" << alert << "每年 3月8日 14时30分 提醒";
    QTest::newRow("every 3 days all-day") << 7 << true << "" << alert << "每隔 3 天提醒";
    QTest::newRow("every 3 days timed") << 7 << false << "" << alert << "每隔 3 天 14时30分 提醒";
    // Of the yearly kinds, only the follow-up "1" keeps the plain yearly text. Birthday "2" and
    // notice "5" give none under Alert, and under Rebuild only the birthday names its date.
    QTest::newRow("yearly follow-up keeps its text") << 6 << true << "1" << alert << "每年 3月8日 提醒";
    QTest::newRow("birthday has none") << 6 << true << "2" << alert << "";
    QTest::newRow("yearly notice has none") << 6 << true << "5" << alert << "";
    QTest::newRow("birthday rebuilt names its date") << 6 << true << "2" << rebuild << "生日提醒：3月8日";
    QTest::newRow("yearly notice rebuilt has none") << 6 << true << "5" << rebuild << "";
    QTest::newRow("daily rebuilt as ever") << 1 << false << "" << rebuild << "每天 14时30分 提醒";
}

void tst_NoticeList::repeatTexts()
{
    QFETCH(int, code);
    QFETCH(bool, allDay);
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    // Every row starts on Friday 8 March 14:30, in week 2, which gives the weekday, week number,
    // day 8 and 3月8日 in the expected texts.
    PlannerEvent e = makeEvent(at(8, 14, 30), code, allDay, kind);
    // Only the code 7 rows show the interval, as 每隔 3 天.
    e.customInterval = 3;
    QCOMPARE(NoticeTexts::repeatText(e, Mode(mode)), expected);
}

void tst_NoticeList::dueTexts_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    const int alert = int(Mode::Alert);
    const int rebuild = int(Mode::Rebuild);
    const QString birthday = QStringLiteral("张三:生日快乐[公历1980-3-8]");
    // From Now (11:30), 14:30 is three hours ahead, 11:50 twenty minutes ahead and 11:00 thirty
    // minutes past.
    QTest::newRow("3 hours ahead") << at(8, 14, 30) << 0 << ""
                                   << "开会" << alert << "距现在还有 3 小时";
    QTest::newRow("minutes ahead") << at(8, 11, 50) << 0 << ""
                                   << "开会" << alert << "距现在还有 20 分钟";
    QTest::newRow("just past") << at(8, 11, 0) << 0 << ""
                               << "开会" << alert << "已过期 30 分钟";
    // 9:10 is 2 h 20 min past and reads 2 hours, so past partial hours are dropped.
    QTest::newRow("hours past") << at(8, 9, 10) << 0 << ""
                                << "开会" << alert << "已过期 2 小时";
    QTest::newRow("days past") << at(5, 11, 0) << 0 << ""
                               << "开会" << alert << "已过期 3 天";
    // Ahead, 10 March 14:30 is 2 days 3 hours off and reads 3 days, so a begun day counts. The
    // birthday on the 12th at 00:00:01 is 3 days 12.5 hours off and reads 4 days.
    QTest::newRow("days ahead count the day begun") << at(10, 14, 30) << 0 << ""
                                                    << "开会" << alert << "距现在还有 3 天";
    QTest::newRow("repeat in parentheses") << at(8, 9, 0) << 1 << ""
                                           << "晨会" << alert << "已过期 2 小时(每天 9时0分 提醒)";
    // Birthday rows start one second after midnight and get day tags for today and tomorrow. A
    // past birthday uses its own wording: the 5th is 3 days 11.5 hours back and reads 3 days.
    QTest::newRow("birthday today") << at(8, 0, 0, 1) << 6 << "2" << birthday << alert << "[今日寿星]";
    QTest::newRow("birthday tomorrow") << at(9, 0, 0, 1) << 6 << "2" << birthday << alert << "[明日寿星]";
    QTest::newRow("birthday in days") << at(12, 0, 0, 1) << 6 << "2" << birthday << alert << "距现在还有 4 天";
    QTest::newRow("birthday days past") << at(5, 0, 0, 1) << 6 << "2" << birthday << alert << "已经过了 3 天";
    // A yearly notice counts as a birthday only when its description names one. Otherwise it is
    // timed like any event: 00:00:01 to 11:30 is 11 h 29 min 59 s, shown as 11 hours.
    QTest::newRow("yearly notice of a birthday") << at(8, 0, 0, 1) << 6 << "5"
                                                 << "李四：母亲生日[每年农历提醒]" << alert << "[今日寿星]";
    QTest::newRow("yearly notice of something else") << at(8, 0, 0, 1) << 6 << "5"
                                                     << "李四：合同续签[每年公历提醒]" << alert << "已过期 11 小时";
    QTest::newRow("follow-up that names a birthday") << at(8, 14, 30) << 0 << "1"
                                                     << "王五：生日礼物" << alert << "距现在还有 3 小时";
    // Under Rebuild the birthday loses its tags and gets the ordinary due text plus its repeat
    // text in parentheses.
    QTest::newRow("birthday rebuilt") << at(8, 0, 0, 1) << 6 << "2" << birthday << rebuild
                                      << "已过期 11 小时(生日提醒：3月8日)";
}

void tst_NoticeList::dueTexts()
{
    QFETCH(QDateTime, start);
    QFETCH(int, code);
    QFETCH(QString, kind);
    QFETCH(QString, description);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    // Kinds "2" and "5" are built all-day, as the stored birthday is in the clearing test.
    const PlannerEvent e = makeEvent(start, code, kind == "2" || kind == "5", kind, description);
    QCOMPARE(NoticeTexts::dueText(e, Now, Mode(mode)), expected);
    // A list row must carry the same due text as the direct call.
    QCOMPARE(NoticeTexts::row(e, Now, Mode(mode)).dueText, expected);
}

void tst_NoticeList::startText()
{
    // The date and hour are unpadded, minutes and seconds padded, and the weekday follows.
    QCOMPARE(NoticeTexts::startText(makeEvent(at(8, 14, 30))), QStringLiteral("2024-3-8 14:30:00 星期五"));
    QCOMPARE(NoticeTexts::startText(makeEvent(at(10, 0, 0, 1))), QStringLiteral("2024-3-10 0:00:01 星期日"));
}

void tst_NoticeList::listKeepsOrderWithoutDuplicates()
{
    NoticeList list;
    // a starts later than b and has the higher id but is added first. ids() keeps the order of
    // adding, sorted neither by start nor by id.
    PlannerEvent a = makeEvent(at(8, 9));
    a.id = 5;
    PlannerEvent b = makeEvent(at(8, 8));
    b.id = 3;
    // add returns true only for an id not yet listed.
    QVERIFY(list.add(a));
    QVERIFY(list.add(b));
    a.description = QStringLiteral("拜访（改）");
    QVERIFY(!list.add(a)); // listed once, the copy refreshed in its place
    QCOMPARE(list.ids(), (QList<qint64>{5, 3}));
    QCOMPARE(list.find(5)->description, QStringLiteral("拜访（改）"));
    const QList<NoticeTexts::Row> rows = list.rows(Now, Mode::Alert);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).id, qint64(3));
    // b at 8:00 is 3.5 hours past Now, shown as 3 hours.
    QCOMPARE(rows.at(1).dueText, QStringLiteral("已过期 3 小时"));
    list.remove(5);
    QCOMPARE(list.ids(), QList<qint64>{3});
    list.clear();
    QVERIFY(list.isEmpty());
}

void tst_NoticeList::clearingMovesOrDisarmsAndDropsDisarmedEntries()
{
    TestHome home;
    // The three entries are a non-repeating kind "4" notice, a yearly birthday and a planner event
    // with no kind.
    const qint64 once = store(makeEvent(at(8, 11, 0), 0, false, "4"));
    const qint64 birthday = store(
        makeEvent(at(8, 0, 0, 1), PlannerEvent::YearlyDate, true, "2", QStringLiteral("张三:生日快乐[公历1980-3-8]")));
    const qint64 other = store(makeEvent(at(8, 10, 0)));
    NoticeList list;
    for (qint64 id : {once, birthday, other})
        QVERIFY(list.add(*EventStore::find(id)));

    // Cleared elsewhere meanwhile (another station): it goes with the next clearing here.
    PlannerEvent disarmed = *EventStore::find(other);
    disarmed.alarmSet = false;
    EventStore::update(disarmed);

    // Acknowledging the repeating birthday moves its start on one year and keeps it armed. The
    // same clearing drops other, whose stored copy is disarmed, so only once remains.
    list.acknowledge(birthday, Now);
    const PlannerEvent moved = *EventStore::find(birthday);
    QVERIFY(moved.alarmSet);
    QCOMPARE(moved.start, QDateTime(QDate(2025, 3, 8), QTime(0, 0, 1)));
    QCOMPARE(list.ids(), QList<qint64>{once});

    list.acknowledge(once, Now);
    QVERIFY(!EventStore::find(once)->alarmSet); // a one-off notice is done for good
    QVERIFY(list.isEmpty());
    // A month on nothing is due: once and other are disarmed, and the birthday is in 2025.
    QVERIFY(EventStore::dueAt(Now.addDays(30)).isEmpty());
}

void tst_NoticeList::snoozeComesBackAfterThePause_data()
{
    QTest::addColumn<QString>("pause");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("default") << "15 分钟" << qint64(15 * 60);
    QTest::newRow("hours") << "3 小时" << qint64(3 * 3600);
    QTest::newRow("a week") << "1 周" << qint64(7 * 86400);
}

void tst_NoticeList::snoozeComesBackAfterThePause()
{
    QFETCH(QString, pause);
    QFETCH(qint64, seconds);
    QStringList texts;
    // The order of this list matters, because snooze and defaultPause take indexes into it.
    for (const NoticeList::Pause &p : NoticeList::pauses())
        texts << p.text;
    QCOMPARE(texts, (QStringList{"5 分钟", "10 分钟", "15 分钟", "30 分钟", "45 分钟", "1 小时", "2 小时",
                                 "3 小时", "4 小时",  "5 小时",  "6 小时",  "7 小时",  "8 小时", "1 天",
                                 "2 天",   "3 天",    "4 天",    "5 天",    "6 天",    "1 周"}));
    QCOMPARE(texts.at(NoticeList::defaultPause()), QStringLiteral("15 分钟"));

    TestHome home;
    const qint64 id = store(makeEvent(at(8, 11, 0), 0, false, "4"));
    NoticeList list;
    list.add(*EventStore::find(id));
    // The notice started thirty minutes before Now, so it is due.
    QCOMPARE(EventStore::dueAt(Now).size(), 1);
    list.snooze(id, Now, int(texts.indexOf(pause)));
    QVERIFY(list.isEmpty());
    QCOMPARE(EventStore::find(id)->snoozeTime, Now.addSecs(seconds));
    // It is not due a minute before the pause ends and is due exactly at snoozeTime.
    QVERIFY(EventStore::dueAt(Now.addSecs(seconds - 60)).isEmpty());
    QCOMPARE(EventStore::dueAt(Now.addSecs(seconds)).size(), 1);
}

void tst_NoticeList::customersBehindReminders()
{
    TestHome home;
    const qint64 node = addCategory();
    const qint64 zhang = addCustomer(node, QStringLiteral("张三"));
    const qint64 li = addCustomer(node, QStringLiteral("李四"));
    const qint64 wang = addCustomer(node, QStringLiteral("王五"));
    const qint64 followUp = addNote(wang, FollowUps::Kind::FollowUp);
    // A notice whose record number is another customer's number: its customer is the one of the record.
    const qint64 notice = addNote(wang, FollowUps::Kind::Notice);
    // Gives the notice record li's customer number. The same number then means li for kind "3" but
    // the notice record, and so wang, for kinds "4" and "5".
    Sql::run("UPDATE S_CustomHistory SET CHistoryId = ? WHERE CHistoryId = ?", {li, notice});
    const QString noticeKey = QString::number(li);

    // Kinds "2" and "3" read the key as a customer id; kinds "1", "4" and "5" look up the record
    // and return its customer.
    QCOMPARE(NoticeList::customerOf("2", QString::number(zhang)), zhang);
    QCOMPARE(NoticeList::customerOf("3", QString::number(li)), li);
    QCOMPARE(NoticeList::customerOf("1", QString::number(followUp)), wang);
    QCOMPARE(NoticeList::customerOf("4", noticeKey), wang);
    QCOMPARE(NoticeList::customerOf("5", noticeKey), wang);
    QCOMPARE(NoticeList::customerOf("", QString::number(zhang)), qint64(0)); // the planner's own event
    QCOMPARE(NoticeList::customerOf("4", "999999"), qint64(0));              // the record is gone
    // A non-numeric key also gives 0.
    QCOMPARE(NoticeList::customerOf("2", "abc"), qint64(0));

    // Birthdays first, each customer once, events without a customer left out.
    const QList<PlannerEvent> chosen{makeEvent(Now, 0, false, "4"), makeEvent(Now, 0, false, ""),
                                     makeEvent(Now, 6, true, "2"), makeEvent(Now, 0, false, "1")};
    // Keys are set on the copy; keyed[1] keeps an empty kind and key, so it has no customer.
    QList<PlannerEvent> keyed = chosen;
    keyed[0].userFields[1] = noticeKey;
    keyed[2].userFields[1] = QString::number(zhang);
    keyed[3].userFields[1] = QString::number(followUp);
    // The birthday's zhang comes first although listed third. wang stands behind two events and is
    // listed once.
    QCOMPARE(NoticeList::smsCustomers(keyed), (QList<qint64>{zhang, wang}));
}

QTEST_MAIN(tst_NoticeList)
#include "tst_NoticeList.moc"
