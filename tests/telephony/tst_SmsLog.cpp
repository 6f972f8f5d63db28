/*
 * Exercises the SMS log against a database in a home made once per run: filtering, the table
 * model, resending into the queue, and deleting and clearing rows. Before each test, `init`
 * empties Ready_sms, S_SmsLog and S_SmsSending and clears the queue's add flag, so counts and flag
 * checks see only that test's work. Log rows come from one of two helpers. `logRow` calls
 * `SmsLog::record` and then overwrites the timestamp. `sendThroughQueue` drives a message through
 * enqueue, nextSendable, claim and settle, so the log holds what the sender leaves. Filter results
 * are compared as letter strings built from the model's row keys in display order.
 */
#include "TestHome.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "telephony/SmsLog.h"
#include "telephony/SmsQueue.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QColor>
#include <QtTest>

// The log of sending attempts: its filters, resend to the queue, delete and clear.
class tst_SmsLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void filters_data();
    void filters();
    void modelShowsFailuresRed();
    void resendMovesFailedRowsWhole();
    void resendKeepsWhatTheQueueRefuses();
    void failedResendChangesNothing_data();
    void failedResendChangesNothing();
    void deleteAndClear();

private:
    // A log row as a sending attempt leaves it, stamped at the given time.
    static qint64 logRow(bool ok, const QString &mobile, const QString &name, const QString &node, const QString &text,
                         const QString &time);
    // A queued message that went through the sender: claimed and settled.
    static qint64 sendThroughQueue(const QString &text, const QString &mobile, const QString &name, bool ok);
    // Builds one letter per model row by looking up the row's key, with '?' for a key the test
    // never named, so a whole ordering is checked in one comparison.
    static QString letters(const PagedQueryModel &model, const QHash<qint64, QChar> &names);

    // Created in initTestCase and deleted in cleanupTestCase; it outlives every test function in
    // between.
    TestHome *m_home = nullptr;
};

void tst_SmsLog::initTestCase()
{
    m_home = new TestHome;
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_SmsLog::cleanupTestCase()
{
    // std::exchange nulls the member in the same step as the delete, so no dangling pointer stays
    // behind.
    delete std::exchange(m_home, nullptr);
}

void tst_SmsLog::init()
{
    // Runs before the DELETE statements, which need the tables to exist on a fresh home.
    SmsQueue::ensureTables();
    for (const char *t : {"Ready_sms", "S_SmsLog", "S_SmsSending"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    // Reading the flag clears it, so a later takeAddFlag check reports only adds made inside the
    // current test.
    SmsQueue::takeAddFlag();
}

qint64 tst_SmsLog::logRow(bool ok, const QString &mobile, const QString &name, const QString &node, const QString &text,
                          const QString &time)
{
    SmsQueue::QueuedSms sms;
    sms.mobileNo = mobile;
    sms.customName = name;
    sms.nodeName = node;
    sms.smsInfo = text;
    sms.mobileType = QStringLiteral("移动");
    SmsLog::record(sms, ok, 2);
    // The largest id is taken as the row record just wrote, which holds because ids grow and the
    // table was emptied in init.
    const qint64 id = Sql::scalar(QStringLiteral("SELECT MAX(SmsLogId) FROM S_SmsLog")).toLongLong();
    // Rewriting CurTime gives the filter tests fixed, known times instead of the clock's.
    Sql::run(QStringLiteral("UPDATE S_SmsLog SET CurTime = ? WHERE SmsLogId = ?"), {time, id});
    return id;
}

qint64 tst_SmsLog::sendThroughQueue(const QString &text, const QString &mobile, const QString &name, bool ok)
{
    // The node name 老客户 and type 联通 set here are what resendMovesFailedRowsWhole later reads back
    // from Ready_sms.
    SmsQueue::enqueue({{text, mobile, QStringLiteral("老客户"), name, QStringLiteral("联通"), true}});
    const std::optional<SmsQueue::QueuedSms> sms = SmsQueue::nextSendable();
    // Any step that fails makes the helper return 0, which callers catch with checks such as
    // QVERIFY(a && b && c).
    if (!sms || !SmsQueue::claim(sms->id) || !SmsQueue::settle(*sms, {ok, 4}))
        return 0;
    // Settling writes the log row, so the newest SmsLogId is the one for this message.
    return Sql::scalar(QStringLiteral("SELECT MAX(SmsLogId) FROM S_SmsLog")).toLongLong();
}

QString tst_SmsLog::letters(const PagedQueryModel &model, const QHash<qint64, QChar> &names)
{
    QString out;
    for (int r = 0; r < model.rowCount(); ++r)
        out += names.value(model.keyAt(r).toLongLong(), QLatin1Char('?'));
    return out;
}

void tst_SmsLog::filters_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<int>("success"); // SmsLog::Success
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the rows' letters, newest first

    // The enum values travel as plain ints, because the data column is declared int.
    const int all = int(SmsLog::Success::All), sent = int(SmsLog::Success::Sent), failed = int(SmsLog::Success::Failed);
    const QString none;
    // Newest first by CurTime: E (03-02 12:00), C (03-02 00:00), B (03-01 23:59:59), A (03-01
    // 00:00), D (02-29), F (01-01) gives ECBADF.
    QTest::newRow("no filter") << none << all << none << none << none << none << none << "ECBADF";
    QTest::newRow("number exact") << "13800000001" << all << none << none << none << none << none << "CA";
    // The number is matched exactly: a ten-digit prefix of A's and C's number finds nothing.
    QTest::newRow("number is not a prefix") << "1380000000" << all << none << none << none << none << none << "";
    // Blanks around a typed number are trimmed before matching, so only B is found.
    QTest::newRow("number typed with blanks") << " 13800000002 " << all << none << none << none << none << none << "B";
    QTest::newRow("sent") << none << sent << none << none << none << none << none << "ECAF";
    QTest::newRow("failed") << none << failed << none << none << none << none << none << "BD";
    // A at exactly 00:00:00 on the from day is kept, while D one second earlier is dropped.
    QTest::newRow("from takes 00:00:00") << none << all << "2024-03-01" << none << none << none << none << "ECBA";
    // B at 23:59:59 on the to day is kept, while C one second later is dropped.
    QTest::newRow("to takes 23:59:59") << none << all << none << "2024-03-01" << none << none << none << "BADF";
    QTest::newRow("one day") << none << all << "2024-03-01"
                             << "2024-03-01" << none << none << none << "BA";
    QTest::newRow("name contains") << none << all << none << none << "五" << none << none << "EC";
    // '%' is matched literally: "王%" finds C ("王%五") but not E ("王小五").
    QTest::newRow("name with %") << none << all << none << none << "王%" << none << none << "C";
    QTest::newRow("name with '") << none << all << none << none << "O'N" << none << none << "D";
    // A lone backslash matches only F, so it is not treated as an escape in the match.
    QTest::newRow("name with the escape character") << none << all << none << none << "\\" << none << none << "F";
    // The category must match exactly; 老客户 gives E, A, D.
    QTest::newRow("category exact") << none << all << none << none << none << "老客户" << none << "EAD";
    QTest::newRow("category is not contains") << none << all << none << none << none << "老" << none << "";
    // '_' is literal: "o_w" finds D ("hello_world") but not A ("hello world").
    QTest::newRow("text with _") << none << all << none << none << none << none << "o_w"
                                 << "D";
    QTest::newRow("text with %") << none << all << none << none << none << none << "50%"
                                 << "B";
    QTest::newRow("text with '") << none << all << none << none << none << none << "O'Brien"
                                 << "C";
    // Failed rows B and D are narrowed by the day, which drops D, and by the 新客户 category; B
    // passes all three.
    QTest::newRow("combination") << none << failed << "2024-03-01" << none << none << "新客户" << none << "B";
    QTest::newRow("combination of number and day") << "13800000001" << sent << "2024-03-02"
                                                   << "2024-03-02" << none << none << "短信"
                                                   << "C";
}

void tst_SmsLog::filters()
{
    QFETCH(QString, mobile);
    QFETCH(int, success);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, name);
    QFETCH(QString, node);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QHash<qint64, QChar> names;
    const auto add = [&](char letter, bool ok, const char *mob, const QString &who, const QString &cat,
                         const QString &body, const char *time) {
        // Each inserted row's id is mapped to its letter, for letters() to translate the model's
        // keys.
        names.insert(logRow(ok, QLatin1String(mob), who, cat, body, QLatin1String(time)), QLatin1Char(letter));
    };
    add('A', true, "13800000001", QStringLiteral("张三"), QStringLiteral("老客户"),
        QStringLiteral("hello world 明天见"), "2024-03-01 00:00:00");
    add('B', false, "13800000002", QStringLiteral("李四"), QStringLiteral("新客户"), QStringLiteral("Sale 50% off"),
        "2024-03-01 23:59:59");
    add('C', true, "13800000001", QStringLiteral("王%五"), QStringLiteral("新客户"), QStringLiteral("O'Brien's 短信"),
        "2024-03-02 00:00:00");
    add('D', false, "13800000003", QStringLiteral("O'Neil"), QStringLiteral("老客户"), QStringLiteral("hello_world"),
        "2024-02-29 23:59:59");
    add('E', true, "13800000004", QStringLiteral("王小五"), QStringLiteral("老客户"), QStringLiteral("50 percent"),
        "2024-03-02 12:00:00");
    add('F', true, "13800000005", QStringLiteral("路\\径"), QStringLiteral("新客户"), QStringLiteral("x"),
        "2024-01-01 08:00:00");

    SmsLog::Filter f;
    f.mobileNo = mobile;
    f.success = SmsLog::Success(success);
    f.from = QDate::fromString(from, Qt::ISODate);
    f.to = QDate::fromString(to, Qt::ISODate);
    f.customName = name;
    f.nodeName = node;
    f.smsInfo = text;
    PagedQueryModel model;
    // The tester watches every signal and index the model emits while it loads and reports
    // inconsistencies as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SmsLog::setupModel(model);
    SmsLog::show(model, f);
    // Rows are read only on reload, after show has set the filter.
    model.reload();
    QCOMPARE(letters(model, names), shown);

    // Clearing with the same filter removes exactly those rows.
    QCOMPARE(SmsLog::removeMatching(f), int(shown.size()));
    // Six rows were added, so the rows left are 6 minus the number shown.
    QCOMPARE(SmsLog::count(), qint64(6 - shown.size()));
}

void tst_SmsLog::modelShowsFailuresRed()
{
    logRow(true, QStringLiteral("13800000001"), QStringLiteral("甲"), {}, QStringLiteral("a"),
           QStringLiteral("2024-03-02 12:05:09"));
    logRow(false, QStringLiteral("13800000002"), QStringLiteral("乙"), {}, QStringLiteral("b"),
           QStringLiteral("2024-03-01 08:00:00"));
    PagedQueryModel model;
    SmsLog::setupModel(model);
    model.reload();
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    // Only the first nine headers are fixed; any further columns are not checked.
    QCOMPARE(titles.mid(0, 9), (QStringList{"发送成功", "姓名", "所属目录", "手机号码", "发送时间", "短信内容",
                                            "所用时间(S)", "发送短信所用号码", "号码类型"}));
    QCOMPARE(model.rowCount(), 2);
    const int time = model.columnOf(QStringLiteral("CurTime"));
    // The displayed time drops leading zeros in month and day: 2024-03-02 12:05:09 shows as
    // 2024-3-2 12:05:09.
    QCOMPARE(model.data(model.index(0, time)).toString(), QStringLiteral("2024-3-2 12:05:09"));
    // Row 1 is the failed 03-01 row, because the successful 03-02 row sorts first.
    const QColor failed = model.data(model.index(1, 1), Qt::ForegroundRole).value<QBrush>().color();
    QCOMPARE(failed, QColor(Qt::red));
    QVERIFY(model.data(model.index(0, 1), Qt::ForegroundRole).value<QBrush>().color() != QColor(Qt::red));
    // The sender-number column shows 默认 for a row recorded by logRow.
    QCOMPARE(model.data(model.index(0, model.columnOf(QStringLiteral("mobileSend")))).toString(),
             QStringLiteral("默认"));
}

void tst_SmsLog::resendMovesFailedRowsWhole()
{
    // A 251-character text checks that resend returns the message whole rather than cut.
    const QString longText = QString(250, QChar(0x4E2D)) + QStringLiteral("尾");
    const qint64 a = sendThroughQueue(longText, QStringLiteral("13800000001"), QStringLiteral("甲"), false);
    const qint64 b =
        sendThroughQueue(QStringLiteral("到了"), QStringLiteral("13800000002"), QStringLiteral("乙"), true);
    const qint64 c =
        sendThroughQueue(QStringLiteral("short"), QStringLiteral("13800000003"), QStringLiteral("丙"), false);
    QVERIFY(a && b && c);
    // All three messages were settled, so none is left waiting in the queue.
    QCOMPARE(SmsQueue::count(), 0);
    SmsQueue::takeAddFlag();

    // Ids are passed as c, b, a; only the failed a and c move, and b, the sent one, is left alone.
    const SmsLog::ResendResult r = SmsLog::resend({c, b, a});
    QCOMPARE(r.moved, 2);
    QVERIFY(r.refused.isEmpty());
    QVERIFY(SmsQueue::takeAddFlag());
    // The summary text embeds the moved count, here 2.
    QCOMPARE(SmsLog::resendMessage(r.moved), QStringLiteral("操作完成。\r\n共2条发送失败的短信移动到待发短信列表中。"));

    // Back in the queue in the order they were tried, whole and with what the log knew of them.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend "
                                           "FROM Ready_sms ORDER BY ReadySmsId"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), longText);
    QCOMPARE(q.value(1).toString(), QStringLiteral("13800000001"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("老客户"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("甲"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("联通"));
    // WhoSend is filled with 默认 for a resent row.
    QCOMPARE(q.value(5).toString(), QStringLiteral("默认"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("short"));
    QVERIFY(!q.next());

    // The one that went out stays in the log, alone.
    QCOMPARE(SmsLog::count(), 1);
    // The only row left is b, the message that was sent successfully.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT SmsLogId FROM S_SmsLog")).toLongLong(), b);

    // Resending what is left moves nothing and leaves the queue alone.
    QCOMPARE(SmsLog::resend({b}).moved, 0);
    QVERIFY(!SmsQueue::takeAddFlag());
    // The two messages moved earlier are still queued; nothing was added or removed.
    QCOMPARE(SmsQueue::count(), 2);
}

void tst_SmsLog::resendKeepsWhatTheQueueRefuses()
{
    const qint64 good = logRow(false, QStringLiteral("13800000001"), QStringLiteral("甲"), {}, QStringLiteral("a"),
                               QStringLiteral("2024-03-01 08:00:00"));
    // "12" is too short for the queue to accept as a number, and noText has an empty body, so the
    // queue refuses both.
    const qint64 badNumber = logRow(false, QStringLiteral("12"), QStringLiteral("乙"), {}, QStringLiteral("b"),
                                    QStringLiteral("2024-03-01 08:00:01"));
    const qint64 noText = logRow(false, QStringLiteral("13800000003"), QStringLiteral("丙"), {}, QString(),
                                 QStringLiteral("2024-03-01 08:00:02"));
    const SmsLog::ResendResult r = SmsLog::resend({good, badNumber, noText});
    QCOMPARE(r.moved, 1);
    // Refused rows come back in the order given, so the first one is badNumber (乙).
    QCOMPARE(r.refused.size(), 2);
    QCOMPARE(r.refused.at(0).customName, QStringLiteral("乙"));
    QCOMPARE(SmsQueue::count(), 1);
    // Refused rows are not lost: they are still in the log.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE SmsLogId IN (?, ?)"), {badNumber, noText}),
             2);
    // Only the accepted row leaves the log; the two refused rows stay.
    QCOMPARE(SmsLog::count(), 2);
}

void tst_SmsLog::failedResendChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    // Aborts only the middle message's insert into the queue, after the first row has already been
    // handled.
    QTest::newRow("queue insert fails") << QStringLiteral(
        "CREATE TRIGGER fail_resend BEFORE INSERT ON Ready_sms WHEN NEW.MobileNo = '13800000003' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // Aborts only the middle row's delete from the log.
    QTest::newRow("log delete fails") << QStringLiteral(
        "CREATE TRIGGER fail_resend BEFORE DELETE ON S_SmsLog WHEN OLD.MobileNo = '13800000003' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

void tst_SmsLog::failedResendChangesNothing()
{
    QFETCH(QString, trigger);
    QList<qint64> ids;
    // Three failed sends; 13800000003 is the middle one, which the trigger targets.
    for (const char *m : {"13800000001", "13800000003", "13800000005"})
        ids << sendThroughQueue(QStringLiteral("text ") + QLatin1String(m), QLatin1String(m), {}, false);
    SmsQueue::takeAddFlag();
    Sql::run(trigger);
    // The first row has moved by the time the second fails: it must go back too.
    QVERIFY_THROWS_EXCEPTION(DbError, SmsLog::resend(ids));
    // Dropping the trigger lets the retry below succeed.
    Sql::run(QStringLiteral("DROP TRIGGER fail_resend"));
    // After the throw, nothing is left in the queue, the log still has all three rows and the add
    // flag is unset, so the failed call left no trace.
    QCOMPARE(SmsQueue::count(), 0);
    QCOMPARE(SmsLog::count(), 3);
    QVERIFY(!SmsQueue::takeAddFlag());

    // With the trigger gone, the same ids move in full.
    QCOMPARE(SmsLog::resend(ids).moved, 3);
    QCOMPARE(SmsQueue::count(), 3);
    QCOMPARE(SmsLog::count(), 0);
}

void tst_SmsLog::deleteAndClear()
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << logRow(i % 2, QStringLiteral("1380000000%1").arg(i), {}, {}, QStringLiteral("t"),
                      QStringLiteral("2024-03-0%1 10:00:00").arg(i + 1));
    QCOMPARE(SmsLog::countForNumber(QStringLiteral("13800000001")), 1);
    // The range 03-02 to 03-03 counts rows 1 and 2, both days inclusive.
    QCOMPARE(SmsLog::count(QDate(2024, 3, 2), QDate(2024, 3, 3)), 2);

    // An unknown id is ignored; the return counts only the rows actually deleted.
    QCOMPARE(SmsLog::remove({ids[0], ids[2], 999999}), 2);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE SmsLogId IN (?, ?)"), {ids[1], ids[3]}), 2);
    QCOMPARE(SmsLog::countForNumber(QStringLiteral("13800000000")), 0);
    // An empty number counts nothing, rather than every row.
    QCOMPARE(SmsLog::countForNumber(QString()), 0);

    // An empty filter matches everything, so the two remaining rows are cleared.
    QCOMPARE(SmsLog::removeMatching({}), 2);
    QCOMPARE(SmsLog::count(), 0);
}

QTEST_MAIN(tst_SmsLog)
#include "tst_SmsLog.moc"
