/*
 * Drives CardLink against SimCardReader over a pseudo-terminal. Each case opens a SerialLine on
 * the simulated reader's device, sends a hex frame through CardLink::start and checks the Reply
 * handed to the callback and the frame the reader logged. The data rows cover good replies, reader
 * error codes, short replies and write-only frames. A ManualClock drives the timeout, and a
 * QSignalSpy catches cards reported while the link is idle.
 */
#include "ManualClock.h"
#include "SimCardReader.h"
#include "devices/CardLink.h"
#include "devices/SerialLine.h"

#include <QtTest>

// The card reader's framed exchange over a pseudo-terminal with the simulated reader.
class tst_CardLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exchanges_data();
    void exchanges();
    void silentReader();
    void cardReportsWhileIdle();

private:
    // Waits on a local event loop for the callback, for up to 5 seconds.
    CardLink::Reply run(const QByteArray &frame, int length);

    SimCardReader *m_reader = nullptr;
    SerialLine *m_line = nullptr;
    CardLink *m_card = nullptr;
};

void tst_CardLink::init()
{
    m_reader = new SimCardReader;
    m_line = new SerialLine;
    QVERIFY(m_line->open(m_reader->devicePath(), 9600));
    m_card = new CardLink(m_line);
}

void tst_CardLink::cleanup()
{
    // Deleted in reverse order of creation: the link before the line it uses, and the line before
    // the reader whose terminal it holds.
    delete m_card;
    delete m_line;
    delete m_reader;
}

CardLink::Reply tst_CardLink::run(const QByteArray &frame, int length)
{
    CardLink::Reply out{false, QStringLiteral("no reply"), {}};
    QEventLoop loop;
    bool done = false;
    // The callback may run inside start; done then skips the loop, which would otherwise wait for
    // a quit that already happened. If no reply comes, out keeps its "no reply" error.
    m_card->start(frame, length, [&](const CardLink::Reply &r) { out = r, done = true, loop.quit(); });
    if (!done) {
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

void tst_CardLink::exchanges_data()
{
    QTest::addColumn<QByteArray>("serial"); // card on the reader, empty for none
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("frame");
    // length is the number of reply bytes awaited; 0 only writes the frame and reports success
    // with no bytes.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("replyHex");

    QTest::newRow("signal") << QByteArray() << 0 << QByteArray("020B09") << 2 << true << "" << QByteArray("0100");
    QTest::newRow("select, in pieces") << QByteArray("1A2B3C4D") << 1 << QByteArray("03122600") << 7 << true << ""
                                       << QByteArray("0600001A2B3C4D");
    QTest::newRow("select without card") << QByteArray() << 0 << QByteArray("03122600") << 7 << false << "没有卡。"
                                         << QByteArray("0103");
    QTest::newRow("wrong key") << QByteArray("1A2B3C4D") << 0 << QByteArray("0906600B112233445566") << 2 << false
                               << "异常出错。" << QByteArray("0101");
    QTest::newRow("unknown command") << QByteArray() << 3 << QByteArray("01FF") << 2 << false << "无效命令。"
                                     << QByteArray("01FF");
    // The reader answers with 2 bytes while 7 are awaited. The error is set, yet the bytes
    // received are still returned.
    QTest::newRow("reply shorter than awaited")
        << QByteArray() << 0 << QByteArray("020B09") << 7 << false << "读卡器应答无效。" << QByteArray("0100");
    QTest::newRow("frame only written") << QByteArray() << 0 << QByteArray("021326") << 0 << true << "" << QByteArray();
}

void tst_CardLink::exchanges()
{
    QFETCH(QByteArray, serial);
    QFETCH(int, chunk);
    QFETCH(QByteArray, frame);
    QFETCH(int, length);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QByteArray, replyHex);
    m_reader->placeCard(serial);
    m_reader->setChunkSize(chunk);
    const CardLink::Reply reply = run(frame, length);
    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.bytes.toHex().toUpper(), replyHex.toUpper());
    // The reader logs each frame as upper-case hex text; QTRY waits because the log may follow the
    // reply.
    QTRY_COMPARE(m_reader->frames().value(0), QString::fromLatin1(frame.toUpper()));
}

void tst_CardLink::silentReader()
{
    ManualClock clock;
    m_card->setClock(&clock);
    m_reader->setSilent(true);
    bool done = false;
    CardLink::Reply reply;
    m_card->start("0115", 2, [&](const CardLink::Reply &r) { reply = r, done = true; });
    // With the clock held by the case, the timeout fires at exactly TimeoutMs, not a millisecond
    // earlier, and the callback runs inside advance with no event loop.
    clock.advance(CardLink::TimeoutMs - 1);
    QVERIFY(!done);
    clock.advance(1);
    QVERIFY(done);
    QVERIFY(!reply.ok);
    QCOMPARE(reply.error, QStringLiteral("超时"));
}

void tst_CardLink::cardReportsWhileIdle()
{
    QSignalSpy cards(m_card, &CardLink::cardReported);
    // A write-only exchange comes first; the case then waits until the reader is detecting before
    // the card is placed.
    QVERIFY(run("021326", 0).ok);
    QTRY_VERIFY(m_reader->detecting());
    // Noise before the report is skipped; the report itself may come in pieces.
    m_reader->setChunkSize(2);
    m_reader->setNoise(QByteArray("\x01\x02", 2));
    m_reader->placeCard("0A0B0C0D");
    QVERIFY(cards.wait(3000));
    QCOMPARE(cards[0][0].toString(), QStringLiteral("0A0B0C0D"));
}

QTEST_GUILESS_MAIN(tst_CardLink)
#include "tst_CardLink.moc"
