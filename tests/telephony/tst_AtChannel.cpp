/*
 * Drives AtChannel against SimPhone over a SerialLine. init builds a fresh phone, line and channel
 * for each test, and cleanup removes them in reverse. Data rows vary echo, chunk size and noise to
 * check how replies are parsed. The other tests cover unsolicited reports, sending a PDU after the
 * prompt, queueing, timeouts on a ManualClock, holds and a closed line. The run helper turns the
 * callback interface into a blocking call with a five-second cap.
 */
#include "ManualClock.h"
#include "SimPhone.h"
#include "devices/SerialLine.h"
#include "telephony/AtChannel.h"

#include <QtTest>

// The AT exchange over a real pseudo-terminal with the simulated phone at the other end.
class tst_AtChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replies_data();
    void replies();
    void unsolicitedLinesLeaveTheReply();
    void sendWithPrompt_data();
    void sendWithPrompt();
    void commandsWaitTheirTurn();
    void timeoutAndLateReply();
    void holdRefusesOthers();
    void closedLine();

private:
    AtReply run(const AtCommand &command, quint64 holdId = 0);

    SimPhone *m_phone = nullptr;
    SerialLine *m_line = nullptr;
    AtChannel *m_channel = nullptr;
};

// Starts the command and spins a local loop until the callback fires. The done check before exec
// covers a callback that already ran inside start, whose quit would hit a loop not yet running. A
// default AtReply comes back when no reply arrived.
AtReply tst_AtChannel::run(const AtCommand &command, quint64 holdId)
{
    QEventLoop loop;
    AtReply out;
    bool done = false;
    m_channel->start(
        command, [&](const AtReply &r) { out = r, done = true, loop.quit(); }, holdId);
    if (!done) {
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        qWarning("no reply within 5 s");
    return out;
}

void tst_AtChannel::init()
{
    m_phone = new SimPhone;
    QVERIFY(m_phone->isValid());
    m_line = new SerialLine;
    QString error;
    // A failed open reports its reason through error, and that text becomes the failure message.
    QVERIFY2(m_line->open(m_phone->devicePath(), 115200, &error), qPrintable(error));
    m_channel = new AtChannel(m_line);
}

// Deleted in reverse order: the channel was built on the line, and the line is open on the phone's
// device.
void tst_AtChannel::cleanup()
{
    delete m_channel;
    delete m_line;
    delete m_phone;
}

void tst_AtChannel::replies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("maker");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("noise");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("finalLine");

    // Statuses are stored in an int column and compared as ints in replies.
    const int ok = int(AtReply::Status::Ok), error = int(AtReply::Status::Error);
    QTest::newRow("echo on") << QByteArray("AT+CGMI") << QByteArray("Siemens") << true << 0 << QByteArray() << ok
                             << QStringList{"Siemens"} << "OK";
    QTest::newRow("echo off") << QByteArray("AT+CGMI") << QByteArray("Siemens") << false << 0 << QByteArray() << ok
                              << QStringList{"Siemens"} << "OK";
    // A maker name that begins with OK must not end the reply early, even when it arrives one byte
    // at a time.
    QTest::newRow("OK inside the maker name, byte by byte") << QByteArray("AT+CGMI") << QByteArray("OKWAP") << true << 1
                                                            << QByteArray() << ok << QStringList{"OKWAP"} << "OK";
    // Pieces of 3 split the words across reads. The data line containing ERROR and OK still counts
    // as data, not as a final code.
    QTest::newRow("ERROR and OK inside data, in pieces of 3")
        << QByteArray("AT+GMI") << QByteArray("ERROR OK LTD") << false << 3 << QByteArray() << ok
        << QStringList{"ERROR OK LTD"} << "OK";
    // The noise ahead of the reply comes back as a reply line of its own, held as Latin-1 text. It
    // does not end the reply, even though it ends in OK.
    QTest::newRow("garbled bytes before the reply")
        << QByteArray("AT+CGMI") << QByteArray("Nokia") << false << 0 << QByteArray("\xfe\x81#OK", 5) << ok
        << QStringList{QString::fromLatin1("\xfe\x81#OK"), "Nokia"} << "OK";
    // Error replies carry no data lines. The final line holds the error text itself.
    QTest::newRow("CME error") << QByteArray("AT+CSCS=\"KOI8\"") << QByteArray("x") << true << 2 << QByteArray()
                               << error << QStringList{} << "+CME ERROR: 4";
    QTest::newRow("unknown command") << QByteArray("AT+FOO") << QByteArray("x") << true << 0 << QByteArray() << error
                                     << QStringList{} << "ERROR";
}

void tst_AtChannel::replies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, maker);
    QFETCH(bool, echo);
    QFETCH(int, chunk);
    QFETCH(QByteArray, noise);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, finalLine);

    m_phone->setManufacturer(maker);
    m_phone->setEcho(echo);
    m_phone->setChunkSize(chunk);
    m_phone->setNoise(noise);
    // A carriage return is appended to each command. The phone's first recorded command is
    // compared without it.
    const AtReply reply = run(AtCommand(command + "\r", 2000));
    QCOMPARE(int(reply.status), status);
    QCOMPARE(reply.lines, lines);
    QCOMPARE(reply.finalLine, finalLine);
    QCOMPARE(m_phone->commands().value(0), command);
}

void tst_AtChannel::unsolicitedLinesLeaveTheReply()
{
    QSignalSpy spy(m_channel, &AtChannel::unsolicited);
    m_phone->setActiveCall("13800138000");
    m_phone->setChunkSize(4);
    // The phone rings and reports the caller while it answers AT+CLCC.
    connect(m_phone, &SimLineDevice::commandReceived, m_phone, [this] {
        m_phone->clip("13800138000");
        m_phone->ring(1);
    });
    const AtReply reply = run(AtCommand("AT+CLCC", 2000));
    QVERIFY(reply.ok());
    // Only the +CLCC line stays in the reply. The two reports go out through unsolicited instead.
    QCOMPARE(reply.lines, QStringList{"+CLCC: 1,1,4,0,0,\"13800138000\",129"});
    // Exactly two reports, CLIP first and then RING. Each carries its kind and its line text.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[0][0].toInt(), int(AtLines::Unsolicited::Clip));
    QVERIFY(spy[0][1].toString().contains("13800138000"));
    QCOMPARE(spy[1][0].toInt(), int(AtLines::Unsolicited::Ring));

    // With no command running, a delivered message is announced all the same.
    m_phone->deliver("0791683108701305F0040D91683106423346F60008");
    // No command's reply is being read here, so the spy's wait runs the event loop until the
    // report comes in.
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.last()[0].toInt(), int(AtLines::Unsolicited::Cmti));
    QCOMPARE(spy.last()[1].toString(), "+CMTI: \"SM\",1");
}

void tst_AtChannel::sendWithPrompt_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("sendError");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QString>("finalLine");
    QTest::addColumn<QStringList>("lines");
    // The TPDU of "hellohello" to +46708251358, behind an empty centre part.
    const QByteArray pdu = "0011000B916407281553F80000A70AE8329BFD4697D9EC37";
    QTest::newRow("accepted") << true << 0 << 0 << pdu << "OK" << QStringList{"+CMGS: 1"};
    QTest::newRow("accepted, echo off, in pieces") << false << 2 << 0 << pdu << "OK" << QStringList{"+CMGS: 1"};
    QTest::newRow("network refuses") << true << 0 << 500 << pdu << "+CMS ERROR: 500" << QStringList{};
    // The short PDU does not match the length that AT+CMGS announces, so the phone answers with a
    // CMS error instead of OK.
    QTest::newRow("length does not match")
        << true << 0 << 0 << QByteArray("0011000B91") << "+CMS ERROR: 304" << QStringList{};
}

void tst_AtChannel::sendWithPrompt()
{
    QFETCH(bool, echo);
    QFETCH(int, chunk);
    QFETCH(int, sendError);
    QFETCH(QByteArray, pdu);
    QFETCH(QString, finalLine);
    QFETCH(QStringList, lines);
    m_phone->setEcho(echo);
    m_phone->setChunkSize(chunk);
    m_phone->setSendError(sendError);
    // The PDU is the command's third argument and is written after the phone's prompt.
    const AtReply reply = run(AtCommand("AT+CMGS=23", 3000, pdu));
    QCOMPARE(reply.finalLine, finalLine);
    QCOMPARE(reply.lines, lines);
    // A message counts as sent only when the reply was OK. A refused or mis-sized send leaves the
    // phone's list empty.
    QCOMPARE(m_phone->sentPdus().size(), reply.ok() ? 1 : 0);
}

void tst_AtChannel::commandsWaitTheirTurn()
{
    m_phone->setChunkSize(2);
    QStringList order;
    QEventLoop loop;
    // Both commands are queued at once. Only the second callback quits the loop, and the
    // five-second timer stops a hang.
    m_channel->start(AtCommand("AT+CGMI", 2000), [&](const AtReply &r) { order << "cgmi:" + r.lines.join(""); });
    m_channel->start(AtCommand("AT+CSCA?", 2000), [&](const AtReply &r) {
        order << "csca:" + r.lines.join("");
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // The expected texts are the simulated phone's own answers, since this test sets neither the
    // maker nor the centre.
    QCOMPARE(order, (QStringList{"cgmi:OKWAP", "csca:+CSCA: \"+8613800731500\",145"}));
    // The second command went out only after the first had its whole reply.
    QCOMPARE(m_phone->commands(), (QByteArrayList{"AT+CGMI", "AT+CSCA?"}));
}

void tst_AtChannel::timeoutAndLateReply()
{
    ManualClock clock;
    // The ManualClock alone decides timeouts. Moving it by 5999 ms and then 1 ms pins the timeout
    // to exactly the command's 6000.
    m_channel->setClock(&clock);
    m_phone->setSilent(true);
    bool done = false;
    AtReply reply;
    m_channel->start(AtCommand("AT+CGMI", 6000), [&](const AtReply &r) { reply = r, done = true; });
    // Time moves only once the command has reached the silent phone.
    QTRY_COMPARE(m_phone->commands().size(), 1);
    clock.advance(5999);
    QVERIFY(!done);
    clock.advance(1);
    QVERIFY(done);
    QCOMPARE(reply.status, AtReply::Status::Timeout);

    // The reply comes late: it must not end the next command.
    QSignalSpy arrived(m_line, &SerialLine::dataReceived);
    // The phone speaks just long enough to send the stale OKWAP reply. It then goes silent again,
    // so the next command can only time out.
    m_phone->setSilent(false);
    m_phone->reply({"OKWAP"});
    // Waiting for dataReceived makes sure the late bytes reached the channel before the next
    // command starts.
    QVERIFY(arrived.wait(2000));
    m_phone->setSilent(true);
    done = false;
    m_channel->start(AtCommand("AT+CSCA?", 16000), [&](const AtReply &r) { reply = r, done = true; });
    QTRY_COMPARE(m_phone->commands().size(), 2);
    // A short real wait gives the stale bytes a chance to end the new command; done must still be
    // false afterwards.
    QTest::qWait(50);
    QVERIFY(!done);
    clock.advance(16000);
    QVERIFY(done);
    QCOMPARE(reply.status, AtReply::Status::Timeout);
    // The stale OKWAP line must not have been taken into the second reply.
    QVERIFY(reply.lines.isEmpty());
}

void tst_AtChannel::holdRefusesOthers()
{
    // While a hold is active, commands and further holds without its id are refused, and nothing
    // is written to the phone.
    PhoneHold hold = m_channel->tryHold(QStringLiteral("发送短信"));
    QVERIFY(hold.isHeld());
    QVERIFY(!m_channel->tryHold(QStringLiteral("读取短信")).isHeld());

    const AtReply refused = run(AtCommand("AT+CGMI", 2000));
    QCOMPARE(refused.status, AtReply::Status::Refused);
    QCOMPARE(refused.message, QStringLiteral("手机正在发送短信，暂时不能进行其他手机操作，请稍后再试。"));
    QVERIFY(m_phone->commands().isEmpty());

    // Passing the hold's id lets its owner's command through.
    QVERIFY(run(AtCommand("AT+CGMI", 2000), hold.id()).ok());

    hold.release();
    QVERIFY(!m_channel->isHeld());
    QVERIFY(run(AtCommand("AT+CGMI", 2000)).ok());
}

void tst_AtChannel::closedLine()
{
    m_phone->setSilent(true);
    bool done = false;
    AtReply reply;
    m_channel->start(AtCommand("AT+CGMI", 6000), [&](const AtReply &r) { reply = r, done = true; });
    m_line->close();
    // Checked right after close with no event loop in between: the pending command's callback runs
    // within close.
    QVERIFY(done);
    QCOMPARE(reply.status, AtReply::Status::NotOpen);
    // Later commands on the closed line fail the same way.
    QCOMPARE(run(AtCommand("AT", 1000)).status, AtReply::Status::NotOpen);
}

QTEST_GUILESS_MAIN(tst_AtChannel)
#include "tst_AtChannel.moc"
