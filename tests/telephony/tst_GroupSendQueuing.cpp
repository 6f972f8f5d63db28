/*
 * Tests which customers the group send offers, the per-operator staging list in Temp_Ready_sms,
 * and GroupSendQueuing::run, which turns an operator's staged rows into Ready_sms rows. Each test
 * gets a new TestHome, a ManualClock installed through ScopedClock, session user 甲, and a category
 * tree of 门店 with an unnamed child branch, plus 其他. Candidates are read through PagedQueryModel as
 * the window reads them and cross-checked against count(). Staging is keyed by
 * RecipientStaging::owner(), which changes with the session user. Queuing tests cover salutation
 * texts, blank numbers, and the rule that cancelling or a database error leaves both list and
 * queue unchanged.
 */
#include "ManualClock.h"
#include "TestHome.h"
#include "app/Session.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/RecipientStaging.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "telephony/GroupSendCandidates.h"
#include "telephony/GroupSendQueuing.h"
#include "telephony/SmsQueue.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Which customers the group send offers, its per-operator list of recipients and the queuing of that list.
class tst_GroupSendQueuing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hoursLeaveOutRecentlySent_data();
    void hoursLeaveOutRecentlySent();
    void categoryTakesItsSubCategories();
    void carrierAndQueueAndStagingLeaveOut();
    void movingAllStagesWhatTheFilterShows();
    void eachRecipientGetsItsOwnSalutation();
    void noTypeGivesEveryoneTheSameText();
    void operatorsKeepTheirOwnLists();
    void blankNumbersAreCountedAndDropped();
    void cancelQueuesNothing();
    void failureMidwayQueuesNothing();

private:
    qint64 addCustomer(qint64 node, const QString &name, const QString &mobile, const QString &sex = {},
                       const QString &carrier = QStringLiteral("移动"), const QString &position = {},
                       const QString &nickname = {});
    GroupSendCandidates::Filter categoryFilter(qint64 node, int hours = 0) const;
    QStringList candidateNames(const GroupSendCandidates::Filter &f) const;
    static QStringList queued(); // "number text" in key order
    static void logSent(const QString &mobile, const QDateTime &when);

    std::unique_ptr<TestHome> m_home;
    // A fixed time makes the hour windows in hoursLeaveOutRecentlySent exact. It takes effect only
    // once init wraps it in ScopedClock.
    ManualClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(12, 0))};
    std::unique_ptr<ScopedClock> m_scoped;
    qint64 m_shop = 0, m_branch = 0, m_other = 0;
};

void tst_GroupSendQueuing::init()
{
    m_home = std::make_unique<TestHome>();
    m_scoped = std::make_unique<ScopedClock>(m_clock);
    Session::setUser(1, QStringLiteral("甲"));
    CategoryTree tree;
    m_shop = tree.addSibling(0);
    tree.rename(m_shop, QStringLiteral("门店"));
    m_branch = tree.addChild(m_shop);
    m_other = tree.addSibling(0);
    tree.rename(m_other, QStringLiteral("其他"));
}

void tst_GroupSendQueuing::cleanup()
{
    // Tears down in the reverse order of init.
    Session::clear();
    m_scoped.reset();
    m_home.reset();
}

qint64 tst_GroupSendQueuing::addCustomer(qint64 node, const QString &name, const QString &mobile, const QString &sex,
                                         const QString &carrier, const QString &position, const QString &nickname)
{
    CustomerRepository::SaveRequest r;
    // MyField10 carries the nickname. Staging copies it into StrDef1, and salutation type 5
    // prefers it, so 赵云 becomes 子龙.
    r.changes = {{QStringLiteral("nodeId"), node},       {QStringLiteral("CustomName"), name},
                 {QStringLiteral("mobileNo"), mobile},   {QStringLiteral("MobileType"), carrier},
                 {QStringLiteral("CustomSex"), sex},     {QStringLiteral("CustomPosition"), position},
                 {QStringLiteral("MyField10"), nickname}};
    r.mobileChanged = true;
    return CustomerRepository::save(r).customId;
}

GroupSendCandidates::Filter tst_GroupSendQueuing::categoryFilter(qint64 node, int hours) const
{
    GroupSendCandidates::Filter f;
    f.nodeId = node;
    f.hours = hours;
    // owner is this operator's staging key, so customers this operator has already staged are left
    // out.
    f.owner = RecipientStaging::owner();
    return f;
}

QStringList tst_GroupSendQueuing::candidateNames(const GroupSendCandidates::Filter &f) const
{
    // Through the list model the window uses, so paging and counting are covered too.
    PagedQueryModel model;
    // The tester checks that the model's signals and row counts stay consistent while reload fills
    // it.
    QAbstractItemModelTester tester(&model);
    GroupSendCandidates::show(model);
    // The filter is evaluated at the clock's now, so hour windows are measured from the
    // ManualClock's fixed time.
    GroupSendCandidates::setFilter(model, f, Clock::current().now());
    model.reload();
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.value(row, QStringLiteral("CustomName")).toString();
    // Sorting makes the comparison ignore row order.
    names.sort();
    // The window's "记录数" comes from the same count.
    if (GroupSendCandidates::count(f, Clock::current().now()) != names.size())
        names << QStringLiteral("(count differs)");
    return names;
}

QStringList tst_GroupSendQueuing::queued()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT MobileNo, SmsInfo, WhoSend FROM Ready_sms ORDER BY ReadySmsId"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') +
                   q.value(2).toString();
    return out;
}

void tst_GroupSendQueuing::logSent(const QString &mobile, const QDateTime &when)
{
    // Records a successful send ('是') for the number at the given time, written as yyyy-MM-dd
    // HH:mm:ss text.
    Sql::run(QStringLiteral("INSERT INTO S_SmsLog(isOk, MobileNo, SmsInfo, CurTime) VALUES('是', ?, 'x', ?)"),
             {mobile, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

void tst_GroupSendQueuing::hoursLeaveOutRecentlySent_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<QStringList>("offered");
    // 张 got a message 2 hours ago, 李 26 hours ago, 王 never.
    QTest::newRow("3 hours") << 3 << QStringList{"李", "王"};
    QTest::newRow("1 hour") << 1 << QStringList{"张", "李", "王"};
    // 张 was sent exactly 2 hours ago and is still left out, so a send on the window's edge counts
    // as recent.
    QTest::newRow("2 hours, sent exactly then") << 2 << QStringList{"李", "王"};
    // A 36-hour window reaches back past 李's send at 26 hours, leaving only 王.
    QTest::newRow("a day and a half") << 36 << QStringList{"王"};
    QTest::newRow("0: the log is not looked at") << 0 << QStringList{"张", "李", "王"};
}

void tst_GroupSendQueuing::hoursLeaveOutRecentlySent()
{
    QFETCH(int, hours);
    QFETCH(QStringList, offered);
    addCustomer(m_shop, QStringLiteral("张"), QStringLiteral("13800000001"));
    addCustomer(m_shop, QStringLiteral("李"), QStringLiteral("13800000002"));
    addCustomer(m_shop, QStringLiteral("王"), QStringLiteral("13800000003"));
    const QDateTime now = m_clock.now();
    // With hours 3, 张's send at 2 hours falls inside the window, so 张 is excluded; 李's send at 26
    // hours falls outside, so 李 is offered.
    logSent(QStringLiteral("13800000001"), now.addSecs(-2 * 3600));
    logSent(QStringLiteral("13800000002"), now.addSecs(-26 * 3600));
    QStringList expected = offered;
    expected.sort();
    QCOMPARE(candidateNames(categoryFilter(m_shop, hours)), expected);
}

void tst_GroupSendQueuing::categoryTakesItsSubCategories()
{
    CategoryTree tree;
    // A third level under 门店's branch shows that the category filter descends more than one level.
    const qint64 deeper = tree.addChild(m_branch);
    addCustomer(m_shop, QStringLiteral("店"), QStringLiteral("13800000001"));
    addCustomer(m_branch, QStringLiteral("分"), QStringLiteral("13800000002"));
    addCustomer(deeper, QStringLiteral("深"), QStringLiteral("13800000003"));
    addCustomer(m_other, QStringLiteral("外"), QStringLiteral("13800000004"));
    // 空 (no number) and 白 (spaces only) are never offered, not even with allCategories.
    addCustomer(m_shop, QStringLiteral("空"), QString());
    addCustomer(m_shop, QStringLiteral("白"), QStringLiteral("   "));
    QCOMPARE(candidateNames(categoryFilter(m_shop)), (QStringList{"分", "店", "深"}));
    QCOMPARE(candidateNames(categoryFilter(m_branch)), (QStringList{"分", "深"}));
    QCOMPARE(candidateNames(categoryFilter(m_other)), QStringList{"外"});
    // Node 0 without allCategories matches nothing. With allCategories set, every category is
    // searched.
    GroupSendCandidates::Filter all = categoryFilter(0);
    QCOMPARE(candidateNames(all), QStringList());
    all.allCategories = true;
    QCOMPARE(candidateNames(all), (QStringList{"分", "外", "店", "深"}));
}

void tst_GroupSendQueuing::carrierAndQueueAndStagingLeaveOut()
{
    addCustomer(m_shop, QStringLiteral("移"), QStringLiteral("13800000001"));
    addCustomer(m_shop, QStringLiteral("联"), QStringLiteral("13000000002"), {}, QStringLiteral("联通"));
    const qint64 staged = addCustomer(m_shop, QStringLiteral("选"), QStringLiteral("13800000003"));
    addCustomer(m_shop, QStringLiteral("排"), QStringLiteral("13800000004"));
    // 排's number already waits in the queue, so 排 is never offered. 选 is staged by this operator,
    // so 选 is hidden from this owner only.
    SmsQueue::enqueue({{QStringLiteral("已在队列"), QStringLiteral("13800000004"), {}, {}, {}, false}});
    RecipientStaging::addSms({staged}, RecipientStaging::owner());
    GroupSendCandidates::Filter f = categoryFilter(m_shop);
    QCOMPARE(candidateNames(f), (QStringList{"移", "联"}));
    f.carrier = SmsQueue::Carrier::Unicom;
    QCOMPARE(candidateNames(f), QStringList{"联"});
    f.carrier = SmsQueue::Carrier::Mobile;
    QCOMPARE(candidateNames(f), QStringList{"移"});
    // Another operator's list does not hide the customer from this one.
    f.carrier = SmsQueue::Carrier::All;
    // Under another owner 选 reappears, but the queued number still hides 排.
    f.owner = QStringLiteral("乙@other");
    QCOMPARE(candidateNames(f), (QStringList{"移", "联", "选"}));
}

void tst_GroupSendQueuing::movingAllStagesWhatTheFilterShows()
{
    addCustomer(m_shop, QStringLiteral("一"), QStringLiteral("13800000001"), QStringLiteral("男"),
                QStringLiteral("移动"), QStringLiteral("店长"), QStringLiteral("一哥"));
    addCustomer(m_branch, QStringLiteral("二"), QStringLiteral("13000000002"), {}, QStringLiteral("联通"));
    addCustomer(m_other, QStringLiteral("三"), QStringLiteral("13800000003"));
    GroupSendCandidates::Filter f = categoryFilter(m_shop);
    // stageAll stages whatever the filter currently shows: 一, and 二 because the branch sits under
    // 门店, but not 三. It returns how many rows it added.
    QCOMPARE(GroupSendCandidates::stageAll(f, m_clock.now()), 2);
    QCOMPARE(RecipientStaging::stagedSmsCount(f.owner), 2);
    QCOMPARE(candidateNames(f), QStringList());
    // Moving all again adds nobody twice.
    QCOMPARE(GroupSendCandidates::stageAll(f, m_clock.now()), 0);
    // Staging copies the category name, position, sex and nickname (into StrDef1) from the
    // customer record.
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT NodeName, CustomName, MobileType, CustomPosition, CustomSex, StrDef1 "
                                 "FROM Temp_Ready_sms WHERE MobileNo = '13800000001'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("门店"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("店长"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("男"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("一哥"));

    // Removing a staged row offers the customer again.
    const qint64 id = Sql::scalar(QStringLiteral("SELECT TempReadySmsID FROM Temp_Ready_sms WHERE MobileNo = ?"),
                                  {QStringLiteral("13000000002")})
                          .toLongLong();
    // removeSms takes row ids and the owner, and returns how many rows it removed.
    QCOMPARE(RecipientStaging::removeSms({id}, f.owner), 1);
    QCOMPARE(candidateNames(f), QStringList{"二"});
}

void tst_GroupSendQueuing::eachRecipientGetsItsOwnSalutation()
{
    const QList<qint64> ids{
        addCustomer(m_shop, QStringLiteral("张伟"), QStringLiteral("13800000001"), QStringLiteral("男")),
        addCustomer(m_shop, QStringLiteral("李娜"), QStringLiteral("13800000002"), QStringLiteral("女")),
        addCustomer(m_shop, QStringLiteral("王芳"), QStringLiteral("13800000003")),
        addCustomer(m_shop, QStringLiteral("赵云"), QStringLiteral("13800000004"), QStringLiteral("男"),
                    QStringLiteral("移动"), {}, QStringLiteral("子龙")),
    };
    const QString me = RecipientStaging::owner();
    QCOMPARE(RecipientStaging::addSms(ids, me), 4);
    int lastDone = 0;
    const GroupSendQueuing::Result r =
        GroupSendQueuing::run({me, QStringLiteral("？％？您好，周末八折"), 5, true}, [&](int done, int total) {
            lastDone = done;
            return total == 4;
        });
    QVERIFY(!r.cancelled);
    QCOMPARE(lastDone, 4);
    QCOMPARE(r.queue.queued, 4);
    QCOMPARE(queued(), (QStringList{"13800000001 张先生您好，周末八折 默认", "13800000002 李小姐您好，周末八折 默认",
                                    "13800000003 王您好，周末八折 默认", "13800000004 子龙您好，周末八折 默认"}));
    // A successful run empties the operator's staging list and raises the add flag that
    // takeAddFlag reports.
    QCOMPARE(RecipientStaging::stagedSmsCount(me), 0);
    QVERIFY(SmsQueue::takeAddFlag());
}

void tst_GroupSendQueuing::noTypeGivesEveryoneTheSameText()
{
    const QList<qint64> ids{addCustomer(m_shop, QStringLiteral("一"), QStringLiteral("13800000001")),
                            addCustomer(m_shop, QStringLiteral("二"), QStringLiteral("13800000002"))};
    const QString me = RecipientStaging::owner();
    RecipientStaging::addSms(ids, me);
    // No progress callback is given. Type 0 with no placeholder queues the text unchanged for
    // everyone.
    const GroupSendQueuing::Result r = GroupSendQueuing::run({me, QStringLiteral("新品到店"), 0, true});
    QCOMPARE(r.queue.queued, 2);
    QCOMPARE(queued(), (QStringList{"13800000001 新品到店 默认", "13800000002 新品到店 默认"}));
}

// Two stations on one database: queuing or emptying one operator's list never touches the other's.
void tst_GroupSendQueuing::operatorsKeepTheirOwnLists()
{
    const qint64 a = addCustomer(m_shop, QStringLiteral("甲客"), QStringLiteral("13800000001"), QStringLiteral("男"));
    const qint64 b = addCustomer(m_shop, QStringLiteral("乙客"), QStringLiteral("13800000002"), QStringLiteral("女"));
    const QString first = RecipientStaging::owner();
    RecipientStaging::addSms({a}, first);
    // Switching the session user gives a second owner key on the same database.
    Session::setUser(2, QStringLiteral("乙"));
    const QString second = RecipientStaging::owner();
    QVERIFY(first != second);
    RecipientStaging::addSms({b}, second);

    // clearSms empties only first's list and returns the number of rows removed.
    QCOMPARE(RecipientStaging::clearSms(first), 1);
    QCOMPARE(RecipientStaging::stagedSmsCount(second), 1);
    // Restaged so that the run below has another operator's row it must leave alone.
    RecipientStaging::addSms({a}, first);

    // Type 1 inserts the full name, so 乙客 gets 乙客好.
    const GroupSendQueuing::Result r = GroupSendQueuing::run({second, QStringLiteral("?%?好"), 1, false});
    QCOMPARE(r.queue.queued, 1);
    QCOMPARE(queued(), QStringList{"13800000002 乙客好 默认"});
    QCOMPARE(RecipientStaging::stagedSmsCount(first), 1);
    // first's staged row keeps no text, because run writes SmsInfo only on the given owner's rows.
    // A NULL value reads back as an empty string.
    QCOMPARE(
        Sql::scalar(
            QStringLiteral("SELECT SmsInfo FROM Temp_Ready_sms WHERE %1 = ?").arg(SchemaDefs::stagingOwnerColumn()),
            {first})
            .toString(),
        QString());
}

void tst_GroupSendQueuing::blankNumbersAreCountedAndDropped()
{
    const QString me = RecipientStaging::owner();
    RecipientStaging::addSms({addCustomer(m_shop, QStringLiteral("有"), QStringLiteral("13800000001"))}, me);
    // Rows that reached the list without a number (staged by an older version, or edited meanwhile).
    for (const QVariant &blank : {QVariant(QStringLiteral("")), QVariant(QStringLiteral("  ")), QVariant()})
        Sql::run(QStringLiteral("INSERT INTO Temp_Ready_sms(MobileNo, CustomName, %1) VALUES(?, '空', ?)")
                     .arg(SchemaDefs::stagingOwnerColumn()),
                 {blank.isNull() ? Sql::nullText() : blank, me});
    // Someone else's blank row is not counted here.
    Sql::run(QStringLiteral("INSERT INTO Temp_Ready_sms(MobileNo, %1) VALUES('', 'other@pc')")
                 .arg(SchemaDefs::stagingOwnerColumn()));
    // Blanks are counted and deleted before queuing: 3 here, all from this owner.
    const GroupSendQueuing::Result r = GroupSendQueuing::run({me, QStringLiteral("您好"), 0, false});
    QCOMPARE(r.blanks, 3);
    QCOMPARE(GroupSendQueuing::blanksMessage(r.blanks), QStringLiteral("有3条待发手机号码为空记录，已删除。"));
    QCOMPARE(r.queue.queued, 1);
    QVERIFY(r.queue.rejected.isEmpty());
    // doneQuestion puts the total into the summary and asks whether to continue, with \r\n line
    // breaks.
    QCOMPARE(GroupSendQueuing::doneQuestion(r.queue.queued),
             QStringLiteral("短信添加到待发送列表完成，共1条记录。\r\n\r\n继续添加吗？"));
    QCOMPARE(RecipientStaging::stagedSmsCount(QStringLiteral("other@pc")), 1);
}

void tst_GroupSendQueuing::cancelQueuesNothing()
{
    const QString me = RecipientStaging::owner();
    // More rows than one page, so the cancel comes between pages, after texts were written.
    Sql::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                            "INSERT INTO Temp_Ready_sms(MobileNo, CustomName, CustomSex, %1) "
                            "SELECT '138' || substr('00000000' || i, -8, 8), '客' || i, '男', ? FROM n")
                 .arg(SchemaDefs::stagingOwnerColumn()),
             {me});
    Sql::run(
        QStringLiteral("INSERT INTO Temp_Ready_sms(MobileNo, %1) VALUES('', ?)").arg(SchemaDefs::stagingOwnerColumn()),
        {me});
    // Clears any earlier add flag, so the check after cancelling sees only this run.
    SmsQueue::takeAddFlag();
    int calls = 0;
    const GroupSendQueuing::Result r =
        GroupSendQueuing::run({me, QStringLiteral("?%?您好"), 5, false}, [&](int, int) { return ++calls < 2; });
    QVERIFY(r.cancelled);
    QCOMPARE(r.queue.queued, 0);
    QCOMPARE(SmsQueue::count(), 0);
    QVERIFY(!SmsQueue::takeAddFlag());
    // The list is as it was: every row, the blank one too, and no text written.
    QCOMPARE(RecipientStaging::stagedSmsCount(me), 5001);
    // Texts written before the cancel are rolled back as well.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE SmsInfo IS NOT NULL")), 0);

    // Run again without cancelling: all of them go.
    const GroupSendQueuing::Result again = GroupSendQueuing::run({me, QStringLiteral("?%?您好"), 5, false});
    QCOMPARE(again.blanks, 1);
    QCOMPARE(again.queue.queued, 5000);
    // 客4321 is 男 and the type is 5, so the surname 客 plus 先生 gives 客先生您好.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT SmsInfo FROM Ready_sms WHERE MobileNo = '13800004321'")).toString(),
             QStringLiteral("客先生您好"));
}

// A database failure while the rows are copied leaves the list and the queue as they were.
void tst_GroupSendQueuing::failureMidwayQueuesNothing()
{
    const QString me = RecipientStaging::owner();
    RecipientStaging::addSms({addCustomer(m_shop, QStringLiteral("一"), QStringLiteral("13800000001")),
                              addCustomer(m_shop, QStringLiteral("二"), QStringLiteral("13800000002"))},
                             me);
    // The tables must exist before a trigger can be created on Ready_sms.
    SmsQueue::ensureTables();
    // SQLite's RAISE(ABORT) makes every insert into Ready_sms fail, the way a database error would
    // partway through the copy.
    Sql::run(QStringLiteral("CREATE TRIGGER fail_queue BEFORE INSERT ON Ready_sms BEGIN SELECT RAISE(ABORT, 'disk "
                            "full'); END"));
    // On a database failure, run throws DbError instead of returning a Result.
    QVERIFY_THROWS_EXCEPTION(DbError, GroupSendQueuing::run({me, QStringLiteral("?%?您好"), 1, false}));
    Sql::run(QStringLiteral("DROP TRIGGER fail_queue"));
    QCOMPARE(SmsQueue::count(), 0);
    QCOMPARE(RecipientStaging::stagedSmsCount(me), 2);
    // No staged row keeps an SmsInfo, so texts written before the copy failed were undone too.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE SmsInfo IS NOT NULL")), 0);
}

QTEST_GUILESS_MAIN(tst_GroupSendQueuing)
#include "tst_GroupSendQueuing.moc"
