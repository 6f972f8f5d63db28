/*
 * Tests the SMS download into a real database file from a simulated phone on a pseudo-terminal, in
 * PDU and text modes. deliver builds SMS-DELIVER hex, with concatenation headers for long
 * messages, and putMessage places it in a named store at an index; download runs
 * SmsInbox::download on a worker thread that first takes a hold on the phone and sets the message
 * format and character set. rows and contents read Receive_sms back in sms_id order, so their
 * order is the order rows were stored. Other tests cover the number and carrier rules,
 * SmsInbox::start with its callbacks, the phone hold that blocks a download, and the report texts.
 */
#include "ScaledClock.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "common/AppHome.h"
#include "data/Db.h"
#include "data/Sql.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/ReceivedSms.h"
#include "telephony/SmsInbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Pads an odd digit count with 'F' and swaps each pair, e.g. "10086" gives "0180F6".
QByteArray swapped(QByteArray digits)
{
    if (digits.size() % 2)
        digits += 'F';
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        std::swap(digits[i], digits[i + 1]);
    return digits;
}

// Low byte as two uppercase hex digits; hexOctet(0x1234) gives "34".
QByteArray hexOctet(int v)
{
    return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// A UCS2 SMS-DELIVER as a phone stores it, centre block first. stamp is "yyMMddhhmmss"; a reference above 255 goes
// in the 16-bit concatenation element.
QByteArray deliver(const QString &number, const QString &text, const QByteArray &stamp = "261214102030",
                   int reference = 0, int part = 0, int count = 0)
{
    QByteArray digits = number.toLatin1();
    const bool intl = digits.startsWith('+');
    if (intl)
        digits.remove(0, 1);
    QByteArray ud;
    // Only a part of a long message (count above 0) gets the header, placed before the text.
    if (count > 0) {
        // For reference 0x1234, count 3 and part 2 the 16-bit form gives "0608041234" + "03" +
        // "02"; the 8-bit form keeps one reference octet.
        ud = reference > 255
                 ? "060804" + hexOctet(reference >> 8) + hexOctet(reference) + hexOctet(count) + hexOctet(part)
                 : "050003" + hexOctet(reference) + hexOctet(count) + hexOctet(part);
    }
    for (const QChar c : text)
        ud += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    // The first octet differs when a header is present; the user-data length counts header and
    // text octets, e.g. an 8-bit header plus "甲" gives 8, "08".
    const QByteArray tpdu = (count > 0 ? "40" : "04") + hexOctet(int(digits.size())) + (intl ? "91" : "81") +
                            swapped(digits) + "0008" + swapped(stamp + "23").left(14) + hexOctet(int(ud.size() / 2)) +
                            ud;
    // The same fixed prefix goes before every message.
    return "0891683108100005F0" + tpdu;
}

// Receive_sms columns as strings, in the order rows selects them.
struct RowText {
    QString number, time, content, type, node, name, company;
};

// Ordered by sms_id, so the list follows the order in which rows were inserted.
QList<RowText> rows()
{
    QList<RowText> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT MobileNo, sms_time, sms_content, MobileType, nodeName, CustomName, "
                                           "CustomCompany FROM Receive_sms ORDER BY sms_id"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    return out;
}

QStringList contents()
{
    QStringList out;
    for (const RowText &r : rows())
        out << r.content;
    return out;
}

} // namespace

// The download from a simulated phone on a real pseudo-terminal into a real database file.
class tst_SmsInbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void numberTimeAndCarrierRules_data();
    void numberTimeAndCarrierRules();
    void senderMatchedToCustomer_data();
    void senderMatchedToCustomer();
    void independentFixturesStoredOnce();
    void sameMessageInTwoStores_data();
    void sameMessageInTwoStores();
    void sameSecondStaysApart();
    void longMessageJoined_data();
    void longMessageJoined();
    void failedInsertStaysOnPhone_data();
    void failedInsertStaysOnPhone();
    void textModeUnderUcs2();
    void unfinishedListingIsUsed_data();
    void unfinishedListingIsUsed();
    void refusedStoreIsSkipped();
    void refusedWhileSenderHoldsPhone();
    void startRunsOffTheInterfaceThread();
    void resultTexts_data();
    void resultTexts();

private:
    // Returns only after the worker has finished.
    SmsInbox::Result download(bool deleteAfter);
    // The phone is put in text mode and the character set before each download, as a phone that refuses PDU
    // mode is left by the program.
    void useTextMode(const QByteArray &charset)
    {
        m_textMode = true;
        m_charset = charset;
    }

    TestHome *m_home = nullptr;
    // Given to DeviceHub once and kept alive until the hub is shut down.
    ScaledClock m_deviceClock{0.02, 3000};
    QPointer<SimSmsPhone> m_phone;
    bool m_textMode = false;
    // init resets both fields, so text mode lasts for one test only.
    QByteArray m_charset = "UCS2";
};

void tst_SmsInbox::initTestCase()
{
    m_home = new TestHome;
    DeviceHub::instance().setClock(&m_deviceClock);
}

void tst_SmsInbox::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    delete std::exchange(m_home, nullptr);
}

// Each test starts with empty tables and a new simulated phone.
void tst_SmsInbox::init()
{
    for (const char *t : {"Receive_sms", "S_SmsPart", "S_CustomInfo", "S_ClassType"})
        Sql::run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    m_textMode = false;
    m_charset = "UCS2";
    m_phone = new SimSmsPhone;
    QVERIFY(m_phone->isValid());
    QString why;
    // Unlike the window test, the line is opened here directly, and the reason is shown if it
    // fails.
    QVERIFY2(DeviceHub::instance().openLine(DeviceHub::Line::Phone, m_phone->devicePath(), 9600, &why),
             qPrintable(why));
}

void tst_SmsInbox::cleanup()
{
    DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
    delete m_phone.data();
}

// Runs the download on a worker thread (as the program does) while this thread runs the simulated phone.
SmsInbox::Result tst_SmsInbox::download(bool deleteAfter)
{
    SmsInbox::Result result;
    // Copied to locals so the worker lambda captures values, not members.
    const bool textMode = m_textMode;
    const QByteArray charset = m_charset;
    // result is captured by reference; it is read only after the finished signal.
    QThread *worker = QThread::create([&result, deleteAfter, textMode, charset] {
        AtChannel &phone = *DeviceHub::instance().phone();
        // The download runs under this hold, labelled "下载短信".
        PhoneHold hold = phone.tryHold(QStringLiteral("下载短信"));
        // CMGF and CSCS are sent under the same hold before the download itself.
        phone.execute(AtCommand(textMode ? "AT+CMGF=1" : "AT+CMGF=0", 6000), &hold);
        phone.execute(AtCommand("AT+CSCS=\"" + charset + '"', 6000), &hold);
        result = SmsInbox::download(phone, hold, deleteAfter);
        Db::closeConnection();
    });
    QSignalSpy finished(worker, &QThread::finished);
    worker->start();
    // A fatal stop instead of a test failure: returning would leave the running worker writing to
    // the local result.
    if (!finished.wait(120000))
        qFatal("the download did not end");
    delete worker;
    return result;
}

void tst_SmsInbox::numberTimeAndCarrierRules_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("carrier");
    // "+86" is dropped; "86" is dropped only when 11 digits follow, so "8610086" stays whole.
    QTest::newRow("+86 dropped") << "+8613012345678"
                                 << "13012345678"
                                 << "联通";
    QTest::newRow("86 before 11 digits dropped") << "8613412345678"
                                                 << "13412345678"
                                                 << "移动";
    QTest::newRow("plain") << "15612345678"
                           << "15612345678"
                           << "联通";
    QTest::newRow("153 counts as 移动") << "15312345678"
                                        << "15312345678"
                                        << "移动";
    QTest::newRow("158") << "15812345678"
                         << "15812345678"
                         << "移动";
    QTest::newRow("133") << "13312345678"
                         << "13312345678"
                         << "电信";
    QTest::newRow("189") << "18912345678"
                         << "18912345678"
                         << "电信";
    QTest::newRow("106 service") << "10690001234"
                                 << "10690001234"
                                 << "小灵通";
    QTest::newRow("other prefix") << "15712345678"
                                  << "15712345678"
                                  << "未知";
    QTest::newRow("86 of a short number kept") << "8610086"
                                               << "8610086"
                                               << "未知";
    QTest::newRow("a name") << "Bank"
                            << "Bank"
                            << "未知";
}

void tst_SmsInbox::numberTimeAndCarrierRules()
{
    QFETCH(QString, listed);
    QFETCH(QString, stored);
    QFETCH(QString, carrier);
    QCOMPARE(ReceivedSms::storedNumber(listed), stored);
    QCOMPARE(ReceivedSms::carrierOf(stored), carrier);

    // These time checks run for every data row: a two-digit year of 26 reads as 2026 and 99 as
    // 1999.
    QCOMPARE(ReceivedSms::smsTime(QStringLiteral("26-12-14 10:20:30")),
             QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)));
    QCOMPARE(ReceivedSms::smsTime(QStringLiteral("99-01-02 03:04:05")).date(), QDate(1999, 1, 2));
    // Month 13 and hour 24 give an invalid time, not a shifted one.
    QVERIFY(!ReceivedSms::smsTime(QStringLiteral("26-13-14 10:20:30")).isValid());
    QVERIFY(!ReceivedSms::smsTime(QStringLiteral("26-12-14 24:00:00")).isValid());
}

void tst_SmsInbox::senderMatchedToCustomer_data()
{
    QTest::addColumn<bool>("textMode");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QString>("carrier");
    // The customer's carrier here differs from the one the prefix alone gives, so the row must
    // take the customer's.
    QTest::newRow("pdu, customer written +86") << false << "+8613912345678" << true << "联通";
    QTest::newRow("text, customer written +86") << true << "+8613912345678" << true << "联通";
    QTest::newRow("pdu, stranger") << false << "13912345678" << false << "移动";
    // In text mode the stranger's "+86" number still stores as 13912345678 and gets 移动 from its
    // prefix.
    QTest::newRow("text, stranger") << true << "+8613912345678" << false << "移动";
}

// A customer's message takes the customer's category, name, company and carrier (even an odd one); a stranger's
// shows "未知" and the carrier of its prefix. Names with quotes reach the database as they are.
void tst_SmsInbox::senderMatchedToCustomer()
{
    QFETCH(bool, textMode);
    QFETCH(QString, listed);
    QFETCH(bool, customer);
    QFETCH(QString, carrier);
    if (customer) {
        // The category's new id becomes the customer's nodeId.
        const qint64 node = Sql::lastInsertId(
            Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName, prentId) VALUES('老客户', 0)")));
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName, CustomCompany, mobileNo, MobileType, nodeId) "
                                "VALUES(?, ?, '13912345678', ?, ?)"),
                 {QStringLiteral("O'Brien 张"), QStringLiteral("岳麓'商行"), carrier, node});
    }
    // Text with a quote and SQL-like words must reach the row unchanged.
    m_phone->putMessage("SM", 4, deliver(listed, QStringLiteral("到店了'; DROP TABLE Receive_sms; --")));
    if (textMode)
        useTextMode("UCS2");
    const SmsInbox::Result r = download(true);
    QVERIFY2(r.linked, qPrintable(r.error));
    QCOMPARE(r.read, 1);
    QCOMPARE(r.stored, 1);
    const QList<RowText> all = rows();
    QCOMPARE(all.size(), 1);
    const RowText &row = all[0];
    QCOMPARE(row.number, QStringLiteral("13912345678"));
    QCOMPARE(row.content, QStringLiteral("到店了'; DROP TABLE Receive_sms; --"));
    // Checks date and time apart, so either separator between them passes.
    QVERIFY2(row.time.startsWith(QLatin1String("2026-12-14")) && row.time.contains(QLatin1String("10:20:30")),
             qPrintable(row.time));
    QCOMPARE(row.type, carrier);
    if (customer)
        QCOMPARE((QStringList{row.node, row.name, row.company}), (QStringList{"老客户", "O'Brien 张", "岳麓'商行"}));
    else
        QCOMPARE((QStringList{row.node, row.name, row.company}), (QStringList{"未知", "未知", "未知"}));
    // Downloaded with delete, so the phone ends empty.
    QCOMPARE(m_phone->storedCount(), 0);
    // newRows holds the row just stored, with the same content.
    QCOMPARE(r.newRows.size(), 1);
    QCOMPARE(r.newRows[0].content, row.content);
}

// DELIVER PDUs written by an independent SMS library, in both stores with gaps: each is stored once with its
// text, long ones joined; a second download finds only duplicates; the raw listing stays private.
void tst_SmsInbox::independentFixturesStoredOnce()
{
    // The script exits with 77 when the gammu module is missing, and prints a JSON array of {text,
    // pdus}, one entry per case; long cases give several PDUs.
    const QString script = QStringLiteral(
        "import sys, json, datetime\n"
        "try:\n    import gammu\nexcept ImportError:\n    sys.exit(77)\n"
        "when = datetime.datetime(2026, 12, 14, 10, 20, 30)\n"
        "def pdus(number, text, unicode, long16=False):\n"
        "    kind = 'ConcatenatedTextLong16bit' if long16 else 'ConcatenatedTextLong'\n"
        "    out = []\n"
        "    for m in gammu.EncodeSMS({'Class': -1, 'Unicode': unicode, 'Entries': [{'ID': kind, 'Buffer': text}]}):\n"
        "        m['SMSC'] = {'Number': '+8613800100500'}\n"
        "        m['Number'] = number\n"
        "        m['DateTime'] = when\n"
        "        m['Type'] = 'Deliver'\n"
        "        out.append(gammu.EncodePDU(m, 'Deliver').hex().upper())\n"
        "    return out\n"
        "cases = [\n"
        "  ('+8613912345678', '你好，周末来店里看看新到的茶叶。', True, False),\n"
        "  ('13800138000', 'Meeting at 3pm @ office; bring $20_now!', False, False),\n"
        "  ('10086', '尊敬的客户：您本月话费38.5元。', True, False),\n"
        "  ('+8613512345678', '长' * 100 + '短信' * 40, True, False),\n"
        "  ('15012345678', 'abcdefghij' * 20, False, True),\n"
        "]\n"
        "print(json.dumps([{'text': t, 'pdus': pdus(n, t, u, l)} for n, t, u, l in cases]))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // A missing interpreter or module skips the test rather than failing it.
    if (!python.waitForStarted())
        QSKIP("/usr/bin/python3 is not installed");
    QVERIFY(python.waitForFinished(60000));
    if (python.exitCode() == 77)
        QSKIP("python3-gammu is not installed");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray fixtures = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QCOMPARE(fixtures.size(), 5);

    QStringList expected;
    // Indexes 2, 5, 8 and so on, so the stores have gaps between messages.
    int index = 2;
    int messages = 0;
    for (const QJsonValue &v : fixtures) {
        expected << v[QStringLiteral("text")].toString();
        for (const QJsonValue &pdu : v[QStringLiteral("pdus")].toArray()) {
            // Every third message on the phone's own store, with gaps between the indexes.
            m_phone->putMessage(messages % 3 == 2 ? "ME" : "SM", index, pdu.toString().toLatin1());
            index += 3;
            ++messages;
        }
    }
    // More PDUs than cases proves that some long cases were split into parts.
    QVERIFY(messages > 5);

    SmsInbox::Result r = download(false);
    QVERIFY2(r.linked, qPrintable(r.error));
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join('\n')));
    // Sorted on both sides: the order the stores are read in is not under test here.
    expected.sort();
    QStringList got = contents();
    got.sort();
    QCOMPARE(got, expected);
    // Five rows, one per case, however many parts each had.
    QCOMPARE(r.stored, 5);
    // download(false) keeps every PDU on the phone.
    QCOMPARE(m_phone->storedCount(), messages);

    QFile raw(AppHome::filePath(QStringLiteral("listhis.tes")));
    QVERIFY(raw.exists());
    // The raw listing file must have no group or other read or write permission.
    QCOMPARE(raw.permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // Listed again (MT shows both stores, then each store on its own): nothing new.
    r = download(true);
    QCOMPARE(r.stored, 0);
    // Every PDU on the phone counts as a duplicate on the second run.
    QCOMPARE(r.duplicates, messages);
    QCOMPARE(contents().size(), expected.size());
    QCOMPARE(m_phone->storedCount(), 0);
}

void tst_SmsInbox::sameMessageInTwoStores_data()
{
    QTest::addColumn<bool>("textMode");
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("deleteAfter");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("leftOnPhone");
    // MT shows the SIM's messages too: read there and again in SM.
    QTest::newRow("pdu, kept") << false << false << false << 2 << 1 << 1;
    QTest::newRow("text, kept") << true << false << false << 2 << 1 << 1;
    // Deleted once stored from MT, so SM no longer has it.
    QTest::newRow("pdu, deleted") << false << false << true << 1 << 0 << 0;
    // Stored by an earlier download: PDU mode deletes the duplicate, text mode leaves it.
    QTest::newRow("pdu, stored before") << false << true << true << 1 << 1 << 0;
    QTest::newRow("text, stored before") << true << true << true << 2 << 2 << 1;
}

void tst_SmsInbox::sameMessageInTwoStores()
{
    QFETCH(bool, textMode);
    QFETCH(bool, storedBefore);
    QFETCH(bool, deleteAfter);
    QFETCH(int, read);
    QFETCH(int, duplicates);
    QFETCH(int, leftOnPhone);
    m_phone->putMessage("SM", 7, deliver(QStringLiteral("+8613812345678"), QStringLiteral("在吗")));
    if (textMode)
        useTextMode("UCS2");
    // A keeping download first, so the message is already in the database.
    if (storedBefore)
        download(false);
    const SmsInbox::Result r = download(deleteAfter);
    QCOMPARE(r.read, read);
    QCOMPARE(r.duplicates, duplicates);
    QCOMPARE(m_phone->storedCount(), leftOnPhone);
    // Whatever the row, one database row with the text.
    QCOMPARE(contents(), QStringList{QStringLiteral("在吗")});
}

// Two messages from one number in one second are two messages; so are two parts of a long message sent in the
// same second.
void tst_SmsInbox::sameSecondStaysApart()
{
    const QString from = QStringLiteral("13812345678");
    // Two texts with the same sender and stamp must give two rows, not one duplicate.
    m_phone->putMessage("SM", 1, deliver(from, QStringLiteral("第一条")));
    m_phone->putMessage("SM", 2, deliver(from, QStringLiteral("第二条")));
    // Parts 1 and 2 of reference 7, with the stamp of the two messages above.
    m_phone->putMessage("SM", 3, deliver(from, QStringLiteral("上半句，"), "261214102030", 7, 1, 2));
    m_phone->putMessage("SM", 4, deliver(from, QStringLiteral("下半句。"), "261214102030", 7, 2, 2));
    const SmsInbox::Result r = download(true);
    QCOMPARE(r.read, 4);
    QCOMPARE(r.duplicates, 0);
    // The two parts join in part order into one row after the two plain messages.
    QCOMPARE(contents(), (QStringList{"第一条", "第二条", "上半句，下半句。"}));
    QCOMPARE(m_phone->storedCount(), 0);
}

void tst_SmsInbox::longMessageJoined_data()
{
    QTest::addColumn<int>("reference");
    QTest::addColumn<QList<int>>("firstFetch");  // parts on the phone at the first download, in index order
    QTest::addColumn<QList<int>>("secondFetch"); // parts that arrive after it
    QTest::addColumn<QString>("between");        // the row after the first download
    // Columns: concatenation reference, parts on the phone at the first download, parts that come
    // later, and the text of the row after the first download.
    QTest::newRow("in order") << 120 << QList<int>{1, 2, 3} << QList<int>{} << "甲乙丙";
    QTest::newRow("out of order") << 120 << QList<int>{3, 1, 2} << QList<int>{} << "甲乙丙";
    QTest::newRow("16-bit reference") << 0x1234 << QList<int>{2, 3, 1} << QList<int>{} << "甲乙丙";
    // Only part 2 at first: the row reads "（不完整 1/3）" with "……" where parts 1 and 3 are missing.
    QTest::newRow("across two downloads") << 120 << QList<int>{2} << QList<int>{3, 1} << "（不完整 1/3）……乙……";
    QTest::newRow("one part missing for good") << 9 << QList<int>{1, 3} << QList<int>{} << "（不完整 2/3）甲……丙";
}

void tst_SmsInbox::longMessageJoined()
{
    QFETCH(int, reference);
    QFETCH(QList<int>, firstFetch);
    QFETCH(QList<int>, secondFetch);
    QFETCH(QString, between);
    const QStringList texts{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QString from = QStringLiteral("+8613912345678");
    // A message with the same reference from someone else must not join.
    m_phone->putMessage(
        "ME", 1, deliver(QStringLiteral("13700000000"), QStringLiteral("别人"), "261214102030", reference, 2, 3));
    int index = 10;
    for (int part : firstFetch)
        m_phone->putMessage("SM", index++, deliver(from, texts[part - 1], "261214102031", reference, part, 3));
    SmsInbox::Result r = download(true);
    // The parts plus the stranger's part.
    QCOMPARE(r.read, firstFetch.size() + 1);
    QCOMPARE(m_phone->storedCount(), 0); // parts are kept in the database, not on the phone
    // The phone lists its SIM before its own store.
    QCOMPARE(contents(), (QStringList{between, "（不完整 1/3）……别人……"}));
    // Later parts, stamped four seconds after the first, must still join by sender and reference.
    for (int part : secondFetch)
        m_phone->putMessage("SM", index++, deliver(from, texts[part - 1], "261214102035", reference, part, 3));
    if (!secondFetch.isEmpty()) {
        r = download(true);
        QCOMPARE(r.stored, 1);
        QCOMPARE(r.newRows.size(), 1);
        QCOMPARE(r.newRows[0].content, QStringLiteral("甲乙丙"));
        // The joined text stays ahead of the stranger's row and the table still has two rows, so
        // it took the incomplete row's place.
        QCOMPARE(contents(), (QStringList{"甲乙丙", "（不完整 1/3）……别人……"}));
    }
    // A part read again is known.
    m_phone->putMessage("SM", 40, deliver(from, texts[firstFetch[0] - 1], "261214102031", reference, firstFetch[0], 3));
    r = download(true);
    QCOMPARE(r.duplicates, 1);
    // The part read again adds no row and completes nothing.
    QCOMPARE(r.kept + r.stored, 0);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms")), 2);
}

void tst_SmsInbox::failedInsertStaysOnPhone_data()
{
    QTest::addColumn<bool>("textMode");
    // When part is true, the refused message is part 1 of 2 and the trigger goes on S_SmsPart.
    QTest::addColumn<bool>("part");
    QTest::newRow("pdu") << false << false;
    QTest::newRow("text") << true << false;
    QTest::newRow("part of a long message") << false << true;
}

// A message the database refuses is not deleted from the phone (its neighbours are) and is stored by the next
// download.
void tst_SmsInbox::failedInsertStaysOnPhone()
{
    QFETCH(bool, textMode);
    QFETCH(bool, part);
    const QString from = QStringLiteral("13812345678");
    // Neighbours at indexes 3 and 40 around the message that will be refused at 12.
    m_phone->putMessage("SM", 3, deliver(from, QStringLiteral("前")));
    m_phone->putMessage("SM", 12,
                        part ? deliver(from, QStringLiteral("坏"), "261214102030", 5, 1, 2)
                             : deliver(from, QStringLiteral("坏")));
    m_phone->putMessage("SM", 40, deliver(from, QStringLiteral("后")));
    m_phone->refuseStore("MT"); // each message listed once
    if (textMode)
        useTextMode("UCS2");
    const char *table = part ? "S_SmsPart" : "Receive_sms";
    // The trigger aborts only the insert whose content is '坏'.
    Sql::run(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON %1 WHEN NEW.sms_content = '坏' "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(QLatin1String(table)));
    SmsInbox::Result r = download(true);
    // Dropped at once, so the second download can store the message.
    Sql::run(QStringLiteral("DROP TRIGGER refuse_bad"));
    QCOMPARE(r.read, 3);
    QCOMPARE(r.problems.size(), 1);
    QVERIFY2(r.problems[0].startsWith(QStringLiteral("下载短信没有添加到数据库：13812345678")),
             qPrintable(r.problems[0]));
    QVERIFY(SmsInbox::resultText(r, true).contains(r.problems[0]));
    // Only the refused message is still on the phone.
    QCOMPARE(m_phone->store("SM").keys(), QList<int>{12});
    QCOMPARE(contents(), (QStringList{"前", "后"}));

    r = download(true);
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(m_phone->storedCount(), 0);
    // A lone part 1 of 2 is stored as an incomplete row with "……" for part 2.
    QCOMPARE(contents(), (QStringList{"前", "后", part ? "（不完整 1/2）坏……" : "坏"}));
}

// Text mode with the phone in its UCS2 character set: number and text come as UCS2 hex; in the GSM character set
// the text is taken as UTF-8. The index of each header says which message to delete.
void tst_SmsInbox::textModeUnderUcs2()
{
    // A line break inside the text must come through.
    m_phone->putMessage("SM", 9, deliver(QStringLiteral("+8615012345678"), QStringLiteral("多行\n短信")));
    m_phone->putMessage("ME", 2, deliver(QStringLiteral("10086"), QStringLiteral("余额 12.5 元")));
    useTextMode("UCS2");
    SmsInbox::Result r = download(false);
    // A text-mode listing was sent.
    QVERIFY(m_phone->received().contains("AT+CMGL=\"ALL\""));
    QCOMPARE(r.read, 4); // MT, then ME and SM
    // Both messages are read twice, once from MT and once from their own store, and stored once.
    QCOMPARE(r.duplicates, 2);
    QList<RowText> all = rows();
    QCOMPARE(all.size(), 2);
    // The SIM message comes first; 150 gives 移动.
    QCOMPARE((QStringList{all[0].number, all[0].content, all[0].type}),
             (QStringList{"15012345678", "多行\n短信", "移动"}));
    QCOMPARE((QStringList{all[1].number, all[1].content}), (QStringList{"10086", "余额 12.5 元"}));

    // Emptied so the second download stores both again in the GSM character set.
    Sql::run(QStringLiteral("DELETE FROM Receive_sms"));
    useTextMode("GSM");
    r = download(true);
    QCOMPARE(contents(), (QStringList{"多行\n短信", "余额 12.5 元"}));
    // Both deleted after the second download.
    QCOMPARE(m_phone->storedCount(), 0);
}

void tst_SmsInbox::unfinishedListingIsUsed_data()
{
    QTest::addColumn<bool>("textMode");
    QTest::newRow("pdu") << false;
    QTest::newRow("text") << true;
}

// A listing whose final OK never comes is used when it holds messages: a few "AT" collect what is left.
void tst_SmsInbox::unfinishedListingIsUsed()
{
    QFETCH(bool, textMode);
    m_phone->putMessage("SM", 1, deliver(QStringLiteral("13812345678"), QStringLiteral("慢")));
    // The listing never ends with its final OK.
    m_phone->setListingUnfinished(true);
    // With MT and ME refused, only the SM listing is read.
    m_phone->refuseStore("MT");
    m_phone->refuseStore("ME");
    if (textMode)
        useTextMode("UCS2");
    // The unfinished listing still gives the message, and it is deleted.
    const SmsInbox::Result r = download(true);
    QCOMPARE(r.read, 1);
    QCOMPARE(contents(), QStringList{QStringLiteral("慢")});
    QCOMPARE(m_phone->storedCount(), 0);
}

void tst_SmsInbox::refusedStoreIsSkipped()
{
    // With MT refused each store is listed on its own, ME before SM, so the ME message gets the
    // lower sms_id.
    m_phone->refuseStore("MT");
    m_phone->putMessage("ME", 1, deliver(QStringLiteral("13812345678"), QStringLiteral("机内")));
    m_phone->putMessage("SM", 1, deliver(QStringLiteral("13812345678"), QStringLiteral("卡内")));
    const SmsInbox::Result r = download(true);
    QCOMPARE(r.read, 2);
    QCOMPARE(contents(), (QStringList{"机内", "卡内"}));
    QCOMPARE(m_phone->storedCount(), 0);
}

// While the sender holds the phone the download does not start: it says why and touches neither phone nor
// database.
void tst_SmsInbox::refusedWhileSenderHoldsPhone()
{
    m_phone->putMessage("SM", 1, deliver(QStringLiteral("13812345678"), QStringLiteral("等等")));
    DeviceHub &hub = DeviceHub::instance();
    // Kept for the whole test, so the download below finds the phone held.
    PhoneHold sender = hub.phone()->tryHold(QStringLiteral("发送短信"));
    QVERIFY(sender.isHeld());
    // Commands from before are dropped, so an empty list below means the download sent none.
    m_phone->clearCommands();
    std::optional<SmsInbox::Result> result;
    // No progress callback; the result callback only records the result.
    SmsInbox::start(this, true, {}, [&result](const SmsInbox::Result &r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY(!result->linked);
    QCOMPARE(result->error, QStringLiteral("手机正在发送短信，暂时不能进行其他手机操作，请稍后再试。"));
    // The report text is the error alone.
    QCOMPARE(SmsInbox::resultText(*result, true), result->error);
    QVERIFY(m_phone->commands().isEmpty());
    QCOMPARE(m_phone->storedCount(), 1);
    QVERIFY(rows().isEmpty());
}

// The window's way: link the phone, download on a worker, progress and result back on this thread.
void tst_SmsInbox::startRunsOffTheInterfaceThread()
{
    DeviceHub &hub = DeviceHub::instance();
    // Only the port and rate; start links the phone itself.
    hub.updateState([this](CommState &s) {
        s.phonePort = m_phone->devicePath();
        s.phoneRate = 9600;
    });
    // Messages at indexes 2, 4 and 6.
    for (int i = 1; i <= 3; ++i)
        m_phone->putMessage("SM", i * 2, deliver(QStringLiteral("13812345678"), QStringLiteral("第%1条").arg(i)));
    QList<int> progress;
    std::optional<SmsInbox::Result> result;
    QThread *const here = QThread::currentThread();
    // Stays true only if every callback ran on the test thread.
    bool onThisThread = true;
    SmsInbox::start(
        this, true,
        [&](int done, int total) {
            onThisThread = onThisThread && QThread::currentThread() == here;
            // Encodes done and total as one number: (1, 3) gives 13.
            progress << done * 10 + total;
        },
        [&](const SmsInbox::Result &r) {
            onThisThread = onThisThread && QThread::currentThread() == here;
            result = r;
        });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 120000);
    QVERIFY2(result->linked, qPrintable(result->error));
    QVERIFY(onThisThread);
    QCOMPARE(result->read, 3);
    // One progress call per message, each with a total of 3.
    QCOMPARE(progress, (QList<int>{13, 23, 33}));
    QCOMPARE(SmsInbox::resultText(*result, true), QStringLiteral("已下载短消息：3条，已从手机中删除。"));
    QCOMPARE(m_phone->storedCount(), 0);
    // Free again for the sender.
    QVERIFY(hub.phone()->tryHold(QStringLiteral("发送短信")).isHeld());
}

void tst_SmsInbox::resultTexts_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<bool>("deleteAfter");
    QTest::addColumn<QString>("text");
    // Zero read gives "没有短消息" whatever deleteAfter is.
    QTest::newRow("none") << 0 << 0 << true << "没有短消息";
    QTest::newRow("deleted") << 4 << 0 << true << "已下载短消息：4条，已从手机中删除。";
    QTest::newRow("kept") << 4 << 0 << false << "已下载短消息：4 条，未从手机中删除。";
    QTest::newRow("duplicates, deleted") << 4 << 2 << true << "已下载短消息：4 条，重复：2条，已从手机中删除。";
    QTest::newRow("duplicates, kept") << 4 << 2 << false << "已下载短消息：4 条，重复：2 条，未从手机中删除。";
}

void tst_SmsInbox::resultTexts()
{
    QFETCH(int, read);
    QFETCH(int, duplicates);
    QFETCH(bool, deleteAfter);
    QFETCH(QString, text);
    // Only read and duplicates are set; deleteAfter chooses the deleted or kept wording.
    SmsInbox::Result r;
    r.read = read;
    r.duplicates = duplicates;
    QCOMPARE(SmsInbox::resultText(r, deleteAfter), text);
}

// No GUI application is needed here, unlike the window test.
QTEST_GUILESS_MAIN(tst_SmsInbox)
#include "tst_SmsInbox.moc"
