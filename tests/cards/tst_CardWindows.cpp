/*
 * Exercises the card windows as an operator would: top-up and cancellation in TFSaveMoney, the
 * card password dialog, the log and statistics views, the card-number dialog reached by F6 from
 * the main frame, and the swipe watcher. A ReportingCardReader on its own thread serves the card
 * line the device hub opens, and putCard sets the simulated card. The test home's prompt answers
 * message boxes in planned order and records their texts, while WindowRegistry's opener is
 * replaced so opened windows are recorded instead of shown. After each window closes, tests check
 * the card, the record, the log sum and the frames the reader received, including that it went
 * back to detection.
 */
#include "CardLogCheck.h"
#include "SimCardReader.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "cards/CardBlocks.h"
#include "cards/CardDesk.h"
#include "cards/CardLedger.h"
#include "cards/CardPassword.h"
#include "cards/CardReader.h"
#include "cards/CardTopUp.h"
#include "cards/ui/CardSwipeWatcher.h"
#include "cards/ui/TFCardLogQuery.h"
#include "cards/ui/TFCardPass.h"
#include "cards/ui/TFInputCardSN.h"
#include "cards/ui/TFSaveMoney.h"
#include "cards/ui/TFStatCard.h"
#include "common/Money.h"
#include "customers/CardAccount.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "devices/CardLink.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/DeviceHub.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {
// All-zero block, a blank card's value.
const QString Zero32(32, QLatin1Char('0'));
// Serial of the card on the reader unless a test names another.
const QString Serial = QStringLiteral("12345678");
QString value(qint64 fen, qint64 uses)
{
    return *CardBlocks::encodeValue(fen, uses);
}

// A reader that reports the card on it just before answering given commands, as when a card is put on it in
// the middle of an exchange.
class ReportingCardReader : public SimCardReader
{
public:
    QList<int> reportBefore; // command bytes (0x20 read, 0x21 write)
    // Serial sent in each early report; it differs from Serial, so such a report names another
    // card.
    QByteArray reportSerial = QByteArray::fromHex("CAFE0001");

protected:
    // Same length-prefixed framing as in the operations test: the first byte counts the bytes
    // after it.
    void onBytes(const QByteArray &data) override
    {
        m_in += data;
        while (!m_in.isEmpty() && m_in.size() >= 1 + quint8(m_in[0])) {
            const QByteArray frame = m_in.left(1 + quint8(m_in[0]));
            m_in.remove(0, frame.size());
            // When the frame's command byte is listed, a card report, 06 00 00 then the serial,
            // goes out before the normal answer, so the host sees a report in the middle of its
            // own exchange.
            if (frame.size() > 1 && reportBefore.contains(quint8(frame[1])))
                send(QByteArray("\x06\x00\x00", 3) + reportSerial);
            SimCardReader::onBytes(frame);
        }
    }

private:
    QByteArray m_in;
};
} // namespace

// The card windows as the operator uses them, over a simulated reader on a pseudo-terminal and a real
// database: what they ask, what they put on the card, and that the log always adds up to the record.
class tst_CardWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void topUp_data();
    void topUp();
    void cardPassword_data();
    void cardPassword();
    void logQueryAndDeletionRight();
    void statistics();
    void cardNumberDialogOpensTheCustomer();
    void issuedCardIsShownAndFound();
    void cancelCard_data();
    void cancelCard();
    void swipeDuringTopUpIsIgnored();
    void swipeOpensTheCustomer_data();
    void swipeOpensTheCustomer();
    void installedWatcherHandlesSwipes(); // last: the watcher stays

private:
    // Runs f on the simulator's thread and waits for it to return.
    template <typename F> void onSim(F f) { QMetaObject::invokeMethod(m_sim, f, Qt::BlockingQueuedConnection); }
    void putCard(const QString &value, const QString &serial = Serial);
    QString cardValue();
    QStringList framesSince(int from);
    int frameCount();
    qint64 addCustomer(qint64 fen, qint64 uses, const QString &card = Serial,
                       const QString &kind = QStringLiteral("刷卡自动扣金额和次数"));
    void addLog(qint64 customId, int flag, const QString &time, qint64 oldFen, qint64 newFen, qint64 oldUses,
                qint64 newUses);

    TestHome *m_home = nullptr;
    QThread m_simThread;
    ReportingCardReader *m_sim = nullptr;
};

void tst_CardWindows::initTestCase()
{
    Q_INIT_RESOURCE(cards); // the receipt template
    m_home = new TestHome;
    m_sim = new ReportingCardReader;
    QVERIFY(m_sim->isValid());
    m_sim->moveToThread(&m_simThread);
    m_simThread.start();
    QVERIFY(DeviceHub::instance().openLine(DeviceHub::Line::Card, m_sim->devicePath(), 9600));
    // As after the device start-up: the line open, the reader detecting cards.
    DeviceHub::instance().updateState([](CommState &s) {
        s.cardLineOpen = true;
        s.startupDone = true;
    });
    // Sends 021326, the frame the tests later expect last once a window hands the reader back to
    // detection.
    QVERIFY(DeviceHub::instance().card()->transact("021326", 0).ok);
}

void tst_CardWindows::cleanupTestCase()
{
    // The line closes and the hub shuts down before the simulator is deleted on its own thread.
    DeviceHub::instance().closeLine(DeviceHub::Line::Card);
    DeviceHub::shutdown();
    onSim([this] { delete m_sim; });
    m_simThread.quit();
    m_simThread.wait();
    delete m_home;
}

void tst_CardWindows::init()
{
    // Each test starts with no early reports, no customers, no log, no rights and every question
    // answered Yes.
    onSim([this] { m_sim->reportBefore.clear(); });
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    Sql::run(QStringLiteral("DELETE FROM S_MoneyLog"));
    // With no rights set, deletion is allowed, as logQueryAndDeletionRight shows.
    DataModule::instance().setRights({});
    m_home->prompt().clear();
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    putCard(Zero32);
}

void tst_CardWindows::cleanup()
{
    WindowRegistry::clear();
    DataModule::instance().setRights({});
    // Every window must have released the card desk when it closed.
    QVERIFY(!CardDesk::isCardBusy());
}

void tst_CardWindows::putCard(const QString &v, const QString &serial)
{
    // A detecting reader reports the card: that report is taken in here, not by a later test's watcher.
    QSignalSpy reports(DeviceHub::instance().card(), &CardLink::cardReported);
    // Read first: only a detecting reader sends a report when a card is placed.
    bool detecting = false;
    onSim([&] { detecting = m_sim->detecting(); });
    onSim([&] {
        for (int b : {32, 36})
            m_sim->setBlock(b, QByteArray::fromHex(v.toLatin1()));
        for (int b : {33, 45})
            m_sim->setBlock(b, QByteArray(16, '\0'));
        // Blocks 32 and 36 hold the value, 33 and 45 are zeroed, and the serial goes in as bytes.
        m_sim->placeCard(serial.toLatin1());
    });
    // Waiting for the report here keeps it from reaching a watcher in a later test.
    if (detecting)
        QTRY_VERIFY(!reports.isEmpty());
}

QString tst_CardWindows::cardValue()
{
    QByteArray b;
    // Block 32 as upper-case hex, comparable with encoded values.
    onSim([&] { b = m_sim->block(32); });
    return QString::fromLatin1(b.toHex().toUpper());
}

int tst_CardWindows::frameCount()
{
    int n = 0;
    // The simulator keeps each frame it receives as hex text; counting them lets a test look only
    // at its own frames.
    onSim([&] { n = int(m_sim->frames().size()); });
    return n;
}

QStringList tst_CardWindows::framesSince(int from)
{
    QStringList f;
    onSim([&] { f = m_sim->frames().mid(from); });
    return f;
}

qint64 tst_CardWindows::addCustomer(qint64 fen, qint64 uses, const QString &card, const QString &kind)
{
    // CustomNo is C plus the card number, which the receipt check looks for; money goes in as
    // yuan.
    const QSqlQuery q =
        Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo, mobileNo, MyField12, AlarmContent, "
                                 "RemainMoney, RemainCount) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("李'四"), QStringLiteral("C%1").arg(card), QStringLiteral("13800138000"), card, kind,
                   fen / 100.0, uses});
    return Sql::lastInsertId(q);
}

void tst_CardWindows::addLog(qint64 customId, int flag, const QString &time, qint64 oldFen, qint64 newFen,
                             qint64 oldUses, qint64 newUses)
{
    // Money is stored in yuan, uses as counts, and the time as given text.
    Sql::run(QStringLiteral("INSERT INTO S_MoneyLog (LogFlag, LogTime, OldMoney, NewMoney, OldCounter, NewCounter, "
                            "CustomID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {flag, time, oldFen / 100.0, newFen / 100.0, oldUses, newUses, customId});
}

void tst_CardWindows::topUp_data()
{
    QTest::addColumn<QString>("customerCard");
    QTest::addColumn<QString>("card"); // value block on the card
    QTest::addColumn<QString>("addMoney");
    QTest::addColumn<QString>("addUses");
    QTest::addColumn<QList<int>>("answers"); // to the questions, in order
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QStringList>("expected"); // message boxes after the check, in order
    QTest::addColumn<int>("flag");             // 0: nothing logged
    QTest::addColumn<qint64>("newFen");
    QTest::addColumn<qint64>("newUses");
    // Confirmation example: 10.00 on the card plus 25.50 makes 35.50, 2 uses plus 3 make 5, with
    // the expiry set in the window.
    const QString confirm = QStringLiteral("卡余金额：10.00  现充金额：25.50  总计金额：35.50\r\n"
                                           "卡余次数：2  现充次数：3  总计次数：5\r\n过期日期：2030-1-31\r\n\r\n"
                                           "确定要充值吗？");
    // Accepted top-up: the confirmation, then the done message, logged with flag 2.
    QTest::newRow("top-up") << Serial << value(1000, 2) << "25.50"
                            << "3" << QList<int>{Prompt::Yes} << "35.50/5" << QStringList{confirm, "充值完成。"} << 2
                            << qint64(3550) << qint64(5);
    // Declining the confirmation changes nothing and logs nothing.
    QTest::newRow("operator declines") << Serial << value(1000, 2) << "25.50"
                                       << "3" << QList<int>{Prompt::No} << "35.50/5" << QStringList{confirm} << 0
                                       << qint64(1000) << qint64(2);
    // -5.00 is taken off: 10.00 becomes 5.00, logged with flag 6; empty uses count as 0.
    QTest::newRow("minus 5.00 is a debit") << Serial << value(1000, 2) << "-5.00"
                                           << "" << QList<int>{Prompt::Yes} << "5.00/2"
                                           << QStringList{"卡余金额：10.00  现充金额：-5.00  总计金额：5.00\r\n"
                                                          "卡余次数：2  现充次数：0  总计次数：2\r\n"
                                                          "过期日期：2030-1-31\r\n\r\n确定要充值吗？",
                                                          "充值完成。"}
                                           << 6 << qint64(500) << qint64(2);
    // The totals show -0.01 and the operator agrees, but the save is then refused with the
    // below-zero message.
    QTest::newRow("below zero refused") << Serial << value(1000, 2) << "-10.01"
                                        << "" << QList<int>{Prompt::Yes} << "-0.01/2"
                                        << QStringList{"卡余金额：10.00  现充金额：-10.01  总计金额：-0.01\r\n"
                                                       "卡余次数：2  现充次数：0  总计次数：2\r\n"
                                                       "过期日期：2030-1-31\r\n\r\n确定要充值吗？",
                                                       "总计金额或次数不能小于零。"}
                                        << 0 << qint64(1000) << qint64(2);
    // The card holds 12.00 where the record says 10.00: money goes on only when the operator accepts the card.
    const QString mismatch =
        QStringLiteral("数据库中的数据与卡的数据不一致：\r\n数据库中的目前金额：10.00，卡中金额：12.00"
                       "\r\n数据库中的目前次数：2，卡中次数：2\r\n\r\n以卡中数据为准继续充值吗？");
    // Declining the mismatch question ends the top-up at once.
    QTest::newRow("record differs, declined")
        << Serial << value(1200, 2) << "1.00"
        << "" << QList<int>{Prompt::No} << "13.00/2" << QStringList{mismatch} << 0 << qint64(1000) << qint64(2);
    // Accepting the card's 12.00 leads to the usual confirmation on 12.00 + 1.00 = 13.00.
    QTest::newRow("record differs, accepted")
        << Serial << value(1200, 2) << "1.00"
        << "" << QList<int>{Prompt::Yes, Prompt::Yes} << "13.00/2"
        << QStringList{mismatch,
                       "卡余金额：12.00  现充金额：1.00  总计金额：13.00\r\n卡余次数：2  现充次数：0  总计次数：2\r\n"
                       "过期日期：2030-1-31\r\n\r\n确定要充值吗？",
                       "充值完成。"}
        << 2 << qint64(1300) << qint64(2);
    // A customer registered to 99999999 fails the check itself, so no question is asked and the
    // totals show 1.00 over zero.
    QTest::newRow("another customer's card")
        << "99999999" << value(1000, 2) << "1.00"
        << "" << QList<int>{} << "1.00/0" << QStringList{"该会员使用的不是这张卡！"} << 0 << qint64(1000) << qint64(2);
}

void tst_CardWindows::topUp()
{
    QFETCH(QString, customerCard);
    QFETCH(QString, card);
    QFETCH(QString, addMoney);
    QFETCH(QString, addUses);
    QFETCH(QList<int>, answers);
    QFETCH(QString, totals);
    QFETCH(QStringList, expected);
    QFETCH(int, flag);
    QFETCH(qint64, newFen);
    QFETCH(qint64, newUses);
    // The record always starts at 10.00 x2; only the card value and the customer's card number
    // vary.
    const qint64 id = addCustomer(1000, 2, customerCard);
    putCard(card);
    // Frames are counted from here so only this window's traffic is compared.
    const int before = frameCount();
    {
        // Opening the window claims the card desk and sends the reader 0115.
        TFSaveMoney w({{QStringLiteral("customId"), id}});
        QVERIFY(CardDesk::isCardBusy());
        QCOMPARE(framesSince(before), QStringList{"0115"});
        QVERIFY(m_home->prompt().texts().isEmpty());
        // Check first asks for the card; a failed check adds its error right after.
        w.button(QStringLiteral("BB_check"))->click();
        // Among these rows only the another-card row fails the check.
        const bool checked = expected.first() != QStringLiteral("该会员使用的不是这张卡！");
        QCOMPARE(m_home->prompt().texts(),
                 (checked ? QStringList{"请放上卡"} : QStringList{"请放上卡", expected.first()}));
        // Save opens only after a good check, and check is disabled then.
        QCOMPARE(w.button(QStringLiteral("BB_save"))->isEnabled(), checked);
        QCOMPARE(w.button(QStringLiteral("BB_check"))->isEnabled(), !checked);
        w.moneyEdit()->setText(addMoney);
        w.usesEdit()->setText(addUses);
        // Totals are the card's values plus what is typed, as money/uses.
        QCOMPARE(w.totalsText(), totals);
        w.expiryEdit()->setDate(QDate(2030, 1, 31));
        // An expiry date rather than never, so the confirmation shows 2030-1-31.
        w.neverBox()->setChecked(false);
        m_home->prompt().clear();
        // Answers are queued in order, one per question still to come.
        for (int a : answers)
            m_home->prompt().plan({Prompt::Answer(a)});
        // A failed check leaves save disabled, so it is not clicked.
        if (checked) {
            w.button(QStringLiteral("BB_save"))->click();
            QCOMPARE(m_home->prompt().texts(), expected);
        }
        // Print becomes available only after a logged change.
        QCOMPARE(w.button(QStringLiteral("BB_print"))->isEnabled(), flag != 0);
        if (flag != 0) {
            const QString receipt = w.receiptHtml();
            // The receipt holds the HTML-escaped name, the mobile number, the new money, the
            // expiry and the customer number, and no [NowMoney] placeholder is left.
            for (const QString &v :
                 {QStringLiteral("李'四").toHtmlEscaped(), QStringLiteral("13800138000"), Money::format(newFen),
                  QStringLiteral("2030-1-31"), QStringLiteral("C") + customerCard})
                QVERIFY2(receipt.contains(v), qPrintable(v));
            QVERIFY(!receipt.contains(QStringLiteral("[NowMoney]")));
        }
    }
    // Closing hands the reader back to automatic detection.
    QVERIFY(!CardDesk::isCardBusy());
    // After closing, the last two frames must be 0101 then 021326; QTRY retries while they are
    // still arriving.
    QTRY_COMPARE(framesSince(before).mid(framesSince(before).size() - 2), (QStringList{"0101", "021326"}));
    const CardLedger::Balance b = CardLedger::balance(id);
    QCOMPARE(b.fen, newFen);
    QCOMPARE(b.uses, newUses);
    // The card holds the new values only when something was logged.
    QCOMPARE(cardValue(), flag ? value(newFen, newUses) : card);
    verifyLogAddsUp(id, 1000, 2);
    // MAX over no rows is null and reads as 0, matching flag 0 when no row other than flag 1
    // exists.
    QCOMPARE(Sql::scalar("SELECT MAX(LogFlag) FROM S_MoneyLog WHERE CustomID = ? AND LogFlag <> 1", {id}).toInt(),
             flag);
}

void tst_CardWindows::cardPassword_data()
{
    QTest::addColumn<QString>("customerCard");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    // Surrounding spaces are trimmed: the stored password verifies against 8866.
    QTest::newRow("set") << Serial << " 8866 "
                         << " 8866 "
                         << "会员卡密码设置完成！" << true;
    QTest::newRow("repeat differs") << Serial << "8866"
                                    << "8867"
                                    << "两次输入的密码不同！" << false;
    // A customer with no card number gets the no-card message.
    QTest::newRow("no card issued") << QString() << "8866"
                                    << "8866"
                                    << "该用户没有登记卡。" << false;
    QTest::newRow("another card") << "99999999"
                                  << "8866"
                                  << "8866"
                                  << "该会员使用的不是这张卡！" << false;
}

void tst_CardWindows::cardPassword()
{
    QFETCH(QString, customerCard);
    QFETCH(QString, pass);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    const qint64 id = addCustomer(0, 0, customerCard);
    // A known old password in stored form, to check that it survives a refusal.
    const QString old = CardPassword::stored(QStringLiteral("1111"));
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET cardPass = ? WHERE CustomId = ?"), {old, id});
    {
        TFCardPass w({{QStringLiteral("customId"), id}});
        QVERIFY(CardDesk::isCardBusy());
        w.passEdit()->setText(pass);
        w.repeatEdit()->setText(repeat);
        w.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
        QCOMPARE(m_home->prompt().lastText(), message);
        // The dialog accepts only when it stored the password.
        QCOMPARE(w.result(), stored ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
    const QString now = Sql::scalar("SELECT cardPass FROM S_CustomInfo WHERE CustomId = ?", {id}).toString();
    // The stored value changes exactly when the row expects storage.
    QCOMPARE(now == old, !stored);
    if (stored) {
        // The stored form is neither the digits nor their Base64, yet verifies with 8866 and not
        // with the old 1111.
        QVERIFY(!now.contains(QStringLiteral("8866")) && now != QString::fromLatin1(QByteArray("8866").toBase64()));
        QVERIFY(CardPassword::verify(QStringLiteral("8866"), now));
        QVERIFY(!CardPassword::verify(QStringLiteral("1111"), now));
    }
}

void tst_CardWindows::logQueryAndDeletionRight()
{
    const qint64 a = addCustomer(0, 0, Serial), b = addCustomer(0, 0, QStringLiteral("99999999"));
    // Customer a has a 50.00 top-up then a flag-3 deduction of 10.00; b has a flag-6 debit of
    // 5.00.
    addLog(a, 2, QStringLiteral("2026-03-01 10:00:00"), 0, 5000, 0, 2);
    addLog(a, 3, QStringLiteral("2026-03-02 10:00:00"), 5000, 4000, 2, 1);
    addLog(b, 6, QStringLiteral("2026-03-03 10:00:00"), 1000, 500, 0, 0);
    // Each row as kind/column 5/column 6: money taken shows in column 5, money put in shows in
    // column 6.
    const auto kinds = [](const TFCardLogQuery &w) {
        QStringList out;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            out << w.model()->item(r, 3)->text() + QLatin1Char('/') + w.model()->item(r, 5)->text() + QLatin1Char('/') +
                       w.model()->item(r, 6)->text();
        return out;
    };
    TFCardLogQuery w({{QStringLiteral("customId"), a}});
    // Newest first; money spent or put in by kind.
    QCOMPARE(kinds(w), (QStringList{"自动扣值/10.00/", "充值//50.00"}));
    // With all members, b's row joins the list, still newest first.
    w.allMembers()->setChecked(true);
    w.BB_queryClick();
    QCOMPARE(kinds(w), (QStringList{"充值扣款/5.00/", "自动扣值/10.00/", "充值//50.00"}));

    // Without the right nothing is deleted, whatever calls the command.
    DataModule::instance().setRights({{QStringLiteral("L18"), true}});
    TFCardLogQuery locked({{QStringLiteral("customId"), a}});
    QVERIFY(!locked.findChild<QPushButton *>(QStringLiteral("BB_delete"))->isEnabled());
    locked.grid()->view()->selectRow(0);
    // Calling the delete command directly still deletes nothing and asks nothing.
    locked.BB_deleteClick();
    QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), qint64(3));
    QVERIFY(m_home->prompt().texts().isEmpty());

    // Rights are cleared again; w itself was opened before L18 was set.
    DataModule::instance().setRights({});
    // Row 1 of the all-members list is a's 10.00 deduction.
    w.grid()->view()->selectRow(1);
    // Declining the confirmation keeps all three rows.
    m_home->prompt().plan({Prompt::No});
    w.BB_deleteClick();
    QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), qint64(3));
    // The second try meets the default Yes and deletes the row.
    w.grid()->view()->selectRow(1);
    w.BB_deleteClick();
    QCOMPARE(m_home->prompt().texts(), (QStringList{"确定要删除所选记录吗？", "确定要删除所选记录吗？", "删除完成。"}));
    // The list refreshes without the deleted row.
    QCOMPARE(kinds(w), (QStringList{"充值扣款/5.00/", "充值//50.00"}));
}

void tst_CardWindows::statistics()
{
    const qint64 a = addCustomer(0, 0);
    // March holds top-ups of 50.00 and 10.00 at the month's first and last second and a 4.50
    // deduction in between; an April debit falls outside.
    addLog(a, 2, QStringLiteral("2026-03-01 00:00:00"), 0, 5000, 0, 3);
    addLog(a, 2, QStringLiteral("2026-03-31 23:59:59"), 5000, 6000, 3, 3);
    addLog(a, 3, QStringLiteral("2026-03-15 12:00:00"), 6000, 5550, 3, 2);
    addLog(a, 6, QStringLiteral("2026-04-01 00:00:00"), 5550, 5050, 2, 2); // next month
    TFStatCard w;
    // Each row as its first four cells, joined by bars.
    const auto rows = [&w] {
        QStringList out;
        for (int r = 0; r < w.model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << w.model()->item(r, c)->text();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    w.setQuickRange(2, QDate(2026, 3, 20)); // this month
    w.BB_statClick();
    // Top-ups: 2 rows, 50.00 + 10.00 = 60.00 and 3 + 0 uses; deduction -4.50 and -1 use; total 3
    // rows, 55.50, 2 uses. Both month ends are included.
    QCOMPARE(rows(), (QStringList{"充值|2|60.00|3", "自动扣值|1|-4.50|-1", "合计|3|55.50|2"}));
    w.setQuickRange(6, QDate(2026, 4, 20)); // last month: the same
    w.BB_statClick();
    QCOMPARE(rows().last(), QStringLiteral("合计|3|55.50|2"));
    w.fromBox()->setChecked(false); // everything up to the end date
    w.toEdit()->setDate(QDate(2026, 4, 1));
    w.BB_statClick();
    // April 1 now counts: the debit adds -5.00 and 0 uses, bringing the total to 4 rows and 50.50.
    QCOMPARE(rows(), (QStringList{"充值|2|60.00|3", "自动扣值|1|-4.50|-1", "充值扣款|1|-5.00|0", "合计|4|50.50|2"}));
}

void tst_CardWindows::cardNumberDialogOpensTheCustomer()
{
    // A customer with card 12345678 and CustomNo C12345678, which the typed text must not match.
    addCustomer(0, 0);
    const qint64 wanted =
        Sql::lastInsertId(Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, CustomNo) VALUES (?, ?)"),
                                    {QStringLiteral("王五"), QStringLiteral("VIP'007")}));
    QList<std::pair<QString, QVariantMap>> opened;
    // Both names are registered with factories that build nothing, since the opener below handles
    // every open.
    WindowRegistry::add(QStringLiteral("TFInputCardSN"), [](QWidget *, const QVariantMap &) { return nullptr; });
    WindowRegistry::add(QStringLiteral("TFEditPerson"), [](QWidget *, const QVariantMap &) { return nullptr; });
    // The card dialog itself runs; the operator types the number and presses OK.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *parent) {
        opened.append({name, args});
        // Any window but the card dialog is only recorded.
        if (name != QLatin1String("TFInputCardSN"))
            return int(QDialog::Rejected);
        // The dialog gets the receiver passed in the open's arguments.
        TFInputCardSN dialog(args.value(QStringLiteral("receiver")).value<QObject *>(), parent);
        // Spaces are typed around the number.
        QTest::keyClicks(dialog.edit(), QStringLiteral(" VIP'007 "));
        dialog.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
        return dialog.result();
    });
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    main.show();
    // F6 needs the main frame to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F6);
    // F6 opens the card dialog, whose OK leads to the customer editor with the found customer's
    // id.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0].first, QStringLiteral("TFInputCardSN"));
    QCOMPARE(opened[1].first, QStringLiteral("TFEditPerson"));
    QCOMPARE(opened[1].second.value(QStringLiteral("customId")).toLongLong(), wanted);
}

// A blank card issued to a customer who had none: its number shows in the top-up window and the record, and
// the card-number dialog finds the customer by it.
void tst_CardWindows::issuedCardIsShownAndFound()
{
    const QString serial = QStringLiteral("ABCD1234");
    // No card number on record: the top-up issues one.
    const qint64 id = addCustomer(0, 0, QString());
    putCard(Zero32, serial);
    {
        TFSaveMoney w({{QStringLiteral("customId"), id}});
        auto *cardNo = w.findChild<QLabel *>(QStringLiteral("LabelCardNo"));
        auto *dates = w.findChild<QLabel *>(QStringLiteral("LabelCardDates"));
        QVERIFY(cardNo && dates);
        // The card number stays empty until a card is checked.
        QVERIFY(cardNo->text().isEmpty());
        w.button(QStringLiteral("BB_check"))->click();
        QCOMPARE(m_home->prompt().texts(), QStringList{"请放上卡"});
        QCOMPARE(dates->text(), QString()); // nothing written yet is no invalid date
        // After the check the label shows the card's serial.
        QCOMPARE(cardNo->text(), serial);
        w.moneyEdit()->setText(QStringLiteral("20"));
        // 20.00 with no expiry.
        w.neverBox()->setChecked(true);
        m_home->prompt().clear();
        w.button(QStringLiteral("BB_save"))->click();
        // The first text is the confirmation; the second must be the done message.
        QCOMPARE(m_home->prompt().texts().value(1), QStringLiteral("充值完成。"));
        QCOMPARE(cardNo->text(), serial);
    }
    QCOMPARE(CardAccount::cardNo(id), serial);
    // holdersOf finds the customer by the serial in lower case.
    QCOMPARE(CardAccount::holdersOf(serial.toLower()), QList<qint64>{id});
    // The log adds up from 0 money and 0 uses.
    verifyLogAddsUp(id, 0, 0);

    // F6 with the serial as printed, in any case.
    WindowRegistry::add(QStringLiteral("TFInputCardSN"), [](QWidget *, const QVariantMap &) { return nullptr; });
    WindowRegistry::add(QStringLiteral("TFEditPerson"), [](QWidget *, const QVariantMap &) { return nullptr; });
    QList<std::pair<QString, QVariantMap>> opened;
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *parent) {
        opened.append({name, args});
        if (name != QLatin1String("TFInputCardSN"))
            return int(QDialog::Rejected);
        TFInputCardSN dialog(args.value(QStringLiteral("receiver")).value<QObject *>(), parent);
        // Lower case and spaces, unlike the stored ABCD1234.
        QTest::keyClicks(dialog.edit(), QStringLiteral(" abcd1234 "));
        dialog.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
        return dialog.result();
    });
    m_home->prompt().clear();
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F6);
    // No message box: the number was found.
    QVERIFY2(m_home->prompt().texts().isEmpty(), qPrintable(m_home->prompt().texts().join('|')));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1].first, QStringLiteral("TFEditPerson"));
    QCOMPARE(opened[1].second.value(QStringLiteral("customId")).toLongLong(), id);
}

void tst_CardWindows::cancelCard_data()
{
    QTest::addColumn<QString>("customerCard");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("cancelled");
    // Cancelling shows the balance before it is cleared, here 10.00 and 2 uses.
    const QString question =
        QStringLiteral("卡余金额：10.00  卡余次数：2\r\n\r\n注销后卡中的金额和次数清零，请退还给客户。确定注销吗？");
    QTest::newRow("cancelled") << Serial << value(1000, 2) << QList<int>{Prompt::Yes}
                               << QStringList{question, "会员卡注销完成。"} << true;
    // Declining leaves record, card and log unchanged.
    QTest::newRow("operator declines") << Serial << value(1000, 2) << QList<int>{Prompt::No} << QStringList{question}
                                       << false;
    // The card holds 12.00 where the record says 10.00: the log first brings the record to the card.
    QTest::newRow("record differs")
        << Serial << value(1200, 2) << QList<int>{Prompt::Yes, Prompt::Yes}
        << QStringList{"数据库中的数据与卡的数据不一致：\r\n数据库中的目前金额：10.00，卡中金额：12.00\r\n"
                       "数据库中的目前次数：2，卡中次数：2\r\n\r\n以卡中数据为准注销吗？",
                       "卡余金额：12.00  卡余次数：2\r\n\r\n注销后卡中的金额和次数清零，请退还给客户。确定注销吗？",
                       "会员卡注销完成。"}
        << true;
}

void tst_CardWindows::cancelCard()
{
    QFETCH(QString, customerCard);
    QFETCH(QString, card);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, expected);
    QFETCH(bool, cancelled);
    const qint64 id = addCustomer(1000, 2, customerCard);
    putCard(card);
    {
        // The cancelCard argument turns the top-up window into cancellation, with another title,
        // no money field and its own save button.
        TFSaveMoney w({{QStringLiteral("customId"), id}, {QStringLiteral("cancelCard"), true}});
        QCOMPARE(w.windowTitle(), QStringLiteral("会员卡注销"));
        QVERIFY(!w.moneyEdit()->isVisibleTo(&w));
        w.button(QStringLiteral("BB_check"))->click();
        QCOMPARE(m_home->prompt().texts(), QStringList{"请放上卡"});
        m_home->prompt().clear();
        for (int a : answers)
            m_home->prompt().plan({Prompt::Answer(a)});
        QCOMPARE(w.button(QStringLiteral("BB_save"))->text(), QStringLiteral("注销卡(&S)"));
        w.button(QStringLiteral("BB_save"))->click();
        QCOMPARE(m_home->prompt().texts(), expected);
        // Closing reports Accepted only when the card was cancelled.
        w.findChild<QPushButton *>(QStringLiteral("BB_close"))->click();
        QCOMPARE(w.result(), cancelled ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT RemainMoney, RemainCount, MyField12, AlarmContent FROM S_CustomInfo "
                                           "WHERE CustomId = ?"),
                            {id});
    QVERIFY(q.next());
    // Money back to fen from yuan: 0 after cancellation, else the starting 1000.
    QCOMPARE(Money::toFen(q.value(0).toDouble()), cancelled ? qint64(0) : qint64(1000));
    QCOMPARE(q.value(1).toLongLong(), cancelled ? qint64(0) : qint64(2));
    // Cancellation clears the card number and switches the customer to the kind without card
    // functions.
    QCOMPARE(q.value(2).toString(), cancelled ? QString() : Serial);
    QCOMPARE(q.value(3).toString(),
             cancelled ? QStringLiteral("不使用会员卡功能") : QStringLiteral("刷卡自动扣金额和次数"));
    // The card's value block is zeroed.
    QCOMPARE(cardValue(), cancelled ? Zero32 : card);
    verifyLogAddsUp(id, 1000, 2);
    // One log row with flag -1 records the drop to zero and the card type going from 2 to 0.
    QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog WHERE CustomID = ? AND LogFlag = -1 AND NewMoney = 0 "
                        "AND NewCounter = 0 AND OldCardType = 2 AND newCardType = 0",
                        {id}),
             qint64(cancelled ? 1 : 0));
    if (cancelled) {
        // The card is free for another customer now.
        const qint64 other = addCustomer(0, 0, QString());
        // A reader from the card desk checks that a customer without a card may now take this
        // card.
        const auto reader = CardDesk::reader();
        QString error;
        QVERIFY2(CardTopUp(reader.get()).check({other, QString(), 0, 0}, &error), qPrintable(error));
    }
}

void tst_CardWindows::swipeDuringTopUpIsIgnored()
{
    // Record and card agree at 10.00 x2.
    const qint64 id = addCustomer(1000, 2);
    putCard(value(1000, 2));
    QList<QString> opened;
    // Any window the watcher opens is recorded; none should be.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &, QWidget *) {
        opened << name;
        return int(QDialog::Rejected);
    });
    // The watcher listens on the same card link the window uses.
    CardSwipeWatcher watcher(DeviceHub::instance().card());
    QSignalSpy reports(DeviceHub::instance().card(), &CardLink::cardReported);
    const int before = frameCount();
    {
        TFSaveMoney w({{QStringLiteral("customId"), id}});
        // The reader reports a card in the middle of reading and of writing the value block.
        onSim([this] { m_sim->reportBefore = {0x20, 0x21}; });
        w.button(QStringLiteral("BB_check"))->click();
        w.moneyEdit()->setText(QStringLiteral("5.00"));
        // Adding 5.00 takes the card to 15.00.
        w.button(QStringLiteral("BB_save"))->click();
        // Early reports stop before the window closes.
        onSim([this] { m_sim->reportBefore.clear(); });
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("充值完成。"));
        // Both the read and the write drew a report, at least two in all.
        QTRY_VERIFY(reports.size() >= 2);
        // Queued signals are delivered here so the watcher has had its chance to react.
        QCoreApplication::sendPostedEvents();
        // While the window holds the card desk, the watcher opens nothing.
        QVERIFY(opened.isEmpty());
    }
    QCOMPARE(cardValue(), value(1500, 2));
    QCOMPARE(CardLedger::balance(id).fen, qint64(1500));
    verifyLogAddsUp(id, 1000, 2);
    // Nothing but the window's own exchange went to the reader: the watcher started none of its own.
    QTRY_COMPARE(framesSince(before).last(), QStringLiteral("021326"));
    // Only one 0101, the window's own on closing.
    QCOMPARE(framesSince(before).count(QStringLiteral("0101")), 1);
}

void tst_CardWindows::swipeOpensTheCustomer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("holders");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<qint64>("newFen");
    QTest::addColumn<qint64>("newUses");
    QTest::newRow("automatic type deducts")
        << QStringLiteral("刷卡自动扣金额和次数") << 1 << "TFEditPerson"
        << QStringList{"扣款：12.50，余额：37.50\r\n扣次数：1，余次数：4"} << qint64(3750) << qint64(4);
    QTest::newRow("identification only") << QStringLiteral("会员卡仅用于身份识别") << 1 << "TFEditPerson"
                                         << QStringList{} << qint64(5000) << qint64(5);
    QTest::newRow("two holders: search") << QStringLiteral("刷卡自动扣金额和次数") << 2 << "TFSearchPerson"
                                         << QStringList{} << qint64(5000) << qint64(5);
    QTest::newRow("unknown card") << QStringLiteral("刷卡自动扣金额和次数") << 0 << QString()
                                  << QStringList{"数据库中不存在该卡！"} << qint64(5000) << qint64(5);
}

void tst_CardWindows::swipeOpensTheCustomer()
{
    QFETCH(QString, kind);
    QFETCH(int, holders);
    QFETCH(QString, window);
    QFETCH(QStringList, messages);
    QFETCH(qint64, newFen);
    QFETCH(qint64, newUses);
    // With no holders the customer gets another card, so nobody holds the swiped serial.
    const qint64 id = addCustomer(5000, 5, holders ? Serial : QStringLiteral("00000001"), kind);
    // 12.50 and 1 use per swipe, with the record's end date a year ahead.
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET realDef1 = 12.5, intDef = 1, endDate = ? WHERE CustomId = ?"),
             {QDate::currentDate().addYears(1).toString(Qt::ISODate), id});
    // With two holders a second customer also carries the serial.
    const qint64 other = holders == 2 ? addCustomer(0, 0, Serial) : 0;
    struct Opened {
        QString name;
        QVariantMap args;
    };
    QList<Opened> opened;
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        opened.append({name, args});
        return int(QDialog::Rejected);
    });
    CardSwipeWatcher watcher(DeviceHub::instance().card());
    onSim([this] {
        // Info block: top-up 260101, expiry a year on.
        m_sim->setBlock(
            45, QByteArray::fromHex((QStringLiteral("260101") + QDate::currentDate().addYears(1).toString("yyMMdd") +
                                     QString(20, QLatin1Char('0')))
                                        .toLatin1()));
        m_sim->setBlock(32, QByteArray::fromHex(value(5000, 5).toLatin1()));
        m_sim->setBlock(36, QByteArray::fromHex(value(5000, 5).toLatin1()));
        // Taking the card away and putting it back makes the detecting reader send a fresh report.
        m_sim->placeCard({});
        m_sim->placeCard(Serial.toLatin1()); // the reader is detecting: it reports the card
    });
    // An unknown card only shows a message; the other rows each open one window.
    if (window.isEmpty())
        QTRY_VERIFY(!m_home->prompt().texts().isEmpty());
    else
        QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(m_home->prompt().texts(), messages);
    if (!window.isEmpty()) {
        QCOMPARE(opened[0].name, window);
        // One holder opens that customer's editor; two open a search with both ids in insert
        // order.
        if (holders == 1)
            QCOMPARE(opened[0].args.value(QStringLiteral("customId")).toLongLong(), id);
        else
            QCOMPARE(opened[0].args.value(QStringLiteral("customIds")).toList(), (QVariantList{id, other}));
    }
    const CardLedger::Balance b = CardLedger::balance(id);
    QCOMPARE(b.fen, newFen);
    QCOMPARE(b.uses, newUses);
    // The card follows the record: 37.50 x4 after a deduction, else 50.00 x5 unchanged.
    QCOMPARE(cardValue(), value(newFen, newUses));
    verifyLogAddsUp(id, 5000, 5);
    // The reader is back to detecting cards.
    QTRY_VERIFY(framesSince(0).last() == QStringLiteral("021326"));
}

void tst_CardWindows::installedWatcherHandlesSwipes()
{
    // As in the program: the watcher is installed with the windows and attaches to the device hub's reader.
    const qint64 id = addCustomer(0, 0, Serial, QStringLiteral("会员卡仅用于身份识别"));
    // Only opens of the customer editor are counted.
    QList<QVariantMap> opened;
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        if (name == QLatin1String("TFEditPerson"))
            opened << args;
        return int(QDialog::Rejected);
    });
    CardSwipeWatcher::install();
    CardSwipeWatcher::install(); // once only: a second would handle every swipe twice
    // Events posted while installing are delivered before the card is swiped.
    QCoreApplication::sendPostedEvents();
    onSim([this] {
        // Removing and replacing the card produces one report.
        m_sim->placeCard({});
        m_sim->placeCard(Serial.toLatin1());
    });
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0].value(QStringLiteral("customId")).toLongLong(), id);
    // A further 300 ms shows no second open arrives.
    QTest::qWait(300);
    QCOMPARE(opened.size(), 1);
}

// QTEST_MAIN, unlike the other card tests, creates an application that can show the windows under
// test.
QTEST_MAIN(tst_CardWindows)
#include "tst_CardWindows.moc"
