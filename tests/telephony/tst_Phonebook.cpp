/*
 * Drives the phonebook's download and write paths end to end against SimSmsPhone, a simulated
 * phone on a pseudo-terminal. init opens it as DeviceHub's Phone line at 9600 baud, and cleanup
 * closes it. The work runs on DeviceHub's worker while the test thread spins the event loop in
 * QTRY waits, and that spinning is what lets the simulated phone answer; download, writeAll and at
 * each wrap this start-then-wait pattern. Each test checks three things: the returned Download or
 * WriteResult values, what SimPhonebook saw (reads, writes, commands, storage), and the copy in
 * S_MobilePB read through storedRows or MobilePhonebook::entries. init resets both tables, the
 * garbled-name switch and the character set, so every test starts from the same state.
 */
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "customers/CategoryTree.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/MobilePhonebook.h"
#include "telephony/PhoneHold.h"
#include "telephony/PhonebookLink.h"

#include <QtTest>

using Entry = MobilePhonebook::Entry;

// The phonebook's download and changes against a simulated phone on a real pseudo-terminal, through the same
// worker path the windows use, and the copy in S_MobilePB.
class tst_Phonebook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void sparseSimIsReadCompletely_data();
    void sparseSimIsReadCompletely();
    void longGapStopsTheReadAndSaysSo_data();
    void longGapStopsTheReadAndSaysSo();
    void failedReadKeepsThePreviousCopy_data();
    void failedReadKeepsThePreviousCopy();
    void namesAndNumbersAreDecoded_data();
    void namesAndNumbersAreDecoded();
    void heldPhoneRefusesTheDownload();
    void writesAsThePhoneExpects_data();
    void writesAsThePhoneExpects();
    void refusedWritesLeaveThePhoneAlone_data();
    void refusedWritesLeaveThePhoneAlone();
    void deleteRemovesFromPhoneAndCopy();
    void saveAllTwiceSavesEachOnce();

private:
    // Starts a download of one storage and blocks until its callback fires or 120 s pass. On a
    // timeout the test fails and a default Download is returned.
    PhonebookLink::Download download(const QString &storage = QStringLiteral("SM"));
    // Runs the writes as one batch and returns the results the link reports once all are done.
    QList<PhonebookLink::WriteResult> writeAll(const QList<PhonebookLink::Write> &writes);
    bool at(const QByteArray &command);
    void useCharset(bool ucs2);
    static QStringList storedRows();

    TestHome *m_home = nullptr;
    // A new simulated phone for each test, created in init and deleted in cleanup.
    SimSmsPhone *m_phone = nullptr;
};

void tst_Phonebook::initTestCase()
{
    m_home = new TestHome;
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_Phonebook::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    delete std::exchange(m_home, nullptr);
}

void tst_Phonebook::init()
{
    // Both tables are emptied so rows from earlier tests never count.
    Sql::run(QStringLiteral("DELETE FROM S_MobilePB"));
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    // The garbled-name switch is stored, not per call, so it is reset here;
    // namesAndNumbersAreDecoded turns it on for some rows.
    QVERIFY(MobilePhonebook::setGarbledNames(false));
    // A fresh phone means its phonebooks, read log, write count and command log all start empty.
    m_phone = new SimSmsPhone;
    QVERIFY(m_phone->isValid());
    QString why;
    // When the line cannot open, why receives the reason and is printed with the failure.
    QVERIFY2(DeviceHub::instance().openLine(DeviceHub::Line::Phone, m_phone->devicePath(), 9600, &why),
             qPrintable(why));
    // Every test starts in GSM text mode unless it switches to UCS2 itself.
    useCharset(false);
}

void tst_Phonebook::cleanup()
{
    // The line is closed before the phone behind its pseudo-terminal is deleted.
    DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
    delete std::exchange(m_phone, nullptr);
}

PhonebookLink::Download tst_Phonebook::download(const QString &storage)
{
    PhonebookLink::Download result;
    bool done = false;
    QObject context;
    PhonebookLink::startDownload(&context, storage, {}, [&](const PhonebookLink::Download &d) {
        result = d;
        done = true;
    });
    // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function when it fails, so it sits in a
    // void lambda and this helper can still return its value. While waiting it processes events,
    // which lets the worker's reply arrive.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 120000); }();
    return result;
}

QList<PhonebookLink::WriteResult> tst_Phonebook::writeAll(const QList<PhonebookLink::Write> &writes)
{
    QList<PhonebookLink::WriteResult> result;
    bool done = false;
    QObject context;
    PhonebookLink::startWrites(&context, writes, [&](const QList<PhonebookLink::WriteResult> &r) {
        result = r;
        done = true;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 60000); }();
    return result;
}

// A command of the test's own, from a worker, while this thread lets the simulated phone answer.
bool tst_Phonebook::at(const QByteArray &command)
{
    // Stays empty until the worker's reply arrives. A timeout leaves it empty, and at then returns
    // false.
    std::optional<bool> ok;
    QObject context;
    // execute runs on the worker with a 6 s command timeout, and only its ok() travels back as a
    // QVariant.
    DeviceHub::instance().runInBackground(
        [command] { return QVariant(DeviceHub::instance().phone()->execute(command, 6000).ok()); }, &context,
        [&](const QVariant &v) { ok = v.toBool(); });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 30000); }();
    return ok.value_or(false);
}

// The phone's character set and what the link learnt of it, as the link's start leaves them.
void tst_Phonebook::useCharset(bool ucs2)
{
    // The phone must accept the character-set command before the link's recorded state is changed
    // to match.
    QVERIFY(at(ucs2 ? "AT+CSCS=\"UCS2\"" : "AT+CSCS=\"GSM\""));
    // The link reads this flag when it encodes names, so the flag must agree with what the phone
    // was just set to.
    DeviceHub::instance().updateState([ucs2](CommState &s) { s.ucs2Charset = ucs2; });
}

QStringList tst_Phonebook::storedRows()
{
    QStringList rows;
    QSqlQuery q = Sql::exec(QStringLiteral(
        "SELECT SaveEquip, Position, mobileNo, CustomName, MobileType FROM S_MobilePB ORDER BY mobileNo"));
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString()}
                    .join(QLatin1Char('|'));
    return rows;
}

void tst_Phonebook::sparseSimIsReadCompletely_data()
{
    // Every row runs twice: once with the phone answering ranges of positions, once with it
    // answering one position per request.
    QTest::addColumn<bool>("rangeReads");
    QTest::newRow("ranges") << true;
    QTest::newRow("one position at a time") << false;
}

// Three entries at 1, 5 and 9 of 250 positions: all are read and the read ends with the last of them.
void tst_Phonebook::sparseSimIsReadCompletely()
{
    QFETCH(bool, rangeReads);
    SimPhonebook &book = m_phone->phonebooks();
    book.setRangeReads(rangeReads);
    book.set("SM", 1, QStringLiteral("13812345678"), QStringLiteral("Zhang"));
    book.set("SM", 5, QStringLiteral("13012345678"), QStringLiteral("Li"));
    book.set("SM", 9, QStringLiteral("18912345678"), QStringLiteral("Wang"));
    // The ME entry sits in another storage, so a SIM download must not see it.
    book.set("ME", 2, QStringLiteral("10086"), QStringLiteral("phone only"));

    const PhonebookLink::Download d = download();
    QVERIFY2(d.ok, qPrintable(d.error));
    // used is the phone's count of occupied positions, and read is how many were fetched. When
    // they are equal, the shortfall text is empty.
    QCOMPARE(d.used, 3);
    QCOMPARE(d.read, 3);
    QVERIFY(d.shortfall().isEmpty());
    int lastAsked = 0;
    for (const auto &r : book.reads())
        lastAsked = qMax(lastAsked, r.first);
    // Scans every request the phone received for the highest starting index.
    QCOMPARE(lastAsked, rangeReads ? 1 : 9); // nothing asked for after the read that brought index 9
    // The rows are sorted by number, and each number's prefix decides its type column.
    QCOMPARE(storedRows(), (QStringList{QStringLiteral("SIM卡|5|13012345678|Li|联通"),
                                        QStringLiteral("SIM卡|1|13812345678|Zhang|移动"),
                                        QStringLiteral("SIM卡|9|18912345678|Wang|电信")}));

    // The phone's own storage replaces the SIM's copy.
    const PhonebookLink::Download me = download(QStringLiteral("ME"));
    QVERIFY2(me.ok, qPrintable(me.error));
    QCOMPARE(storedRows(), QStringList{QStringLiteral("手机|2|10086|phone only|未知")});
}

void tst_Phonebook::longGapStopsTheReadAndSaysSo_data()
{
    QTest::addColumn<bool>("rangeReads");
    QTest::newRow("ranges") << true;
    QTest::newRow("one position at a time") << false;
}

// More than ten empty positions in a row end the read: what was read is kept, and the shortfall is told.
void tst_Phonebook::longGapStopsTheReadAndSaysSo()
{
    QFETCH(bool, rangeReads);
    SimPhonebook &book = m_phone->phonebooks();
    book.setRangeReads(rangeReads);
    book.set("SM", 1, QStringLiteral("13800000001"), QStringLiteral("A"));
    book.set("SM", 2, QStringLiteral("13800000002"), QStringLiteral("B"));
    // Positions 3 to 13 are empty, 11 in a row, which is one more than the read tolerates.
    book.set("SM", 14, QStringLiteral("13800000014"), QStringLiteral("C")); // 11 empty positions before it

    const PhonebookLink::Download d = download();
    QVERIFY2(d.ok, qPrintable(d.error));
    // The entry at 14 is never reached: 2 of the 3 used positions are read, yet the download still
    // counts as ok, and stopped is set.
    QCOMPARE(d.read, 2);
    QCOMPARE(d.used, 3);
    QVERIFY(d.stopped);
    QVERIFY2(d.shortfall().contains(QStringLiteral("读取 2 / 3 条")), qPrintable(d.shortfall()));
    QCOMPARE(storedRows().size(), 2);
    if (!rangeReads)
        QCOMPARE(book.reads().last().first, 13); // the eleventh miss in a row

    // Ten empty positions are not enough to stop.
    book.storage("SM").remove(14);
    book.set("SM", 13, QStringLiteral("13800000013"), QStringLiteral("C"));
    const PhonebookLink::Download again = download();
    QCOMPARE(again.read, 3);
    QVERIFY(again.shortfall().isEmpty());
}

void tst_Phonebook::failedReadKeepsThePreviousCopy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("nothing readable") << QStringLiteral("far");
    QTest::newRow("silent phone") << QStringLiteral("silent");
    QTest::newRow("unknown storage") << QStringLiteral("storage");
}

void tst_Phonebook::failedReadKeepsThePreviousCopy()
{
    QFETCH(QString, fault);
    m_phone->phonebooks().set("SM", 1, QStringLiteral("13812345678"), QStringLiteral("Kept"));
    // A first good download stores one row, which every fault below must leave in place.
    QVERIFY(download().ok);
    const QStringList before = storedRows();
    QCOMPARE(before.size(), 1);

    QString storage = QStringLiteral("SM");
    // The SIM storage is emptied before each fault is set up. The third fault asks for a storage
    // name the phone does not have.
    m_phone->phonebooks().storage("SM").clear();
    if (fault == QLatin1String("far"))
        m_phone->phonebooks().set("SM", 40, QStringLiteral("13800000040"), QStringLiteral("Far"));
    else if (fault == QLatin1String("silent"))
        m_phone->setSilent(true);
    else
        storage = QStringLiteral("FD");
    const PhonebookLink::Download d = download(storage);
    QVERIFY(!d.ok);
    QVERIFY(!d.error.isEmpty());
    if (fault == QLatin1String("far"))
        QVERIFY2(d.error.contains(QStringLiteral("读取 0 / 1 条")), qPrintable(d.error));
    QCOMPARE(storedRows(), before);
}

void tst_Phonebook::namesAndNumbersAreDecoded_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<bool>("garbled");
    QTest::addColumn<bool>("hexNumbers");
    QTest::addColumn<QString>("name");       // as the SIM holds it; empty: rawName is sent
    QTest::addColumn<QByteArray>("rawName"); // bytes the phone sends whatever its character set
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedNumber");

    const QByteArray utf8 = QStringLiteral("李四").toUtf8();
    QTest::newRow("apostrophe as text") << false << false << false << QStringLiteral("O'Brien") << QByteArray()
                                        << QStringLiteral("13812345678") << QStringLiteral("O'Brien")
                                        << QStringLiteral("13812345678");
    QTest::newRow("UCS2 name with apostrophe")
        << true << false << false << QStringLiteral("王'五") << QByteArray() << QStringLiteral("13812345678")
        << QStringLiteral("王'五") << QStringLiteral("13812345678");
    QTest::newRow("UCS2 plus number") << true << false << true << QStringLiteral("张三") << QByteArray()
                                      << QStringLiteral("+8613812345678") << QStringLiteral("张三")
                                      << QStringLiteral("+8613812345678");
    // With the switch off, raw UTF-8 bytes read in UCS2 mode are stored as their Latin-1
    // characters with '!' appended. With the switch on, they are decoded back to the original
    // name.
    QTest::newRow("UTF-8 name, switch off") << true << false << false << QString() << utf8 << QStringLiteral("10086")
                                            << QString::fromLatin1(utf8) + u'!' << QStringLiteral("10086");
    QTest::newRow("UTF-8 name, switch on") << true << true << false << QString() << utf8 << QStringLiteral("10086")
                                           << QStringLiteral("李四") << QStringLiteral("10086");
    QTest::newRow("UCS2 name, switch on")
        << true << true << false << QStringLiteral("张三") << QByteArray() << QStringLiteral("10086")
        << QStringLiteral("张三") << QStringLiteral("10086");
    // Bytes that are not valid UTF-8 are stored as their Latin-1 characters followed by '*'.
    QTest::newRow("bytes that are no UTF-8")
        << false << false << false << QString() << QByteArray("\xc0\xee") << QStringLiteral("10086")
        << QStringLiteral("\u00c0\u00ee*") << QStringLiteral("10086");
}

void tst_Phonebook::namesAndNumbersAreDecoded()
{
    QFETCH(bool, ucs2);
    QFETCH(bool, garbled);
    QFETCH(bool, hexNumbers);
    QFETCH(QString, name);
    QFETCH(QByteArray, rawName);
    QFETCH(QString, number);
    QFETCH(QString, storedName);
    QFETCH(QString, storedNumber);
    useCharset(ucs2);
    QVERIFY(MobilePhonebook::setGarbledNames(garbled));
    SimPhonebook &book = m_phone->phonebooks();
    // The simulated phone sends numbers in UCS2 form when this is set; the stored number must
    // still be plain text with its plus.
    book.setUcs2Numbers(hexNumbers);
    // An empty rawName stores a normal name; otherwise the phone sends the given bytes whatever
    // its character set.
    if (rawName.isEmpty())
        book.set("SM", 7, number, name);
    else
        book.setRawName("SM", 7, number, rawName);

    const PhonebookLink::Download d = download();
    QVERIFY2(d.ok, qPrintable(d.error));
    const QList<Entry> stored = MobilePhonebook::entries();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].customName, storedName);
    QCOMPARE(stored[0].mobileNo, storedNumber);
    // The entry keeps its SIM position, 7.
    QCOMPARE(stored[0].position, 7);
}

void tst_Phonebook::heldPhoneRefusesTheDownload()
{
    m_phone->phonebooks().set("SM", 1, QStringLiteral("13812345678"), QStringLiteral("A"));
    // The hold marks the phone busy under a task label and lasts until sender goes out of scope at
    // the end of the test.
    PhoneHold sender = DeviceHub::instance().phone()->tryHold(QStringLiteral("发送短信"));
    QVERIFY(sender.isHeld());
    const PhonebookLink::Download d = download();
    QVERIFY(!d.ok);
    // The download fails with the phone's busy message, which names the holding task, and no read
    // request reaches the phone.
    QCOMPARE(d.error, DeviceHub::instance().phone()->busyMessage());
    QVERIFY(d.error.contains(QStringLiteral("发送短信")));
    QVERIFY(m_phone->phonebooks().reads().isEmpty());
    // A delete made while the phone is held fails too, and no write reaches the phone. Since no
    // download succeeded, nothing is stored.
    const QList<PhonebookLink::WriteResult> w =
        writeAll({{PhonebookLink::Write::Action::Delete, Entry{1, QStringLiteral("SM"), {}, {}, {}}}});
    QVERIFY(!w.value(0).ok);
    QCOMPARE(m_phone->phonebooks().writes(), 0);
    QVERIFY(storedRows().isEmpty());
}

void tst_Phonebook::writesAsThePhoneExpects_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("command");
    // In the command, 145 marks a number that starts with '+' and 129 any other number. In UCS2
    // mode the name goes out as hex; in GSM mode it goes out as quoted text, commas and
    // apostrophes included.
    QTest::newRow("UCS2 name, plus number") << true << QStringLiteral("赵六") << QStringLiteral("+8613900000000")
                                            << QByteArray("AT+CPBW=3,\"+8613900000000\",145,\"8D75516D\"");
    QTest::newRow("text name with a comma") << false << QStringLiteral("Tom, Jr") << QStringLiteral("10086")
                                            << QByteArray("AT+CPBW=3,\"10086\",129,\"Tom, Jr\"");
    QTest::newRow("service number") << false << QStringLiteral("O'Neil") << QStringLiteral("*100#")
                                    << QByteArray("AT+CPBW=3,\"*100#\",129,\"O'Neil\"");
}

// The phone takes the change, and the copy follows it.
void tst_Phonebook::writesAsThePhoneExpects()
{
    QFETCH(bool, ucs2);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QByteArray, command);
    useCharset(ucs2);
    m_phone->phonebooks().set("SM", 3, QStringLiteral("13812345678"), QStringLiteral("Old"));
    // The first download stores the old entry, so the edit can be seen replacing it.
    QVERIFY(download().ok);

    const QList<PhonebookLink::WriteResult> r =
        writeAll({{PhonebookLink::Write::Action::Edit, Entry{3, QStringLiteral("SM"), number, name, {}}}});
    QVERIFY2(r.value(0).ok, qPrintable(r.value(0).error));
    // The expected command must appear among all those the phone received; on failure the whole
    // log is printed.
    QVERIFY2(m_phone->commands().contains(command), qPrintable(m_phone->commands().join('\n')));
    // The SIM entry at position 3 and the single stored copy must both carry the new name and
    // number.
    const SimPhonebook::Entry onSim = m_phone->phonebooks().storage("SM").value(3);
    QCOMPARE(onSim.name, name);
    QCOMPARE(onSim.number, number);
    const QList<Entry> stored = MobilePhonebook::entries();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].customName, name);
    QCOMPARE(stored[0].mobileNo, number);
}

void tst_Phonebook::refusedWritesLeaveThePhoneAlone_data()
{
    QTest::addColumn<bool>("ucs2");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("reachesPhone");
    // Only the over-long name is sent, and the phone itself refuses it, so reachesPhone gives one
    // write attempt. Numbers with a dash, a letter, an inner plus or a line end, and text names
    // with a quote or a line end, are rejected before any command goes out.
    QTest::newRow("name too long for the SIM")
        << true << QStringLiteral("一二三四五六七八九十一二三四五") << QStringLiteral("13812345678") << true;
    QTest::newRow("dash in number") << true << QStringLiteral("A") << QStringLiteral("138-1234") << false;
    QTest::newRow("letter in number") << true << QStringLiteral("A") << QStringLiteral("1381234567a") << false;
    QTest::newRow("plus inside number") << true << QStringLiteral("A") << QStringLiteral("138+12345") << false;
    QTest::newRow("command in number") << true << QStringLiteral("A") << QStringLiteral("1\r\nAT+CPBW=1") << false;
    QTest::newRow("quote in text name") << false << QStringLiteral("A\",129,\"B") << QStringLiteral("10086") << false;
    QTest::newRow("line end in text name")
        << false << QStringLiteral("A\rAT+CPBW=1") << QStringLiteral("10086") << false;
}

void tst_Phonebook::refusedWritesLeaveThePhoneAlone()
{
    QFETCH(bool, ucs2);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(bool, reachesPhone);
    useCharset(ucs2);
    m_phone->phonebooks().set("SM", 1, QStringLiteral("13812345678"), QStringLiteral("Old"));
    QVERIFY(download().ok);
    const QStringList before = storedRows();

    const QList<PhonebookLink::WriteResult> r =
        writeAll({{PhonebookLink::Write::Action::Edit, Entry{1, QStringLiteral("SM"), number, name, {}}}});
    QVERIFY(!r.value(0).ok);
    // Every refusal gives the same message, whichever check failed.
    QCOMPARE(r.value(0).error, QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。"));
    QCOMPARE(m_phone->phonebooks().writes(), reachesPhone ? 1 : 0);
    // The SIM still holds its one entry under the old name, and the stored copy is unchanged.
    QCOMPARE(m_phone->phonebooks().storage("SM").value(1).name, QStringLiteral("Old"));
    QCOMPARE(m_phone->phonebooks().storage("SM").size(), 1);
    QCOMPARE(storedRows(), before);
}

void tst_Phonebook::deleteRemovesFromPhoneAndCopy()
{
    SimPhonebook &book = m_phone->phonebooks();
    book.set("SM", 1, QStringLiteral("13800000001"), QStringLiteral("A"));
    book.set("SM", 2, QStringLiteral("13800000002"), QStringLiteral("B"));
    book.set("SM", 3, QStringLiteral("13800000003"), QStringLiteral("C"));
    QVERIFY(download().ok);
    // Two deletes in one batch, each with its own result; only position and storage are filled in
    // for a delete.
    const QList<PhonebookLink::WriteResult> r =
        writeAll({{PhonebookLink::Write::Action::Delete, Entry{1, QStringLiteral("SM"), {}, {}, {}}},
                  {PhonebookLink::Write::Action::Delete, Entry{3, QStringLiteral("SM"), {}, {}, {}}}});
    QCOMPARE(r.size(), 2);
    QVERIFY(r[0].ok && r[1].ok);
    // Only position 2 remains, on the SIM and in the copy.
    QCOMPARE(book.storage("SM").keys(), QList<int>{2});
    QCOMPARE(storedRows(), QStringList{QStringLiteral("SIM卡|2|13800000002|B|移动")});
}

// Entries whose number a customer has already are repeats; a second run saves nothing new.
void tst_Phonebook::saveAllTwiceSavesEachOnce()
{
    SimPhonebook &book = m_phone->phonebooks();
    book.set("SM", 1, QStringLiteral("13800000001"), QStringLiteral("O'Hara"));
    book.set("SM", 2, QStringLiteral("13000000002"), QStringLiteral("B"));
    // Position 3 repeats position 1's number. Position 4's number belongs to the customer inserted
    // below.
    book.set("SM", 3, QStringLiteral("13800000001"), QStringLiteral("same number"));
    book.set("SM", 4, QStringLiteral("13900000004"), QStringLiteral("known"));
    QVERIFY(download().ok);
    // The category node the saved customers are filed under.
    const qint64 node = CategoryTree::ensureFirst();
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (nodeId, CustomName, mobileNo) VALUES (?, ?, ?)"),
             {node, QStringLiteral("已有客户"), QStringLiteral("13900000004")});

    // A missing category saves nothing at all.
    QVERIFY_THROWS_EXCEPTION(DbError, MobilePhonebook::saveAllAsCustomers(node + 1000));
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")), 1);

    const MobilePhonebook::SaveResult first = MobilePhonebook::saveAllAsCustomers(node);
    // Of the 4 entries, positions 1 and 2 are saved. Position 3 repeats a number saved earlier in
    // this same run, and position 4 matches the existing customer.
    QCOMPARE(first.total, 4);
    QCOMPARE(first.saved, 2);
    QCOMPARE(first.repeated, 2);
    QCOMPARE(first.message(), QStringLiteral("一共操作4条记录，其中：\r\n保存2条，重复2条未保存。"));
    // The saved customer keeps the apostrophe in its name and gets its type from the number, the
    // chosen node and a non-empty current date.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomName, MobileType, nodeId, curDate FROM S_CustomInfo "
                                           "WHERE mobileNo = ?"),
                            {QStringLiteral("13800000001")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("O'Hara"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("移动"));
    QCOMPARE(q.value(2).toLongLong(), node);
    QVERIFY(!q.value(3).toString().isEmpty());

    // A second run finds every number already present, giving 4 repeats, and the table stays at 1
    // + 2 = 3 rows.
    const MobilePhonebook::SaveResult second = MobilePhonebook::saveAllAsCustomers(node);
    QCOMPARE(second.saved, 0);
    QCOMPARE(second.repeated, 4);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")), 3);
}

QTEST_MAIN(tst_Phonebook)
#include "tst_Phonebook.moc"
