/*
 * Tests the SMS send queue and its pacing settings against a real database kept in a temporary
 * home. Each test starts from emptied queue, staging, log, claim and customer tables. Rows enter
 * either directly through enqueue or through the per-owner staging table and enqueueStaged. A
 * sender claims a row, then settles it; a claim left open across a restart shows up as unknown
 * state, which the operator settles. The pacing tests cover loading and saving the settings file,
 * the pause rule and the time estimate.
 */
#include "TestHome.h"
#include "common/AppHome.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/SchemaDefs.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"
#include "telephony/SmsQueuePacing.h"

#include <QtTest>

// The queue table, its claims, the log row of an attempt and the pacing file.
class tst_SmsQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void numbersAreChecked_data();
    void numbersAreChecked();
    // Both number checks run on the same table of cases, so the database-side check of staged rows
    // and the check of single rows are held to the same answers.
    void stagedNumbersAreChecked_data() { numbersAreChecked_data(); }
    void stagedNumbersAreChecked();
    void stagedRowsAreQueuedInOneGo();
    void duplicatesAndRepeatedNumbers();
    void claimIsExclusiveAndSurvivesRestart();
    void claimsTableComesWithTheDatabase();
    void undecidedRowSettledByOperator_data();
    void undecidedRowSettledByOperator();
    void settleKeepsWholeTextAndStampsCustomer_data();
    void settleKeepsWholeTextAndStampsCustomer();
    void senderSettlesOnlyARowItStillHolds_data();
    void senderSettlesOnlyARowItStillHolds();
    void pacingFile_data();
    void pacingFile();
    void pauseRule_data();
    void pauseRule();
    void estimate_data();
    void estimate();

private:
    // Created once in initTestCase and shared by every test. Tests that reopen the database go
    // through it, so the file stays the same across a simulated restart.
    TestHome *m_home = nullptr;
};

void tst_SmsQueue::initTestCase()
{
    m_home = new TestHome;
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_SmsQueue::cleanupTestCase()
{
    delete std::exchange(m_home, nullptr);
}

void tst_SmsQueue::init()
{
    // The tables are ensured before they are emptied, so the DELETE statements below never hit a
    // missing table.
    SmsQueue::ensureTables();
    for (const char *t : {"Ready_sms", "Temp_Ready_sms", "S_SmsLog", "S_SmsSending", "S_CustomInfo"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    // takeAddFlag reads and clears the flag, as the later false answer after an empty
    // enqueueStaged shows. Calling it here keeps a flag raised by the previous test from leaking
    // into this one.
    SmsQueue::takeAddFlag();
}

// The rule the cases pin down is this. Blanks around the number are trimmed. It may have at most
// one leading plus. Digits are ASCII only, with no dashes, letters or inner plus. "12" is too
// short. Twenty digits with a plus pass while twenty-one fail. An empty number or empty text
// rejects the row.
void tst_SmsQueue::numbersAreChecked_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("queued");
    QTest::newRow("mobile") << QStringLiteral("13812345678") << QStringLiteral("hi") << true;
    QTest::newRow("plus") << QStringLiteral("+8613812345678") << QStringLiteral("hi") << true;
    QTest::newRow("blanks around") << QStringLiteral(" 13812345678 ") << QStringLiteral("hi") << true;
    QTest::newRow("dash") << QStringLiteral("138-1234-5678") << QStringLiteral("hi") << false;
    QTest::newRow("letter") << QStringLiteral("1381234567a") << QStringLiteral("hi") << false;
    QTest::newRow("quote") << QStringLiteral("138'; drop table x") << QStringLiteral("hi") << false;
    QTest::newRow("plus inside") << QStringLiteral("138+12345678") << QStringLiteral("hi") << false;
    QTest::newRow("two digits") << QStringLiteral("12") << QStringLiteral("hi") << false;
    QTest::newRow("empty") << QString() << QStringLiteral("hi") << false;
    QTest::newRow("empty text") << QStringLiteral("13812345678") << QString() << false;
    QTest::newRow("twenty digits") << QStringLiteral("+12345678901234567890") << QStringLiteral("hi") << true;
    QTest::newRow("twenty-one digits") << QStringLiteral("123456789012345678901") << QStringLiteral("hi") << false;
    QTest::newRow("two plus") << QStringLiteral("++8613812345678") << QStringLiteral("hi") << false;
    QTest::newRow("full-width digits") << QStringLiteral("１３８１２３４５６７８") << QStringLiteral("hi") << false;
}

void tst_SmsQueue::stagedNumbersAreChecked()
{
    // The staged copy checks inside the database; it must agree with the check of single rows.
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(bool, queued);
    const QString owner = QStringLiteral("me@shop");
    // Null strings are bound as SQL NULL rather than empty text, so the "empty" and "empty text"
    // rows exercise the database check on real NULLs.
    Sql::run(QStringLiteral("INSERT INTO Temp_Ready_sms (SmsInfo, MobileNo, CustomName, %1) VALUES (?, ?, ?, ?)")
                 .arg(SchemaDefs::stagingOwnerColumn()),
             {text.isNull() ? QVariant() : QVariant(text), number.isNull() ? QVariant() : QVariant(number),
              QStringLiteral("李四"), owner});
    const SmsQueue::EnqueueResult r = SmsQueue::enqueueStaged(owner);
    QCOMPARE(r.queued, queued ? 1 : 0);
    QCOMPARE(r.rejected.size(), queued ? 0 : 1);
    if (!queued) {
        // When both number and text are bad, the number's problem is the reason reported. So the
        // expected reason falls back to textProblem only when numberProblem is empty.
        const QString expected =
            SmsQueue::numberProblem(number).isEmpty() ? SmsQueue::textProblem(text) : SmsQueue::numberProblem(number);
        QCOMPARE(r.rejected[0].reason, expected);
        QCOMPARE(r.rejected[0].customName, QStringLiteral("李四"));
    } else {
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT MobileNo FROM Ready_sms")).toString(), number.trimmed());
    }
    // The owner's staging rows are removed whether they were queued or rejected.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms")), 0);
}

void tst_SmsQueue::numbersAreChecked()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(bool, queued);
    QSignalSpy changed(&SmsQueue::Notifier::instance(), &SmsQueue::Notifier::queueChanged);
    // A candidate row goes in together with a known-good row, so the good one is always queued.
    // For example, a rejected candidate gives queued 1, a count of 1 and a non-empty message
    // naming the customer.
    const SmsQueue::EnqueueResult r = SmsQueue::enqueue(
        {{text, number, QStringLiteral("默认组"), QStringLiteral("李四"), QStringLiteral("移动"), true},
         {QStringLiteral("good"), QStringLiteral("13900000000"), {}, {}, {}, false}});
    QCOMPARE(r.queued, queued ? 2 : 1);
    QCOMPARE(SmsQueue::count(), queued ? 2 : 1);
    QCOMPARE(r.rejected.isEmpty(), queued);
    QCOMPARE(r.message().isEmpty(), queued);
    if (!queued)
        QVERIFY(r.message().contains(QStringLiteral("李四")));
    // The add flag and a single queueChanged signal come from one enqueue call, even when only the
    // good row was queued.
    QVERIFY(SmsQueue::takeAddFlag());
    QCOMPARE(changed.size(), 1);
    if (queued) {
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT MobileNo, WhoSend, priorType FROM Ready_sms ORDER BY ReadySmsId"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), number.trimmed());
        // The row whose last field is true gets WhoSend "默认" and priorType 0. The row with false
        // gets no priorType, as the existing note says.
        QCOMPARE(q.value(1).toString(), QStringLiteral("默认"));
        QCOMPARE(q.value(2).toInt(), 0);
        QVERIFY(q.next());
        QVERIFY(q.value(2).isNull()); // group rows leave priorType unset
    }
}

void tst_SmsQueue::stagedRowsAreQueuedInOneGo()
{
    // Two operators share the database; each one's send queues and removes only that operator's rows.
    const QString me = QStringLiteral("张三@shop"), other = QStringLiteral("李四@shop");
    // Insertion order for this owner runs good, bad number, good with a leading blank, then empty
    // text (i == 3). The other owner has one good row first and one bad row last. The expected
    // result is 2 queued and 2 rejected, reported in insertion order.
    const QStringList numbers{QStringLiteral("13800000001"), QStringLiteral("bad number"),
                              QStringLiteral(" 13800000003"), QStringLiteral("13800000004")};
    const QString insert = QStringLiteral("INSERT INTO Temp_Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, "
                                          "MobileType, %1) VALUES (?, ?, ?, ?, ?, ?)")
                               .arg(SchemaDefs::stagingOwnerColumn());
    // The first row of the other operator is inserted before this operator's rows. It checks that
    // only rows matching the owner column are taken, not simply the first ones.
    Sql::run(insert, {QStringLiteral("别人的"), QStringLiteral("13900000000"), {}, QStringLiteral("赵"), {}, other});
    for (int i = 0; i < numbers.size(); ++i)
        Sql::run(insert, {i == 3 ? QString(QLatin1String("")) : QStringLiteral("王先生，您好 %1").arg(i), numbers[i],
                          QStringLiteral("组"), QStringLiteral("王%1").arg(i), QStringLiteral("移动"), me});
    Sql::run(insert, {QStringLiteral("别人的 bad"), QStringLiteral("x"), {}, QStringLiteral("钱"), {}, other});

    const SmsQueue::EnqueueResult r = SmsQueue::enqueueStaged(me);
    QCOMPARE(r.queued, 2);
    QCOMPARE(r.rejected.size(), 2);
    QCOMPARE(r.rejected[0].mobileNo, QStringLiteral("bad number"));
    QCOMPARE(r.rejected[1].customName, QStringLiteral("王3")); // empty text
    // The flag is raised because this call queued rows. The later call for an owner with nothing
    // staged queues 0 and leaves it down.
    QVERIFY(SmsQueue::takeAddFlag());
    QCOMPARE(
        Sql::count(
            QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE %1 = ?").arg(SchemaDefs::stagingOwnerColumn()),
            {me}),
        0);
    QCOMPARE(
        Sql::count(
            QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE %1 = ?").arg(SchemaDefs::stagingOwnerColumn()),
            {other}),
        2);
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT SmsInfo, MobileNo, CustomName FROM Ready_sms ORDER BY ReadySmsId"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("王先生，您好 0"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("王0"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("13800000003")); // trimmed
    QVERIFY(!q.next());

    // The other operator's send finds its rows untouched; a third finds none.
    QCOMPARE(SmsQueue::enqueueStaged(QStringLiteral("nobody@shop")).queued, 0);
    QVERIFY(!SmsQueue::takeAddFlag());
    // The other operator then queues its good row and rejects "x". That leaves 3 rows queued in
    // total and the staging table empty for everyone.
    const SmsQueue::EnqueueResult theirs = SmsQueue::enqueueStaged(other);
    QCOMPARE(theirs.queued, 1);
    QCOMPARE(theirs.rejected.size(), 1);
    QCOMPARE(SmsQueue::count(), 3);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms")), 0);
}

void tst_SmsQueue::duplicatesAndRepeatedNumbers()
{
    const QString a = QStringLiteral("13811111111"), b = QStringLiteral("13822222222");
    // Ids come back in insertion order. Rows 0 and 2 are equal in text and number. Row 1 shares
    // the number a with other text. Row 3 has the same text but number b, so it is neither a
    // duplicate nor a repeat.
    SmsQueue::enqueue({{QStringLiteral("same"), a, {}, {}, {}, true},
                       {QStringLiteral("other"), a, {}, {}, {}, true},
                       {QStringLiteral("same"), a, {}, {}, {}, true},
                       {QStringLiteral("same"), b, {}, {}, {}, true}});
    const QList<qint64> ids = [] {
        QList<qint64> out;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT ReadySmsId FROM Ready_sms ORDER BY ReadySmsId"));
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }();
    // Only one of the equal pair is removed. Row 3 survives because an exact duplicate needs the
    // same number as well as the same text.
    QCOMPARE(SmsQueue::removeExactDuplicates(), 1);
    QVERIFY(!SmsQueue::load(ids[0])); // the older of the two equal rows goes
    QVERIFY(SmsQueue::load(ids[2]));
    // Same number, other text: both stay, the older is marked.
    QCOMPARE(SmsQueue::repeatedIds(), QList<qint64>{ids[1]});
    // A claimed row is never deleted under a sender's feet.
    QVERIFY(SmsQueue::claim(ids[1]));
    // With ids[1] claimed, removeRepeatedNumbers deletes nothing. After the release it deletes
    // that one row, leaving ids[2] and ids[3].
    QCOMPARE(SmsQueue::removeRepeatedNumbers(), 0);
    SmsQueue::release(ids[1]);
    QCOMPARE(SmsQueue::removeRepeatedNumbers(), 1);
    QCOMPARE(SmsQueue::count(), 2);
    QVERIFY(SmsQueue::repeatedIds().isEmpty());
}

void tst_SmsQueue::claimIsExclusiveAndSurvivesRestart()
{
    SmsQueue::enqueue({{QStringLiteral("x"), QStringLiteral("13811111111"), {}, {}, {}, true},
                       {QStringLiteral("y"), QStringLiteral("13822222222"), {}, {}, {}, true}});
    // The first sendable row is the first enqueued ("x"). Once it is claimed, nextSendable passes
    // over it to "y" and sendableCount drops to 1.
    const auto first = SmsQueue::nextSendable();
    QVERIFY(first);
    QVERIFY(SmsQueue::claim(first->id));
    // A second claim of the same row fails, so a claim is held by one caller only.
    QVERIFY(!SmsQueue::claim(first->id));
    QVERIFY(!SmsQueue::claim(999999)); // gone rows cannot be claimed
    QCOMPARE(SmsQueue::nextSendable()->smsInfo, QStringLiteral("y"));
    QCOMPARE(SmsQueue::sendableCount(), 1);
    // A fresh connection (the program started again) still sees the row as in doubt.
    m_home->openDatabase();
    const QList<SmsQueue::QueuedSms> unknown = SmsQueue::unknownState();
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown[0].smsInfo, QStringLiteral("x"));
    // Release makes the row sendable again and takes it out of unknown state.
    SmsQueue::release(first->id); // the operator chose to send it again
    QCOMPARE(SmsQueue::sendableCount(), 2);
    QVERIFY(SmsQueue::unknownState().isEmpty());
}

// Two senders starting together must not race to create the claims table: it is made when the database is
// opened, also for a file made before it existed, and no queue call is needed first.
void tst_SmsQueue::claimsTableComesWithTheDatabase()
{
    // With the connection closed, opening a new file must create S_SmsSending during the open
    // itself.
    Db::closeConnection();
    QVERIFY(DataModule::instance().open(m_home->file(QStringLiteral("fresh"))));
    QVERIFY(Db::dialect(Db::connection()).tableExists(Db::connection(), QStringLiteral("S_SmsSending")));
    QVERIFY(m_home->openDatabase());
    // After the table is dropped, reopening the same file recreates it empty. This covers files
    // that predate the table, and no queue call comes first.
    Sql::run(QStringLiteral("DROP TABLE S_SmsSending"));
    QVERIFY(m_home->openDatabase());
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsSending")), 0);
    SmsQueue::enqueue({{QStringLiteral("x"), QStringLiteral("13811111111"), {}, {}, {}, true}});
    const auto row = SmsQueue::nextSendable();
    QVERIFY(row);
    QVERIFY(SmsQueue::claim(row->id));
    QCOMPARE(SmsQueue::unknownState().size(), 1);
}

void tst_SmsQueue::undecidedRowSettledByOperator_data()
{
    // Expected outcomes are as follows. settleUnknown accepts only a row that exists and is
    // claimed. The operator's word then either settles it as sent or releases it for a new send.
    // An unclaimed or missing row is refused and nothing changes.
    QTest::addColumn<bool>("claimed");  // the row was in doubt
    QTest::addColumn<bool>("exists");   // the row is still queued
    QTest::addColumn<bool>("sent");     // the operator's word
    QTest::addColumn<bool>("accepted"); // settleUnknown's answer
    QTest::newRow("reached the phone") << true << true << true << true;
    QTest::newRow("send again") << true << true << false << true;
    QTest::newRow("never handed to the phone, as sent") << false << true << true << false;
    QTest::newRow("never handed to the phone, again") << false << true << false << false;
    QTest::newRow("no such row") << false << false << true << false;
}

void tst_SmsQueue::undecidedRowSettledByOperator()
{
    QFETCH(bool, claimed);
    QFETCH(bool, exists);
    QFETCH(bool, sent);
    QFETCH(bool, accepted);
    const QString number = QStringLiteral("13811111111");
    // The 300-character text ending in an apostrophe checks that the whole text, quotes included,
    // is copied into the log.
    const QString text = QStringLiteral("长").repeated(300) + QStringLiteral("'尾");
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo, LastSmsDate) VALUES ('a', ?, NULL)"),
             {number});
    SmsQueue::enqueue({{text, number, QStringLiteral("组"), QStringLiteral("O'Brien"), QStringLiteral("移动"), true},
                       {QStringLiteral("other"), QStringLiteral("13822222222"), {}, {}, {}, true}});
    const auto row = SmsQueue::nextSendable();
    QVERIFY(row);
    // A claim of the other row must be left as it is.
    const qint64 other = Sql::scalar(QStringLiteral("SELECT MAX(ReadySmsId) FROM Ready_sms")).toLongLong();
    QVERIFY(SmsQueue::claim(other));
    if (claimed)
        QVERIFY(SmsQueue::claim(row->id));
    // For "no such row" the id is past every queued row, so settleUnknown finds nothing to settle.
    const qint64 id = exists ? row->id : other + 100;

    QCOMPARE(SmsQueue::settleUnknown(id, sent, QDate(2026, 5, 6)), accepted);

    QVERIFY(SmsQueue::isClaimed(other));
    // Take "reached the phone" as a trace. The row is removed (count 1) and its claim goes with
    // it. sendableCount is 0 because the other row is still claimed. One log row is written, the
    // customer is stamped, and unknownState holds only the other row. For "send again" the row
    // stays, unclaimed and sendable.
    QCOMPARE(SmsQueue::count(), accepted && sent ? 1 : 2);
    QCOMPARE(SmsQueue::isClaimed(row->id), claimed && !accepted);
    QCOMPARE(SmsQueue::sendableCount(), accepted ? (sent ? 0 : 1) : (claimed ? 0 : 1));
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_SmsLog"));
    if (accepted && sent) {
        // Exactly the row a send that went out writes.
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("isOk")).toString(), QStringLiteral("是"));
        QCOMPARE(q.value(QStringLiteral("SmsInfo")).toString(), text);
        QCOMPARE(q.value(QStringLiteral("MobileNo")).toString(), number);
        QCOMPARE(q.value(QStringLiteral("CustomName")).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(q.value(QStringLiteral("nodeName")).toString(), QStringLiteral("组"));
        QCOMPARE(q.value(QStringLiteral("mobileSend")).toString(), QStringLiteral("默认"));
    }
    QVERIFY(!q.next());
    const QString stamped = Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo")).toString();
    // LastSmsDate is stamped with the given date only when an accepted settle says sent. Its first
    // ten characters are compared so any time part is ignored.
    QCOMPARE(stamped.left(10), accepted && sent ? QStringLiteral("2026-05-06") : QString());
    QCOMPARE(SmsQueue::unknownState().size(), claimed && !accepted ? 2 : 1);
}

void tst_SmsQueue::settleKeepsWholeTextAndStampsCustomer_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("sent") << true;
    QTest::newRow("failed") << false;
}

void tst_SmsQueue::settleKeepsWholeTextAndStampsCustomer()
{
    QFETCH(bool, ok);
    const QString number = QStringLiteral("13811111111");
    const QString text = QStringLiteral("长").repeated(400) + QStringLiteral("'尾");
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo, LastSmsDate) VALUES ('a', ?, NULL)"),
             {number});
    SmsQueue::enqueue({{text, number, QStringLiteral("组"), QStringLiteral("O'Brien"), QStringLiteral("移动"), true}});
    const auto sms = SmsQueue::nextSendable();
    QVERIFY(SmsQueue::claim(sms->id));
    // The second value in the braces lands in OperateTime (7 here). The date argument is what a
    // successful send stamps on the customer with this number.
    QVERIFY(SmsQueue::settle(*sms, {ok, 7}, QDate(2026, 3, 4)));
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_SmsLog"));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("isOk")).toString(), ok ? QStringLiteral("是") : QStringLiteral("否"));
    QCOMPARE(q.value(QStringLiteral("SmsInfo")).toString(), text);
    QCOMPARE(q.value(QStringLiteral("OperateTime")).toInt(), 7);
    QCOMPARE(q.value(QStringLiteral("CustomName")).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(q.value(QStringLiteral("mobileSend")).toString(), QStringLiteral("默认"));
    // The queue row and its claim are both gone for a failed send as well. A failure is logged
    // with the other isOk value and stamps no date.
    QCOMPARE(SmsQueue::count(), 0);
    QVERIFY(!SmsQueue::isClaimed(sms->id));
    const QVariant stamped = Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo"));
    QCOMPARE(stamped.toString().left(10), ok ? QStringLiteral("2026-03-04") : QString());
}

void tst_SmsQueue::senderSettlesOnlyARowItStillHolds_data()
{
    QTest::addColumn<bool>("operatorSent"); // the operator's word on the row while its sender still runs
    QTest::addColumn<bool>("senderOk");     // what the sender then settles
    QTest::newRow("operator: sent; sender: sent") << true << true;
    QTest::newRow("operator: sent; sender: failed") << true << false;
    QTest::newRow("operator: again; sender: sent") << false << true;
    QTest::newRow("operator: again; sender: failed") << false << false;
}

// The operator's word on an undecided row stands: the sender that still held it, settling late, writes no second
// log row, removes nothing and stamps no one.
void tst_SmsQueue::senderSettlesOnlyARowItStillHolds()
{
    QFETCH(bool, operatorSent);
    QFETCH(bool, senderOk);
    const QString number = QStringLiteral("13811111111");
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo, LastSmsDate) VALUES ('a', ?, NULL)"),
             {number});
    SmsQueue::enqueue({{QStringLiteral("hi"), number, {}, {}, {}, true}});
    const auto sms = SmsQueue::nextSendable();
    QVERIFY(sms);
    QVERIFY(SmsQueue::claim(sms->id));
    // The operator settles the row while its sender still holds its own copy of the row.
    QVERIFY(SmsQueue::settleUnknown(sms->id, operatorSent, QDate(2026, 5, 6)));

    // The claim is no longer held, so the late sender settle returns false and changes nothing.
    // After "sent" the one log row and the 2026-05-06 stamp are the operator's. After "again" the
    // row is back in the queue and sendable, with no log row and no stamp.
    QVERIFY(!SmsQueue::settle(*sms, {senderOk, 3}, QDate(2026, 7, 8)));

    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")), operatorSent ? 1 : 0);
    if (operatorSent)
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT isOk FROM S_SmsLog")).toString(), QStringLiteral("是"));
    QCOMPARE(SmsQueue::count(), operatorSent ? 0 : 1);
    QCOMPARE(SmsQueue::sendableCount(), operatorSent ? 0 : 1);
    const QString stamped = Sql::scalar(QStringLiteral("SELECT LastSmsDate FROM S_CustomInfo")).toString();
    QCOMPARE(stamped.left(10), operatorSent ? QStringLiteral("2026-05-06") : QString());

    // And the other order: the sender's settle stands, the operator's late word changes nothing.
    Sql::run(QStringLiteral("DELETE FROM S_SmsLog"));
    // The queue is emptied before the reversed order so that nextSendable returns the fresh row.
    SmsQueue::removeAll();
    SmsQueue::enqueue({{QStringLiteral("hi"), number, {}, {}, {}, true}});
    const auto again = SmsQueue::nextSendable();
    QVERIFY(again);
    QVERIFY(SmsQueue::claim(again->id));
    QVERIFY(SmsQueue::settle(*again, {senderOk, 3}, QDate(2026, 7, 8)));
    // After the sender's settle the row no longer exists. So the operator's late word is refused
    // and the single log row stands.
    QVERIFY(!SmsQueue::settleUnknown(again->id, operatorSent, QDate(2026, 5, 6)));
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")), 1);
    QCOMPARE(SmsQueue::count(), 0);
}

void tst_SmsQueue::pacingFile_data()
{
    // Both cases expect the same values. A missing file and a file whose root element is not the
    // expected one both fall back to the defaults.
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QStringList>("values");
    QTest::newRow("no file") << QByteArray() << QStringList{"199", "51", "5"};
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?><x><MyNode><间隔秒>9</间隔秒>"
                                              "</MyNode></x>")
                                << QStringList{"199", "51", "5"};
}

void tst_SmsQueue::pacingFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, values);
    const QString path = m_home->file(SmsQueuePacing::fileName());
    QFile::remove(path);
    // The file is written only for non-empty content, which leaves "no file" with no file at all
    // after the remove above.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SmsQueuePacing p = SmsQueuePacing::load(path);
    QCOMPARE((QStringList{p.totalCount, p.waitMin, p.interval}), values);
    p.totalCount = QStringLiteral("3");
    // An empty waitMin is saved and read back as an empty string, not replaced by a default.
    p.waitMin = QString();
    p.interval = QStringLiteral("12");
    QVERIFY(p.save(path));
    const SmsQueuePacing back = SmsQueuePacing::load(path);
    QCOMPARE((QStringList{back.totalCount, back.waitMin, back.interval}), (QStringList{"3", "", "12"}));
    // totalCountValue gives the numeric form of the saved text "3".
    QCOMPARE(back.totalCountValue(), 3);
    QFile::remove(path);
}

void tst_SmsQueue::pauseRule_data()
{
    using Kind = SmsQueuePacing::Pause::Kind;
    QTest::addColumn<QString>("waitMin");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("message");
    const QString notSet = QStringLiteral("暂停时间为0");
    const QString notANumber = QStringLiteral("暂停时间不是数字，请检查");
    // The rule is as follows. Blank, zero or negative input, after trimming, means no pause is
    // set. Anything that is not a whole number, such as "1.5" or a number with a suffix, is
    // NotANumber. A positive whole number waits that many minutes with an empty message.
    QTest::newRow("empty") << "" << int(Kind::NotSet) << 0 << notSet;
    QTest::newRow("blank") << "  " << int(Kind::NotSet) << 0 << notSet;
    QTest::newRow("zero") << "0" << int(Kind::NotSet) << 0 << notSet;
    QTest::newRow("negative") << "-3" << int(Kind::NotSet) << 0 << notSet;
    QTest::newRow("letters") << "5分" << int(Kind::NotANumber) << 0 << notANumber;
    QTest::newRow("fraction") << "1.5" << int(Kind::NotANumber) << 0 << notANumber;
    QTest::newRow("one") << "1" << int(Kind::Wait) << 1 << QString();
    QTest::newRow("spaced") << " 51 " << int(Kind::Wait) << 51 << QString();
}

// The panel and the command-line sender both end or pause a run by this rule.
void tst_SmsQueue::pauseRule()
{
    QFETCH(QString, waitMin);
    QFETCH(int, kind);
    QFETCH(int, minutes);
    QFETCH(QString, message);
    SmsQueuePacing pacing;
    pacing.waitMin = waitMin;
    const SmsQueuePacing::Pause pause = pacing.pause();
    QCOMPARE(int(pause.kind), kind);
    QCOMPARE(pause.minutes, minutes);
    QCOMPARE(pause.message, message);
}

void tst_SmsQueue::estimate_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("text");
    // The cases fit a cost of interval plus 4 seconds per message. For example, 400 × (5 + 4) =
    // 3600 s gives 1 hour, and 7 × (0 + 4) = 28 s. The result is split into hours, minutes and
    // seconds.
    QTest::newRow("none") << 0 << 5 << QStringLiteral("目前待发短信共0条，需用时约0小时0分钟0秒");
    QTest::newRow("hours") << 400 << 5 << QStringLiteral("目前待发短信共400条，需用时约1小时0分钟0秒");
    QTest::newRow("odd") << 7 << 0 << QStringLiteral("目前待发短信共7条，需用时约0小时0分钟28秒");
}

void tst_SmsQueue::estimate()
{
    QFETCH(int, messages);
    QFETCH(int, interval);
    QFETCH(QString, text);
    QCOMPARE(SmsQueuePacing::estimate(messages, interval), text);
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_SmsQueue)
#include "tst_SmsQueue.moc"
