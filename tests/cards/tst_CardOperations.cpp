/*
 * Drives the card operations end to end: a simulated reader serves a pseudo-terminal on its own
 * thread, the device hub opens that line, and CardReader, CardSwipe and CardTopUp talk to it while
 * writing a real database. Each test sets the simulated card's value block, copy, stamp and info
 * block, runs one operation, then reads the card back and checks the customer's balance and log
 * against it. onSim runs code on the simulator's thread and waits for it, so the card can be
 * changed or inspected between steps. init restores a blank card and a quiet, uncut reader before
 * every test.
 */
#include "CardLogCheck.h"
#include "SimCardReader.h"
#include "TestHome.h"
#include "cards/CardBlocks.h"
#include "cards/CardKey.h"
#include "cards/CardLedger.h"
#include "cards/CardReader.h"
#include "cards/CardSwipe.h"
#include "cards/CardTopUp.h"
#include "data/Sql.h"
#include "devices/CardLink.h"
#include "telephony/DeviceHub.h"

#include <QtTest>

namespace {
// An all-zero block, as a blank card holds.
const QString Zero32(32, QLatin1Char('0'));
// Shorthand for a value block; callers pass only non-negative values within range.
QString value(qint64 fen, qint64 uses)
{
    return *CardBlocks::encodeValue(fen, uses);
}

// A reader whose card is taken away just as a given block is to be written (a write cut short).
class CuttingCardReader : public SimCardReader
{
public:
    // Block whose next write is cut; -1 cuts nothing. The cut happens once, after which this goes
    // back to -1.
    int cutAtBlock = -1;

protected:
    // Bytes may arrive split, so they gather in m_in until a whole frame is present: the first
    // byte counts the bytes that follow, so a frame is 1 + that count long.
    void onBytes(const QByteArray &data) override
    {
        m_in += data;
        while (!m_in.isEmpty() && m_in.size() >= 1 + quint8(m_in[0])) {
            const QByteArray frame = m_in.left(1 + quint8(m_in[0]));
            m_in.remove(0, frame.size());
            // A frame with command byte 0x21 carries the target block at byte 5; when it names
            // cutAtBlock the frame is not passed on and the reader answers 0103 instead, so that
            // block keeps its old contents.
            if (frame.size() > 5 && quint8(frame[1]) == 0x21 && quint8(frame[5]) == cutAtBlock) {
                cutAtBlock = -1;
                send(QByteArray::fromHex("0103"));
                continue;
            }
            // Every other frame reaches the simulator whole, one frame per call.
            SimCardReader::onBytes(frame);
        }
    }

private:
    // Bytes not yet forming a whole frame, kept across calls on the simulator's thread.
    QByteArray m_in;
};
} // namespace

// The card operations over a simulated reader on a pseudo-terminal, with the program's device thread and a
// real database: every change to a card is matched by the customer's balance and its log.
class tst_CardOperations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void noiseBeforeReplyAndSilentReader();
    void differingBlocksAreRepaired_data();
    void differingBlocksAreRepaired();
    void writeCutShort_data();
    void writeCutShort();
    void swipe_data();
    void swipe();
    void topUp_data();
    void topUp();
    void failedSaveRestoresCard();
    void cardKeyIsASealedSetting();
    void malformedCardKeysAreRefused_data();
    void malformedCardKeysAreRefused();

private:
    // Runs f on the simulator's thread and blocks until it returns, so lambdas may capture locals
    // by reference; calling it from that thread itself would deadlock.
    template <typename F> void onSim(F f) { QMetaObject::invokeMethod(m_sim, f, Qt::BlockingQueuedConnection); }
    // An empty info or stamp stands for an all-zero block.
    void putCard(const QString &value, const QString &info = QString(), const QString &stamp = QString());
    QString block(int n);
    // Money is given in fen and stored in yuan; perFen and perUses are what one swipe deducts.
    qint64 addCustomer(const QString &kind, qint64 fen, qint64 uses, qint64 perFen = 0, qint64 perUses = 0,
                       const QString &card = QStringLiteral("12345678"));
    // The log adds up to the record: every customer's balance is the sum of its logged changes.

    TestHome *m_home = nullptr;
    // Owns m_sim, so the simulated reader answers while the test thread waits on the real one.
    QThread m_simThread;
    CuttingCardReader *m_sim = nullptr;
    // Shared by all tests, built once with the key in force at start-up.
    CardReader *m_reader = nullptr;
};

void tst_CardOperations::initTestCase()
{
    m_home = new TestHome;
    m_sim = new CuttingCardReader;
    // isValid reports whether the simulator got its pseudo-terminal; without it no test can reach
    // a reader.
    QVERIFY(m_sim->isValid());
    m_sim->moveToThread(&m_simThread);
    m_simThread.start();
    QVERIFY(DeviceHub::instance().openLine(DeviceHub::Line::Card, m_sim->devicePath(), 9600));
    // The reader takes the hub's card link and the current key A; its int callback does nothing
    // here.
    m_reader = new CardReader(DeviceHub::instance().card(), CardKey::keyA(), [](int) {});
}

void tst_CardOperations::cleanupTestCase()
{
    // The reader goes before the line it uses is closed, and the simulator is deleted on its own
    // thread before that thread stops.
    delete m_reader;
    DeviceHub::instance().closeLine(DeviceHub::Line::Card);
    DeviceHub::shutdown();
    onSim([this] { delete m_sim; });
    m_simThread.quit();
    m_simThread.wait();
    delete m_home;
}

void tst_CardOperations::init()
{
    onSim([this] {
        m_sim->setSilent(false);
        m_sim->setNoise({});
        m_sim->cutAtBlock = -1;
        // Value 32, stamp 33, copy 36 and info 45 are the blocks the tests touch; zeroing them
        // gives a blank card.
        for (int b : {32, 33, 36, 45})
            m_sim->setBlock(b, QByteArray(16, '\0'));
        // Putting the card back also undoes a placeCard({}) left by an earlier test.
        m_sim->placeCard("12345678");
    });
    m_home->prompt().clear();
}

void tst_CardOperations::putCard(const QString &v, const QString &info, const QString &stamp)
{
    onSim([&] {
        // The same value goes to the value block and its copy, so the card starts consistent.
        m_sim->setBlock(32, QByteArray::fromHex(v.toLatin1()));
        m_sim->setBlock(36, QByteArray::fromHex(v.toLatin1()));
        m_sim->setBlock(45, QByteArray::fromHex((info.isEmpty() ? Zero32 : info).toLatin1()));
        m_sim->setBlock(33, QByteArray::fromHex((stamp.isEmpty() ? Zero32 : stamp).toLatin1()));
        // Placing the card after setting its blocks presents the new contents as a fresh card.
        m_sim->placeCard("12345678");
    });
}

QString tst_CardOperations::block(int n)
{
    QByteArray b;
    onSim([&] { b = m_sim->block(n); });
    // Upper-case hex, the form the encoder produces, so blocks compare as strings.
    return QString::fromLatin1(b.toHex().toUpper());
}

qint64 tst_CardOperations::addCustomer(const QString &kind, qint64 fen, qint64 uses, qint64 perFen, qint64 perUses,
                                       const QString &card)
{
    // Only one customer should hold a card number, so earlier holders are removed first; with an
    // empty card this removes every customer without a card.
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo WHERE MyField12 = ?"), {card});
    const QSqlQuery q = Sql::exec(
        QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo, MyField12, AlarmContent, RemainMoney, "
                       "RemainCount, realDef1, intDef) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("王'小明"), QStringLiteral("C001"), card, kind, fen / 100.0, uses, perFen / 100.0, perUses});
    return Sql::lastInsertId(q);
}

void tst_CardOperations::noiseBeforeReplyAndSilentReader()
{
    // Garbage before each reply must be skipped, not taken as the reply.
    onSim([this] { m_sim->setNoise(QByteArray::fromHex("FF00AA55")); });
    QString error;
    // value_or(error) makes a failure show its message in the comparison.
    QCOMPARE(m_reader->serial(&error).value_or(error), QStringLiteral("12345678"));
    QVERIFY(m_reader->read(&error));

    onSim([this] { m_sim->setSilent(true); });
    // A silent reader makes the call fail with the timeout text.
    QVERIFY(!m_reader->serial(&error));
    QCOMPARE(error, QStringLiteral("超时"));
    onSim([this] { m_sim->setSilent(false); });
    // A late answer is not taken for the next command's reply.
    QCOMPARE(m_reader->serial(&error).value_or(error), QStringLiteral("12345678"));

    // With no card on the reader, read fails and the error carries the reader's error code.
    onSim([this] { m_sim->placeCard({}); });
    QVERIFY(!m_reader->read(&error));
    QCOMPARE(error, QStringLiteral("没有卡。 Error Code :06512:0B"));
}

void tst_CardOperations::differingBlocksAreRepaired_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("stampOf"); // the value the stamp commits; empty: an older card's stamp
    QTest::addColumn<QString>("repair");
    QTest::addColumn<QString>("kept");
    // a is 10.00 x1 and b is 25.00 x4; each row's copy goes to block 36 over the value putCard
    // wrote there.
    const QString a = value(1000, 1), b = value(2500, 4);
    // With no stamp committing either block, the copy wins unless it is blank, in which case the
    // value block is copied over it.
    QTest::newRow("empty value block, older stamp") << Zero32 << b << QString() << "9->8" << b;
    QTest::newRow("value block set, older stamp") << a << b << QString() << "9->8" << b;
    QTest::newRow("copy empty, older stamp") << a << Zero32 << QString() << "8->9" << a;
    // A stamp committing one of the two picks that one, whichever block holds it.
    QTest::newRow("stamp commits the copy") << a << b << b << "9->8" << b;
    QTest::newRow("stamp commits the value block") << a << b << a << "8->9" << a;
    // Two blank blocks agree, so nothing is repaired and the read succeeds.
    QTest::newRow("empty card is valid") << Zero32 << Zero32 << QString() << QString() << Zero32;
}

void tst_CardOperations::differingBlocksAreRepaired()
{
    QFETCH(QString, value);
    QFETCH(QString, copy);
    QFETCH(QString, stampOf);
    QFETCH(QString, repair);
    QFETCH(QString, kept);
    // The stamp, when present, is made now over the value the row names.
    putCard(value, {}, stampOf.isEmpty() ? QString() : CardBlocks::stampBlock(QDateTime::currentDateTime(), stampOf));
    onSim([&] { m_sim->setBlock(36, QByteArray::fromHex(copy.toLatin1())); });
    QString error, done;
    const auto card = m_reader->read(&error, &done);
    // done names the repair made, empty when none.
    QCOMPARE(done, repair);
    // A read that repairs returns no card and asks for another swipe; only an unrepaired read
    // returns one.
    QCOMPARE(bool(card), repair.isEmpty());
    if (!card)
        QCOMPARE(error, QStringLiteral("操作有误，请重新刷卡。"));
    // Both blocks now hold the kept value, and a second read accepts it.
    QCOMPARE(block(32), kept);
    QCOMPARE(block(36), kept);
    const auto again = m_reader->read(&error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->value, kept);
}

void tst_CardOperations::writeCutShort_data()
{
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<bool>("reportedOk");
    QTest::addColumn<qint64>("keptFen");
    // Each row names the block whose write is cut and whether writeValue still reports success.
    QTest::newRow("before the stamp: old value stands") << 33 << false << qint64(500);
    // Cutting the copy still reports success and the read settles on the new 8.00.
    QTest::newRow("before the copy: new value stands") << 36 << true << qint64(800);
    QTest::newRow("value block itself") << 32 << false << qint64(500);
}

void tst_CardOperations::writeCutShort()
{
    QFETCH(int, cutAt);
    QFETCH(bool, reportedOk);
    QFETCH(qint64, keptFen);
    // Old card: 5.00 x2 in both blocks, with a day-old stamp committing that value.
    putCard(value(500, 2), {}, CardBlocks::stampBlock(QDateTime::currentDateTime().addDays(-1), value(500, 2)));
    QString error;
    // The card is read once before the write.
    QVERIFY(m_reader->read(&error));
    onSim([&] { m_sim->cutAtBlock = cutAt; });
    // std::nullopt goes in as writeValue's first argument; the money written goes from 5.00 to
    // 8.00.
    QCOMPARE(m_reader->writeValue(std::nullopt, value(800, 2), QDateTime::currentDateTime(), &error), reportedOk);
    if (!reportedOk)
        QCOMPARE(error, QStringLiteral("没有卡。09"));
    // The card is placed again before reading back.
    onSim([this] { m_sim->placeCard("12345678"); });
    auto card = m_reader->read(&error);
    // The first read may repair differing blocks and ask for another swipe; the second then
    // returns the settled value.
    if (!card) {
        QCOMPARE(error, QStringLiteral("操作有误，请重新刷卡。"));
        card = m_reader->read(&error);
    }
    QVERIFY2(card, qPrintable(error));
    QCOMPARE(CardBlocks::moneyFen(card->value).value_or(-1), keptFen);
}

void tst_CardOperations::swipe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("recordFen");
    QTest::addColumn<qint64>("recordUses");
    QTest::addColumn<QString>("cardValue");
    QTest::addColumn<QString>("expiry"); // yyMMdd or FFFFFF
    QTest::addColumn<qint64>("perFen");
    QTest::addColumn<qint64>("perUses");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<qint64>("newFen");
    QTest::addColumn<qint64>("newUses");
    const QString auto_ = QStringLiteral("刷卡自动扣金额和次数");
    const QString far = QDate::currentDate().addYears(1).toString("yyMMdd");
    // Deduction example: 50.00 less 12.50 is 37.50, and 5 uses less 1 is 4; record and card must
    // both follow.
    QTest::newRow("money and uses") << auto_ << qint64(5000) << qint64(5) << value(5000, 5) << far << qint64(1250)
                                    << qint64(1) << QStringList{"扣款：12.50，余额：37.50\r\n扣次数：1，余次数：4"}
                                    << qint64(3750) << qint64(4);
    // FFFFFF as the expiry means never; with no money to take only uses are deducted, 5 less 2 is
    // 3.
    QTest::newRow("uses only") << auto_ << qint64(0) << qint64(5) << value(0, 5) << "FFFFFF" << qint64(0) << qint64(2)
                               << QStringList{"扣次数：2，余次数：3"} << qint64(0) << qint64(3);
    // Expired yesterday: refused, nothing changes.
    QTest::newRow("expired") << auto_ << qint64(5000) << qint64(5) << value(5000, 5)
                             << QDate::currentDate().addDays(-1).toString("yyMMdd") << qint64(100) << qint64(1)
                             << QStringList{"卡已过期！"} << qint64(5000) << qint64(5);
    // Record 50.00, card 60.00: the swipe reports the mismatch and deducts nothing.
    QTest::newRow("record and card differ")
        << auto_ << qint64(5000) << qint64(5) << value(6000, 5) << far << qint64(100) << qint64(1)
        << QStringList{"数据库中的数据与卡的数据不一致，请核对！\r\n\r\n"
                       "数据库中的目前金额：50.00，卡中金额：60.00\r\n\r\n"}
        << qint64(5000) << qint64(5);
    // 0.50 cannot pay 1.00, and 0 uses cannot pay 1 use: each is refused with its own message.
    QTest::newRow("not enough money") << auto_ << qint64(50) << qint64(5) << value(50, 5) << far << qint64(100)
                                      << qint64(1) << QStringList{"卡余额不够，无法扣款！"} << qint64(50) << qint64(5);
    QTest::newRow("not enough uses") << auto_ << qint64(500) << qint64(0) << value(500, 0) << far << qint64(100)
                                     << qint64(1) << QStringList{"卡余次数不够，无法扣次数！"} << qint64(500)
                                     << qint64(0);
    // Identification only: no deduction and no message, though the card's 0,0 differs from the
    // record.
    QTest::newRow("identification only") << QStringLiteral("会员卡仅用于身份识别") << qint64(500) << qint64(1)
                                         << value(0, 0) << far << qint64(100) << qint64(1) << QStringList{}
                                         << qint64(500) << qint64(1);
    // This type is checked at swipe but not deducted, so the card is left as it is.
    QTest::newRow("sale card type is checked, not deducted")
        << QStringLiteral("销售时手动扣卡金额和次数") << qint64(500) << qint64(1) << value(500, 1) << far << qint64(100)
        << qint64(1) << QStringList{} << qint64(500) << qint64(1);
}

void tst_CardOperations::swipe()
{
    QFETCH(QString, kind);
    QFETCH(qint64, recordFen);
    QFETCH(qint64, recordUses);
    QFETCH(QString, cardValue);
    QFETCH(QString, expiry);
    QFETCH(qint64, perFen);
    QFETCH(qint64, perUses);
    QFETCH(QStringList, messages);
    QFETCH(qint64, newFen);
    QFETCH(qint64, newUses);
    const qint64 id = addCustomer(kind, recordFen, recordUses, perFen, perUses);
    // Info block: top-up date 260101, then the row's expiry, then 20 zeros.
    putCard(cardValue, "260101" + expiry + QString(20, QLatin1Char('0')));
    CardSwipe swipe(m_reader);
    // false is passed as handle's second argument in every row.
    const CardSwipe::Outcome out = swipe.handle(QStringLiteral("12345678"), false);
    QCOMPARE(out.messages, messages);
    QCOMPARE(int(out.open), int(CardSwipe::Outcome::Open::Customer));
    QCOMPARE(out.customId, id);
    const CardLedger::Balance b = CardLedger::balance(id);
    QCOMPARE(b.fen, newFen);
    QCOMPARE(b.uses, newUses);
    QString error;
    const auto card = m_reader->read(&error);
    QVERIFY2(card, qPrintable(error));
    // The identification-only card keeps its 0,0 value, which the record does not match, so it is
    // not compared.
    if (kind != QStringLiteral("会员卡仅用于身份识别"))
        QCOMPARE(card->value, out.deducted ? value(newFen, newUses) : cardValue);
    // Starting balances plus all logged changes must give the record.
    verifyLogAddsUp(id, recordFen, recordUses);
    // Exactly one flag-3 log row per deduction, none otherwise.
    QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ? AND LogFlag = 3", {id}),
             qint64(out.deducted ? 1 : 0));
}

void tst_CardOperations::topUp_data()
{
    QTest::addColumn<qint64>("recordFen");
    QTest::addColumn<QString>("cardValue");
    QTest::addColumn<qint64>("addFen");
    QTest::addColumn<qint64>("addUses");
    QTest::addColumn<QString>("error"); // empty: done
    QTest::addColumn<int>("flag");
    QTest::addColumn<qint64>("cardFen");
    // 10.00 + 25.50 = 35.50 on the card; flag 2 marks a top-up's log row.
    QTest::newRow("top-up") << qint64(1000) << value(1000, 2) << qint64(2550) << qint64(3) << QString() << 2
                            << qint64(3550);
    // A negative amount is a debit logged with flag 6: 10.00 - 5.00 = 5.00.
    QTest::newRow("minus 5.00") << qint64(1000) << value(1000, 2) << qint64(-500) << qint64(0) << QString() << 6
                                << qint64(500);
    // 10.00 - 10.01 would leave -0.01, so it is refused; nothing is logged and the card keeps
    // 10.00.
    QTest::newRow("below zero refused") << qint64(1000) << value(1000, 2) << qint64(-1001) << qint64(0)
                                        << "总计金额或次数不能小于零。" << 0 << qint64(1000);
    // A blank card takes a first top-up of 100.00.
    QTest::newRow("new empty card") << qint64(0) << Zero32 << qint64(10000) << qint64(0) << QString() << 2
                                    << qint64(10000);
    // The operator accepted the card's 12.00 against the record's 10.00: the log shows both steps.
    QTest::newRow("record differs") << qint64(1000) << value(1200, 2) << qint64(100) << qint64(0) << QString() << 2
                                    << qint64(1300);
}

void tst_CardOperations::topUp()
{
    QFETCH(qint64, recordFen);
    QFETCH(QString, cardValue);
    QFETCH(qint64, addFen);
    QFETCH(qint64, addUses);
    QFETCH(QString, error);
    QFETCH(int, flag);
    QFETCH(qint64, cardFen);
    // The card's serial must be free so this customer, who has none, can be issued it.
    Sql::run("DELETE FROM S_CustomInfo WHERE MyField12 = ?", {QStringLiteral("12345678")});
    // The customer starts without a card number: a successful top-up issues the card.
    const qint64 id = addCustomer(QStringLiteral("刷卡自动扣金额和次数"), recordFen, 2, 0, 0, QString());
    putCard(cardValue);
    CardTopUp topUp(m_reader);
    // Customer fields: id, card number, record money in fen and record uses.
    const CardTopUp::Customer customer{id, QString(), recordFen, 2};
    QString text;
    const auto check = topUp.check(customer, &text);
    QVERIFY2(check, qPrintable(text));
    // moneyMatches compares the card's money with the record; only the record-differs row has them
    // apart.
    QCOMPARE(check->moneyMatches, CardBlocks::moneyFen(cardValue) == recordFen);
    // Plan: top-up date today, expiry 2030-01-31, then money and uses to add.
    CardTopUp::Plan plan{QDate::currentDate(), QDate(2030, 1, 31), addFen, addUses};
    const CardCommit::Result r = topUp.perform(customer, *check, plan);
    QCOMPARE(r.error, error);
    QString readError;
    const auto card = m_reader->read(&readError);
    QVERIFY2(card, qPrintable(readError));
    // The card shows the new money when done, the old when refused.
    QCOMPARE(CardBlocks::moneyFen(card->value).value_or(-1), cardFen);
    verifyLogAddsUp(id, recordFen, 2);
    if (r.ok) {
        QCOMPARE(CardLedger::balance(id).fen, cardFen);
        QCOMPARE(CardBlocks::expiryOf(card->info).date, QDate(2030, 1, 31));
        // The newest log row carries the operation's flag.
        QCOMPARE(
            Sql::scalar("SELECT LogFlag FROM S_MoneyLog WHERE CustomID = ? ORDER BY MoneyLogId DESC", {id}).toInt(),
            flag);
        // A successful top-up writes the card's serial into the record.
        QCOMPARE(Sql::scalar("SELECT MyField12 FROM S_CustomInfo WHERE CustomId = ?", {id}).toString(),
                 QStringLiteral("12345678"));
    } else {
        // A refused top-up writes no log at all.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ?", {id}), qint64(0));
    }
    // Another customer may not take the card now that it is issued.
    const qint64 other = addCustomer(QStringLiteral("刷卡自动扣金额和次数"), 0, 0, 0, 0, QStringLiteral("99999999"));
    if (r.ok) {
        // Only after a top-up is the serial taken, so only then is a customer without a card
        // refused.
        QVERIFY(!topUp.check({other, QString(), 0, 0}, &text));
        QCOMPARE(text, QStringLiteral("该卡已经被别的用户使用！"));
    }
    // A customer registered to another card is refused whatever the outcome above.
    QVERIFY(!topUp.check({other, QStringLiteral("99999999"), 0, 0}, &text));
    QCOMPARE(text, QStringLiteral("该会员使用的不是这张卡！"));
}

void tst_CardOperations::failedSaveRestoresCard()
{
    const qint64 id = addCustomer(QStringLiteral("刷卡自动扣金额和次数"), 1000, 2, 0, 0);
    putCard(value(1000, 2));
    CardTopUp topUp(m_reader);
    const CardTopUp::Customer customer{id, QStringLiteral("12345678"), 1000, 2};
    QString text;
    const auto check = topUp.check(customer, &text);
    QVERIFY2(check, qPrintable(text));
    // The record goes away between the check and the top-up: the database refuses the change.
    Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {id});
    // A 50.00 top-up with no expiry, against a record that no longer exists.
    const CardCommit::Result r = topUp.perform(customer, *check, {QDate::currentDate(), std::nullopt, 5000, 0});
    QVERIFY(!r.ok);
    // The error text states that the card's money and uses were restored.
    QVERIFY2(r.error.startsWith(QStringLiteral("无法保存到数据库，卡中金额、次数已恢复原值")), qPrintable(r.error));
    const auto card = m_reader->read(&text);
    QVERIFY2(card, qPrintable(text));
    // The card is back to 10.00 x2 and no log row was left.
    QCOMPARE(card->value, value(1000, 2));
    QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ?", {id}), qint64(0));
}

void tst_CardOperations::cardKeyIsASealedSetting()
{
    // The tests start from the default key.
    QCOMPARE(CardKey::keyA(), CardKey::defaultKey());
    QString error;
    // Five characters are refused; twelve lower-case hex digits are kept upper-cased.
    QVERIFY(!CardKey::setKeyA(QStringLiteral("12345"), &error));
    QVERIFY(CardKey::setKeyA(QStringLiteral("a1b2c3d4e5f6"), &error));
    QCOMPARE(CardKey::keyA(), QStringLiteral("A1B2C3D4E5F6"));
    // The key is kept in CardKey.ini, but not as its readable digits.
    QFile ini(m_home->file(QStringLiteral("CardKey.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().toUpper().contains("A1B2C3D4E5F6"));
    // A reader with another key refuses the sectors.
    CardReader wrongKey(DeviceHub::instance().card(), CardKey::keyA(), [](int) {});
    QVERIFY(!wrongKey.read(&error));
    QCOMPARE(error, QStringLiteral("异常出错。 Error Code :06512:0B"));
    // The default key is put back for the tests that follow.
    QVERIFY(CardKey::setKeyA(CardKey::defaultKey()));
}

void tst_CardOperations::malformedCardKeysAreRefused_data()
{
    QTest::addColumn<QString>("key");
    // Whitespace, control characters, full-width digits, a 13th digit, a non-hex letter and the
    // empty string must each be refused.
    QTest::newRow("trailing newline") << QStringLiteral("A1B2C3D4E5F6\n");
    QTest::newRow("trailing CR LF") << QStringLiteral("A1B2C3D4E5F6\r\n");
    QTest::newRow("leading space") << QStringLiteral(" A1B2C3D4E5F6");
    QTest::newRow("trailing space") << QStringLiteral("A1B2C3D4E5F6 ");
    QTest::newRow("tab inside") << QStringLiteral("A1B2C3\tD4E5F6");
    QTest::newRow("NUL at the end") << QString(QStringLiteral("A1B2C3D4E5F6") + QChar(0));
    QTest::newRow("full-width digits") << QStringLiteral("１２３４５６７８９０１２");
    QTest::newRow("13 digits") << QStringLiteral("A1B2C3D4E5F60");
    QTest::newRow("not hex") << QStringLiteral("A1B2C3D4E5FG");
    QTest::newRow("empty") << QString();
}

// A key with anything but its twelve digits would be sealed as typed and handed to the reader.
void tst_CardOperations::malformedCardKeysAreRefused()
{
    QFETCH(QString, key);
    // A known key first, so an unchanged key can be checked after the refusal.
    QVERIFY(CardKey::setKeyA(QStringLiteral("A1B2C3D4E5F6")));
    QString error;
    QVERIFY(!CardKey::setKeyA(key, &error));
    QCOMPARE(error, QStringLiteral("密钥必须是12位十六进制数字。"));
    QCOMPARE(CardKey::keyA(), QStringLiteral("A1B2C3D4E5F6"));
    // Restored so the other tests read with the default key.
    QVERIFY(CardKey::setKeyA(CardKey::defaultKey()));
}

QTEST_GUILESS_MAIN(tst_CardOperations)
#include "tst_CardOperations.moc"
