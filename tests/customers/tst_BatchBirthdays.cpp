/*
 * Checks the batch birthday rules and their save on a real database. The static edit functions
 * take a Row and return an Outcome holding the new row, whether the edit was applied, and a
 * notice. A BatchBirthdays built from a scope of categories and a not-contacted day count lists,
 * edits and saves customers. Helpers insert customers straight into S_CustomInfo, read their
 * stored fields back and list the Events rows. The last two tests drive EventStore's bulk write
 * directly and compare it with writing reminders one at a time.
 */
#include "customers/BatchBirthdays.h"

#include "ManualClock.h"
#include "TestHome.h"
#include "common/Clock.h"
#include "customers/ReminderSink.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "planner/EventStore.h"

#include <QScopeGuard>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

namespace {

using Row = BatchBirthdays::Row;

// The two kinds that setAllReminders accepts here; any other text, such as 每天提醒, changes no row.
const QString kSolar = QStringLiteral("公历提醒");
const QString kLunar = QStringLiteral("农历提醒");

// 18 characters: area, YYYYMMDD, sequence and the right check character.
QString idNumber(const QString &yyyymmdd)
{
    // Area 110105, the birth date and sequence 123 make the first 17 digits.
    const QString first17 = QStringLiteral("110105") + yyyymmdd + QStringLiteral("123");
    // The immediately called lambda picks the check character from this string by the weighted
    // digit sum modulo 11. For 19800229 the sum is 205, 205 mod 11 is 7, and index 7 holds 5, so
    // the number is 110105198002291235.
    return first17 + QStringLiteral("10X98765432").at([&] {
        static const int w[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (first17.at(i).unicode() - '0') * w[i];
        return sum % 11;
    }());
}

// A row for customer 1 with only the name, identity number and birthday set;
// BatchBirthdays::opened fills in the lunar fields.
Row rowWith(const QDate &birthday, const QString &personId = QString())
{
    Row r;
    r.customId = 1;
    r.name = QStringLiteral("张三");
    r.personId = personId;
    r.birthday = birthday;
    return r;
}

// Inserts straight into S_CustomInfo and returns the new id. A column already in the list replaces
// its default, and any other column is appended; AlarmDate defaults to 2024-01-01. The
// placeholders are one "?," per column with the last comma chopped, so three columns give ?,?,?.
qint64 addCustomer(qint64 node, const QString &name, const QVariantMap &columns = {})
{
    QStringList names{QStringLiteral("nodeId"), QStringLiteral("CustomName"), QStringLiteral("AlarmDate")};
    QVariantList values{node, name, QStringLiteral("2024-01-01")};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const int at = int(names.indexOf(it.key()));
        if (at >= 0) {
            values[at] = it.value();
            continue;
        }
        names << it.key();
        values << it.value();
    }
    return Sql::lastInsertId(
        Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo(%1) VALUES(%2)")
                      .arg(names.join(QLatin1Char(',')), QStringLiteral("?,").repeated(names.size()).chopped(1)),
                  values));
}

// Reads seven birthday-related columns of one customer, keyed by lower-cased field name; the map
// is empty when no such customer exists.
QVariantMap stored(qint64 id)
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT PersonId, CustomBirth, CnBirthYear, CnBirthMonth, CnBirthDay, "
                                           "userDefField4, userDefField5 FROM S_CustomInfo WHERE CustomId = ?"),
                            {id});
    QVariantMap out;
    if (q.next())
        for (int i = 0; i < 7; ++i)
            out.insert(q.record().fieldName(i).toLower(), q.value(i));
    return out;
}

// Customer ids, in the order the window lists its rows.
QList<qint64> idsOf(const BatchBirthdays &b)
{
    QList<qint64> out;
    for (int i = 0; i < b.rowCount(); ++i)
        out << b.row(i).customId;
    return out;
}

// A customer's row index in the window, or -1 when the customer is not listed.
int rowOf(const BatchBirthdays &b, qint64 id)
{
    return int(idsOf(b).indexOf(id));
}

// Every column of the reminder events but the identifier, in a stable order: what two ways of writing must agree on.
QStringList eventRows()
{
    QStringList out;
    // Sorting by UserField1 and then UserField0 gives the same order however the rows were
    // inserted.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT StartTime, EndTime, Description, Notes, Category, AllDayEvent, "
                                           "AlarmSet, AlarmAdvance, AlarmAdvanceType, RepeatCode, RepeatRangeEnd, "
                                           "UserField0, UserField1, UserField4, ResourceID FROM Events "
                                           "ORDER BY UserField1, UserField0"));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 15; ++i)
            cells << q.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The planner's store that fails after it has written a first part: the save must leave nothing behind.
class FailingSink : public ReminderSink
{
public:
    // Single writes go to a real EventStore.
    void DoMyEvent(const ReminderEvent &e) override { m_store.DoMyEvent(e); }
    void DoMyEvents(const QList<ReminderEvent> &events) override
    {
        // Writes the batch's first reminder for real and then throws, so any save through this
        // sink has already written part of its data when it fails.
        m_store.DoMyEvents(events.mid(0, 1));
        throw DbError(QStringLiteral("磁盘已满"));
    }

private:
    EventStore m_store;
};

} // namespace

// The batch birthday window's rules and its save on a real database.
class tst_BatchBirthdays : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Built from *m_clock, so cleanup resets it before m_clock.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_scoped;
    // The two categories added in init: m_node holds the test customers, and m_other holds
    // customers that a scope of m_node must not list.
    qint64 m_node = 0, m_other = 0;

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        m_scoped = std::make_unique<ScopedClock>(*m_clock);
        m_home = std::make_unique<TestHome>();
        DataModule::instance().setRights({});
        m_node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('苏州')"));
        m_other = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('杭州')"));
    }
    void cleanup()
    {
        // Rights are cleared again, because readOnlyColumnsAndRights leaves L2 set.
        DataModule::instance().setRights({});
        m_home.reset();
        m_scoped.reset();
        m_clock.reset();
    }

    void identityNumber_data()
    {
        QTest::addColumn<QDate>("storedBirthday");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("message");
        const QDate none;
        const QDate leapDay(1980, 2, 29);
        QTest::newRow("18 characters, no birthday yet") << none << idNumber("19800229") << true << leapDay << "";
        // A 15-character number has its YYMMDD in characters 7 to 12, read with 19 in front, so
        // 800229 gives 1980-02-29.
        QTest::newRow("15 characters: 19 + YYMMDD") << none << "110105800229123" << true << leapDay << "";
        // A lower-case x at the end is accepted as well.
        QTest::newRow("18 characters ending in x") << none << "11010519800229123x" << true << leapDay << "";
        QTest::newRow("same birthday stored") << leapDay << idNumber("19800229") << true << leapDay << "";
        QTest::newRow("different birthday stored")
            << QDate(1980, 3, 1) << idNumber("19800229") << true << leapDay
            << "根据身份证号码自动计算的生日是：1980-2-29\n\r您已经录入的生日是：1980-3-1\n\r系统将以身份证生日为准。";
        // Clearing the number is applied and keeps the stored birthday.
        QTest::newRow("emptied") << QDate(1980, 3, 1) << "" << true << QDate(1980, 3, 1) << "";
        QTest::newRow("too short") << QDate(1980, 3, 1) << "11010519800229" << false << QDate(1980, 3, 1)
                                   << "身份证号码必须是15位或者18位数字，请检查！";
        QTest::newRow("too long") << none << idNumber("19800229") + "1" << false << none
                                  << "身份证号码必须是15位或者18位数字，请检查！";
        QTest::newRow("letter among the digits")
            << none << "1101051980O229123X" << false << none << "身份证号码输入有误！";
        // 810229 would be 1981-02-29, which does not exist.
        QTest::newRow("no such date") << none << "110105810229123" << false << none << "身份证号码输入有误！";
        // idNumber computes a matching check character, so month 13 is the only reason this number
        // is refused.
        QTest::newRow("month 13") << QDate(1980, 3, 1) << idNumber("19801301") << false << QDate(1980, 3, 1)
                                  << "身份证号码输入有误！";
    }
    void identityNumber()
    {
        QFETCH(QDate, storedBirthday);
        QFETCH(QString, number);
        QFETCH(bool, applied);
        QFETCH(QDate, birthday);
        QFETCH(QString, message);
        // Starts from a row filled in by opened, whose stored number is a placeholder text.
        const Row before = BatchBirthdays::opened(rowWith(storedBirthday, QStringLiteral("旧号码")));
        const BatchBirthdays::Outcome out = BatchBirthdays::personIdEdited(before, number);
        QCOMPARE(out.applied, applied);
        QCOMPARE(out.message, message);
        QCOMPARE(out.row.birthday, birthday);
        if (!applied) {
            QCOMPARE(out.row, before); // nothing of a refused edit stays
            return;
        }
        // The applied number is stored trimmed.
        QCOMPARE(out.row.personId, number.trimmed());
        // The lunar fields follow the birthday the number gave.
        if (birthday == QDate(1980, 2, 29) && storedBirthday != birthday) {
            // Checked only when the birthday moved to 1980-02-29 from another date; that date is
            // lunar 1980-1-14.
            QCOMPARE(out.row.lunarYear, 1980);
            QCOMPARE(out.row.lunarMonth, 1);
            QCOMPARE(out.row.lunarDay, 14);
        }
    }

    void lunarAndSolarEdits_data()
    {
        QTest::addColumn<QString>("edit"); // "solar" or "lunar"
        QTest::addColumn<QString>("solarText");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("message");
        // Every row starts from 1990-06-15, so a refused edit leaves that birthday in place.
        const QDate start(1990, 6, 15);
        // The lunar new year of 1980 fell on 16 February.
        QTest::newRow("lunar new year 1980") << "lunar"
                                             << "" << 1980 << 1 << 1 << true << QDate(1980, 2, 16) << "";
        QTest::newRow("day 30 of a 29-day month")
            << "lunar"
            << "" << 2023 << 1 << 30 << false << start << "该日期不是个合法的农历日期：2023-1-30";
        // With month 0 the lunar date is incomplete: the fields take the given values, but the
        // birthday stays as it was.
        QTest::newRow("not all three filled") << "lunar"
                                              << "" << 1980 << 0 << 1 << true << start << "";
        QTest::newRow("solar edit") << "solar"
                                    << "1980-2-16" << 1980 << 1 << 1 << true << QDate(1980, 2, 16) << "";
        // 1980-2-30 does not exist, so the solar edit is refused.
        QTest::newRow("solar edit, no such date")
            << "solar"
            << "1980-2-30" << 0 << 0 << 0 << false << start << "公历生日：日期格式不正确。";
        // Clearing the solar date clears the birthday and sets all three lunar fields to 0.
        QTest::newRow("solar cleared") << "solar"
                                       << "" << 0 << 0 << 0 << true << QDate() << "";
    }
    void lunarAndSolarEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QString, solarText);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, applied);
        QFETCH(QDate, birthday);
        QFETCH(QString, message);
        const Row before = BatchBirthdays::opened(rowWith(QDate(1990, 6, 15)));
        QCOMPARE(before.lunarYear, 1990); // 1990-6-15 is the 23rd of the 5th lunar month of 1990
        QCOMPARE(before.lunarMonth, 5);
        QCOMPARE(before.lunarDay, 23);
        // Solar rows pass the text to birthdayEdited; every other row passes the three numbers to
        // lunarEdited.
        const BatchBirthdays::Outcome out = edit == QLatin1String("solar")
                                                ? BatchBirthdays::birthdayEdited(before, solarText)
                                                : BatchBirthdays::lunarEdited(before, year, month, day);
        QCOMPARE(out.applied, applied);
        QCOMPARE(out.message, message);
        QCOMPARE(out.row.birthday, birthday);
        if (!applied) {
            QCOMPARE(out.row, before);
            return;
        }
        QCOMPARE(out.row.lunarYear, year);
        QCOMPARE(out.row.lunarMonth, month);
        QCOMPARE(out.row.lunarDay, day);
    }

    void openingFillsAndStoresAtOnce()
    {
        const qint64 solarOnly = addCustomer(m_node, "甲", {{"CustomBirth", "1980-02-16"}});
        const qint64 fromNumber = addCustomer(m_node, "乙", {{"PersonId", idNumber("19900501")}});
        const qint64 badNumber =
            addCustomer(m_node, "丙", {{"CustomBirth", "1985-01-01"}, {"PersonId", "123"}, {"CnBirthYear", 1900}});
        const qint64 numberDisagrees =
            addCustomer(m_node, "丁", {{"CustomBirth", "1985-01-01"}, {"PersonId", idNumber("19900501")}});
        const qint64 notReminded = addCustomer(m_node, "戊", {{"userDefField5", "不提醒"}});
        const qint64 emptyKind = addCustomer(m_node, "己", {{"userDefField5", ""}});
        const qint64 reminded = addCustomer(m_node, "庚", {{"CustomBirth", "1980-02-16"}, {"userDefField5", kSolar}});
        const qint64 elsewhere = addCustomer(m_other, "辛", {{"CustomBirth", "1980-02-16"}});

        // Lists the customers of m_node whose kind is none of the two reminder kinds: 不提醒 and the
        // empty kind are listed, 庚 with kSolar is not, and 辛 sits in m_other.
        BatchBirthdays b({{m_node}, 0});
        QCOMPARE(idsOf(b), (QList<qint64>{solarOnly, fromNumber, badNumber, numberDisagrees, notReminded, emptyKind}));
        QVERIFY(!b.hasChanges()); // what opening filled in is stored already

        QCOMPARE(stored(solarOnly).value("cnbirthyear").toInt(), 1980);
        QCOMPARE(stored(solarOnly).value("cnbirthmonth").toInt(), 1);
        QCOMPARE(stored(solarOnly).value("cnbirthday").toInt(), 1);
        QCOMPARE(stored(fromNumber).value("custombirth").toString().left(10), QString("1990-05-01"));
        QCOMPARE(stored(fromNumber).value("cnbirthyear").toInt(), 1990);
        // The 1990-05-01 taken from the identity number is lunar 1990-4-7.
        QCOMPARE(stored(fromNumber).value("cnbirthmonth").toInt(), 4);
        QCOMPARE(stored(fromNumber).value("cnbirthday").toInt(), 7);
        // A number that gives no birthday leaves the row as it was.
        QCOMPARE(stored(badNumber).value("cnbirthyear").toInt(), 1900);
        // A stored birthday is kept when the number says otherwise; its lunar date follows it.
        QCOMPARE(stored(numberDisagrees).value("custombirth").toString().left(10), QString("1985-01-01"));
        // 1985-01-01 falls before that year's lunar new year, so its lunar year is 1984.
        QCOMPARE(stored(numberDisagrees).value("cnbirthyear").toInt(), 1984);
        // Rows the window does not list are left untouched.
        QVERIFY(stored(reminded).value("cnbirthyear").isNull());
        QVERIFY(stored(elsewhere).value("cnbirthyear").isNull());

        // Dates show without leading zeros.
        QCOMPARE(b.value(rowOf(b, solarOnly), BatchBirthdays::Birthday).toString(), QString("1980-2-16"));
        QCOMPARE(b.value(rowOf(b, solarOnly), BatchBirthdays::Name).toString(), QString("甲"));
        // An empty scope lists every category: the six rows above plus 辛, with 庚 still left out.
        QCOMPARE(BatchBirthdays(BatchBirthdays::Scope{}).rowCount(), 7); // every category
    }

    // The list's own filter narrows the window as well, through bound values.
    void notContactedFilterCarriesOver()
    {
        // With no categories and 30 days, and the clock at 2024-03-10, only the customer last
        // contacted on 2023-01-01 is listed; 2024-03-09 is just one day back.
        const qint64 stale = addCustomer(m_node, "甲", {{"AlarmDate", "2023-01-01"}});
        addCustomer(m_node, "乙", {{"AlarmDate", "2024-03-09"}});
        BatchBirthdays b({{}, 30});
        QCOMPARE(idsOf(b), QList<qint64>{stale});
    }

    void readOnlyColumnsAndRights()
    {
        QList<qint64> ids;
        for (int i = 0; i < 600; ++i) // more than two pages of the read-only columns
            ids << addCustomer(m_node, QStringLiteral("客户%1").arg(i),
                               {{"mobileNo", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))},
                                {"curDate", "2023-04-05"},
                                {"CustomCity", "苏州"}});
        BatchBirthdays b({{m_node}, 0});
        QCOMPARE(b.rowCount(), 600);
        for (int row : {0, 299, 599}) {
            // Each mobile number is 139 plus the row number padded to eight digits, so row 299
            // gives 13900000299 and each checked row is matched to its own customer.
            QCOMPARE(b.value(row, BatchBirthdays::Mobile).toString(),
                     QStringLiteral("139%1").arg(row, 8, 10, QLatin1Char('0')));
            // The curDate 2023-04-05 shows as 2023-4-5.
            QCOMPARE(b.value(row, BatchBirthdays::Registered).toString(), QString("2023-4-5"));
            QCOMPARE(b.value(row, BatchBirthdays::City).toString(), QString("苏州"));
        }
        // Name is read-only, so setValue refuses it.
        QVERIFY(!b.isEditable(BatchBirthdays::Name));
        QVERIFY(!b.setValue(0, BatchBirthdays::Name, "别名").applied);

        // Rights take effect on the window that is already open, with no reopening.
        DataModule::instance().setRights({{"L14", true}});
        QVERIFY(b.isHidden(BatchBirthdays::Mobile));
        QVERIFY(b.value(0, BatchBirthdays::Mobile).isNull());
        // With L2 in place, the birthday edit, the bulk kind setting and the save are all refused.
        DataModule::instance().setRights({{"L2", true}});
        QVERIFY(!b.setValue(0, BatchBirthdays::Birthday, "1980-2-16").applied);
        QCOMPARE(b.setAllReminders(kSolar), 0);
        QVERIFY(!b.save());
    }

    void settingsForEveryRowWithABirthday()
    {
        const qint64 a = addCustomer(m_node, "甲", {{"CustomBirth", "1980-02-16"}});
        const qint64 none = addCustomer(m_node, "乙");
        BatchBirthdays b({{m_node}, 0});
        // Only the row with a birthday takes the kind, and the return value counts the rows
        // changed.
        QCOMPARE(b.setAllReminders(kLunar), 1);
        QCOMPARE(b.row(rowOf(b, a)).reminder, kLunar);
        QVERIFY(b.row(rowOf(b, none)).reminder.isEmpty());
        QCOMPARE(b.setAllReminders("每天提醒"), 0); // not a kind

        // Out of range, negative, not a number, empty and a fraction are each refused with the
        // same notice, and no row changes.
        for (const char *bad : {"19", "-1", "三", "", "2.5"})
            QCOMPARE(b.setAllDaysAhead(QLatin1String(bad)), QString("请输入0-18之间的数字！"));
        QVERIFY(b.row(rowOf(b, a)).daysAhead.isEmpty());
        int changed = -1;
        // Surrounding spaces are trimmed. An empty return means success, and changed reports the
        // one row that has a birthday.
        QVERIFY(b.setAllDaysAhead(" 18 ", &changed).isEmpty());
        QCOMPARE(changed, 1);
        QCOMPARE(b.row(rowOf(b, a)).daysAhead, QString("18"));
        QVERIFY(b.row(rowOf(b, none)).daysAhead.isEmpty());
        QCOMPARE(b.changedRowCount(), 1);

        // Cell edits go through the same rules.
        QCOMPARE(b.setValue(rowOf(b, a), BatchBirthdays::DaysAhead, "19").message, QString("请输入0-18之间的数字！"));
        // Lunar year and month alone leave the birthday unset; the day completes the lunar date
        // and sets the birthday to 1980-02-16.
        QVERIFY(b.setValue(rowOf(b, none), BatchBirthdays::LunarYear, 1980).applied);
        QVERIFY(b.setValue(rowOf(b, none), BatchBirthdays::LunarMonth, 1).applied);
        QVERIFY(!b.row(rowOf(b, none)).birthday.isValid());
        QVERIFY(b.setValue(rowOf(b, none), BatchBirthdays::LunarDay, "1").applied);
        QCOMPARE(b.row(rowOf(b, none)).birthday, QDate(1980, 2, 16));
    }

    void saveWritesRowsAndReminders()
    {
        // The apostrophe has to survive into the reminder's title unchanged.
        const qint64 solar = addCustomer(m_node, "O'Brien", {{"CustomBirth", "1980-02-29"}});
        const qint64 lunar = addCustomer(m_node, "乙", {{"CustomBirth", "1980-02-16"}});
        const qint64 off = addCustomer(m_node, "丙", {{"CustomBirth", "1990-01-01"}});
        // A reminder left over from elsewhere is replaced, not doubled.
        ReminderEvent stale;
        stale.kind = QStringLiteral("2");
        stale.key = lunar;
        stale.title = QStringLiteral("旧的");
        stale.start = QDateTime(QDate(2024, 5, 5), QTime(0, 0, 1));
        stale.end = stale.start.addSecs(29);
        ReminderSink::current().DoMyEvent(stale);
        // The event-id counter before the save; each new reminder takes the next number.
        const qint64 counterBefore = Sql::scalar("SELECT EventID FROM RecordIDS").toLongLong();

        BatchBirthdays b({{m_node}, 0});
        QVERIFY(b.setValue(rowOf(b, solar), BatchBirthdays::Reminder, kSolar).applied);
        QVERIFY(b.setValue(rowOf(b, solar), BatchBirthdays::DaysAhead, "3").applied);
        QVERIFY(b.setValue(rowOf(b, lunar), BatchBirthdays::Reminder, kLunar).applied);
        QVERIFY(b.setValue(rowOf(b, off), BatchBirthdays::Reminder, QString("不提醒")).applied);
        QList<QPair<int, int>> progress;
        QVERIFY(b.save([&](int done, int total) { progress << qMakePair(done, total); }));
        QVERIFY(!b.hasChanges());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qMakePair(5, 5)); // three rows, two reminders

        QCOMPARE(stored(solar).value("userdeffield5").toString(), kSolar);
        QCOMPARE(stored(solar).value("userdeffield4").toString(), QString("3"));
        QCOMPARE(stored(lunar).value("userdeffield5").toString(), kLunar);
        QCOMPARE(stored(off).value("userdeffield5").toString(), QString("不提醒"));

        QSqlQuery q = Sql::exec("SELECT UserField1, StartTime, EndTime, Description, UserField4, AlarmAdvance, "
                                "AlarmAdvanceType, RepeatCode, AllDayEvent, Notes, RecordID FROM Events "
                                "WHERE UserField0 = '2' ORDER BY RecordID");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), solar);
        // 29 February falls on the 28th in a common year.
        QCOMPARE(q.value(1).toString(), QString("2025-02-28 00:00:01"));
        // Each reminder lasts 29 seconds from its start.
        QCOMPARE(q.value(2).toString(), QString("2025-02-28 00:00:30"));
        QCOMPARE(q.value(3).toString(), QString("O'Brien:生日快乐[公历1980-2-29]"));
        QVERIFY(q.value(4).toString().isEmpty());
        // Three days ahead, as set in the cell.
        QCOMPARE(q.value(5).toInt(), 3);
        QCOMPARE(q.value(6).toInt(), 2); // days
        QCOMPARE(q.value(7).toInt(), 6);
        QVERIFY(q.value(8).toInt() != 0);
        QCOMPARE(q.value(9).toString(), QString("生日快乐！"));
        // The stale reminder is deleted without taking a number, so the two new ones take the next
        // two.
        QCOMPARE(q.value(10).toLongLong(), counterBefore + 1);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), lunar);
        // The lunar new year of 2024 was on 10 February: the next one is in 2025, on 29 January.
        QCOMPARE(q.value(1).toString(), QString("2025-01-29 00:00:01"));
        QCOMPARE(q.value(3).toString(), QString("乙：生日快乐[农历庚申年正月初一(属猴)]"));
        QCOMPARE(q.value(4).toString(), QString("1980-1-1"));
        // No days were set for this row, so the advance is 15 in the unit of type 0.
        QCOMPARE(q.value(5).toInt(), 15);
        QCOMPARE(q.value(6).toInt(), 0); // minutes
        QCOMPARE(q.value(10).toLongLong(), counterBefore + 2);
        QVERIFY(!q.next()); // the stale one is gone, "不提醒" writes none
        // The counter advanced by exactly the two reminders written.
        QCOMPARE(Sql::scalar("SELECT EventID FROM RecordIDS").toLongLong(), counterBefore + 2);
        // Saved customers have their reminder now: the window does not list them again.
        QCOMPARE(idsOf(BatchBirthdays({{m_node}, 0})), QList<qint64>{off});
    }

    // A customer deleted at another station while the window was open gets no reminder of its own.
    void deletedCustomerGetsNoReminder()
    {
        const qint64 kept = addCustomer(m_node, "甲", {{"CustomBirth", "1980-02-16"}});
        const qint64 gone = addCustomer(m_node, "乙", {{"CustomBirth", "1981-02-16"}});
        BatchBirthdays b({{m_node}, 0});
        QCOMPARE(b.setAllReminders(kSolar), 2);
        // Deleted after the window loaded its rows and before the save.
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {gone});
        QVERIFY(b.save());
        // The save still succeeds, writes no reminder for the deleted customer, and does not bring
        // the customer back.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField1 = ?", {QString::number(gone)}), 0);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField1 = ?", {QString::number(kept)}), 1);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo WHERE CustomId = ?", {gone}), 0);
    }

    void failedSaveLeavesNothing()
    {
        QList<qint64> ids;
        for (int i = 0; i < 5; ++i)
            ids << addCustomer(m_node, QStringLiteral("客户%1").arg(i), {{"CustomBirth", "1980-02-16"}});
        BatchBirthdays b({{m_node}, 0});
        QCOMPARE(b.setAllReminders(kSolar), 5);
        {
            FailingSink failing;
            ReminderSink *previous = &ReminderSink::current();
            ReminderSink::install(&failing);
            const auto restore = qScopeGuard([previous] { ReminderSink::install(previous); });
            // save rethrows the sink's DbError after the first reminder was already written, and
            // the checks below expect that write and the customer updates to be undone.
            QVERIFY_THROWS_EXCEPTION(DbError, b.save());
        }
        for (qint64 id : ids)
            QVERIFY(stored(id).value("userdeffield5").isNull());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), 0);
        // The edits are kept for another try.
        QCOMPARE(b.changedRowCount(), 5);
        // With the previous sink back in place, the kept edits save all five rows.
        QVERIFY(b.save());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '2'"), 5);
        for (qint64 id : ids)
            QCOMPARE(stored(id).value("userdeffield5").toString(), kSolar);
    }

    // The bulk path writes exactly what DoMyEvent writes one reminder at a time, in the order given.
    void bulkReminderWriteMatchesOneByOne()
    {
        // Builds a reminder of the given kind for a record key, dated 2024-05-day; days ahead is
        // day % 3, and only kind 2 gets a lunar text.
        const auto make = [](const QString &kind, qint64 key, int day, bool create = true) {
            ReminderEvent r;
            r.kind = kind;
            r.key = key;
            r.title = QStringLiteral("提醒%1-%2").arg(kind).arg(key);
            r.note = QStringLiteral("内容");
            r.start = QDateTime(QDate(2024, 5, day), QTime(0, 0, 1));
            r.end = r.start.addSecs(29);
            r.create = create;
            r.daysAhead = day % 3;
            r.lunarText = kind == QLatin1String("2") ? QStringLiteral("1980-1-%1").arg(day) : QString();
            return r;
        };
        const QList<ReminderEvent> existing{make("2", 7, 1), make("4", 9, 2), make("3", 7, 3)};
        // A reminder whose end equals its start.
        ReminderEvent noEnd = make("2", 11, 6);
        noEnd.end = noEnd.start;
        // Set against the existing events: kind 2 for key 7 again, kind 5 for key 9, two reminders
        // for key 8, kind 3 for key 7 with create false, and noEnd for key 11.
        const QList<ReminderEvent> batch{make("2", 7, 4), make("5", 9, 5),        make("2", 8, 6),
                                         make("2", 8, 7), make("3", 7, 8, false), noEnd};
        // The first pass writes everything through DoMyEvent one at a time, giving the reference
        // rows.
        EventStore store;
        for (const ReminderEvent &r : existing)
            store.DoMyEvent(r);
        for (const ReminderEvent &r : batch)
            store.DoMyEvent(r);
        const QStringList oneByOne = eventRows();

        // The second pass starts from the same existing events and sends the batch through
        // DoMyEvents.
        Sql::run("DELETE FROM Events");
        for (const ReminderEvent &r : existing)
            store.DoMyEvent(r);
        const qint64 counterBefore = Sql::scalar("SELECT EventID FROM RecordIDS").toLongLong();
        store.DoMyEvents(batch);
        QCOMPARE(eventRows(), oneByOne);
        QCOMPARE(eventRows().size(), 3); // 7's birthday, 9's yearly notice, 8's later birthday
        // New events are numbered from one range of the counter: only the reminders that stay take a number.
        QCOMPARE(Sql::scalar("SELECT EventID FROM RecordIDS").toLongLong(), counterBefore + 3);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE RecordID > ?", {counterBefore}), 3);
        // Each of the three kept rows has a number of its own.
        QCOMPARE(Sql::count("SELECT COUNT(DISTINCT RecordID) FROM Events"), 3);
    }

    // Old reminders are deleted by slices of records: every record of a long batch keeps exactly its new one,
    // the last slice (shorter than the rest) included, and other records keep theirs.
    void bulkWriteReplacesAcrossSlices()
    {
        EventStore store;
        const auto birthday = [](qint64 key, const QString &title) {
            ReminderEvent r;
            r.kind = QStringLiteral("2");
            r.key = key;
            r.title = title;
            r.start = QDateTime(QDate(2024, 6, 1), QTime(0, 0, 1));
            r.end = r.start.addSecs(29);
            return r;
        };
        QList<ReminderEvent> old;
        // Old events for the 602 odd keys from 1 to 1203, plus one for key 5000, which lies
        // outside the batch.
        for (qint64 key = 1; key <= 1203; key += 2)
            old << birthday(key, QStringLiteral("旧"));
        old << birthday(5000, QStringLiteral("别的客户"));
        store.DoMyEvents(old);
        QList<ReminderEvent> batch;
        // The batch covers all 1203 keys: the odd ones have an old event and the even ones have
        // none.
        for (qint64 key = 1; key <= 1203; ++key)
            batch << birthday(key, QStringLiteral("新"));
        store.DoMyEvents(batch);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE Description = '旧'"), 0);
        QCOMPARE(Sql::count("SELECT COUNT(DISTINCT UserField1) FROM Events WHERE Description = '新'"), 1203);
        // The 1203 new events plus the untouched event for key 5000.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), 1204);
    }
};

QTEST_GUILESS_MAIN(tst_BatchBirthdays)
#include "tst_BatchBirthdays.moc"
