/*
 * Checks the card-block helpers and the reader's frame splitter without any device. CardBlocks
 * turns money in fen and a use count into a 32-digit hex value block and back. It also builds and
 * reads the info block of top-up and expiry dates, and builds a stamp that holds a time and
 * commits one value block; CardTopUp::datesText renders those dates. CardFrameReader is fed raw
 * bytes, told by expect() how long the awaited reply is, and hands out reply and card-report
 * frames through next().
 */
#include "cards/CardBlocks.h"
#include "cards/CardTopUp.h"
#include "devices/CardFrameReader.h"

#include <QtTest>

// The card's value encoding and the splitting of the reader's byte stream into frames.
class tst_CardBlocks : public QObject
{
    Q_OBJECT
private slots:
    void encodeValue_data();
    void encodeValue();
    void decodeValue_data();
    void decodeValue();
    void infoAndStamp();
    void datesShown_data();
    void datesShown();
    void frames_data();
    void frames();
    void fullBufferIsNeverOverrun();
};

void tst_CardBlocks::encodeValue_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<qint64>("uses");
    QTest::addColumn<QString>("block"); // empty: refused
    // Each block ends in 14 zero digits after the 8 + 2 + 8 digits of money units, hundredths and
    // uses, 32 digits in all.
    const QString z14(14, QLatin1Char('0'));
    // 1005 fen is 10 units and 05 hundredths: the units go in as eight hex digits (0000000A), the
    // hundredths as two decimal digits (05), then the 3 uses as eight hex digits (00000003).
    QTest::newRow("10.05 x3") << qint64(1005) << qint64(3)
                              << "0000000A05"
                                 "00000003" +
                                     z14;
    // Zero money and zero uses encode to all zeros, the same 32 digits a blank card carries.
    QTest::newRow("empty card") << qint64(0) << qint64(0) << QString(32, QLatin1Char('0'));
    QTest::newRow("10.995 rounds to 11.00") << qint64(1100) << qint64(0)
                                            << "0000000B00"
                                               "00000000" +
                                                   z14;
    // The ceiling: FFFFFFFF units with 99 hundredths, and FFFFFFFF uses, each filling its eight
    // hex digits.
    QTest::newRow("largest") << 0xFFFFFFFFLL * 100 + 99 << 0xFFFFFFFFLL << "FFFFFFFF99FFFFFFFF" + z14;
    QTest::newRow("negative money") << qint64(-500) << qint64(0) << QString();
    QTest::newRow("negative uses") << qint64(0) << qint64(-1) << QString();
    // 0x100000000 units would need a ninth hex digit, so the encoder refuses them, as it refuses
    // negative money or uses.
    QTest::newRow("too much money") << 0x100000000LL * 100 << qint64(0) << QString();
}

void tst_CardBlocks::encodeValue()
{
    QFETCH(qint64, fen);
    QFETCH(qint64, uses);
    QFETCH(QString, block);
    const auto got = CardBlocks::encodeValue(fen, uses);
    // A refused encoding compares as the empty string the row expects.
    QCOMPARE(got.value_or(QString()), block);
    // Each accepted block must decode back to exactly the fen and uses it was built from.
    if (got) {
        QCOMPARE(CardBlocks::moneyFen(*got).value_or(-1), fen);
        QCOMPARE(CardBlocks::uses(*got).value_or(-1), uses);
    }
}

void tst_CardBlocks::decodeValue_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<qint64>("fen"); // -1: not valid
    QTest::addColumn<qint64>("uses");
    // 000001F4 is 500 units and 50 the hundredths, so 50050 fen; 0000000A is 10 uses.
    QTest::newRow("hex units") << "000001F4500000000A00000000000000" << qint64(50050) << qint64(10);
    // The money and uses fields decode independently: a bad field empties only its own getter, as
    // these rows show.
    QTest::newRow("hundredths not decimal") << "000001F4A00000000A00000000000000" << qint64(-1) << qint64(10);
    QTest::newRow("units not hex") << "0000G1F4500000000A00000000000000" << qint64(-1) << qint64(10);
    // The Z falls in digits 10 to 17, the uses field, so the money still decodes.
    QTest::newRow("uses not hex") << "000001F450000Z000A00000000000000" << qint64(50050) << qint64(-1);
}

void tst_CardBlocks::decodeValue()
{
    QFETCH(QString, block);
    QFETCH(qint64, fen);
    QFETCH(qint64, uses);
    QCOMPARE(CardBlocks::moneyFen(block).value_or(-1), fen);
    QCOMPARE(CardBlocks::uses(block).value_or(-1), uses);
}

void tst_CardBlocks::infoAndStamp()
{
    // The info block is the top-up date then the expiry, each as yyMMdd, padded with 20 zeros.
    const QString info = CardBlocks::infoBlock(QDate(2026, 3, 4), QDate(2027, 12, 31));
    QCOMPARE(info, QStringLiteral("260304271231") + QString(20, QLatin1Char('0')));
    QCOMPARE(CardBlocks::topUpDateOf(info), QDate(2026, 3, 4));
    QCOMPARE(CardBlocks::expiryOf(info).date, QDate(2027, 12, 31));
    // With no expiry date the block holds an expiry that reads back as never.
    const QString never = CardBlocks::infoBlock(QDate(2026, 3, 4), std::nullopt);
    QVERIFY(CardBlocks::expiryOf(never).never);
    // All-zero dates are neither a date nor never, so the expiry reads as invalid.
    QVERIFY(!CardBlocks::expiryOf(QString(32, QLatin1Char('0'))).valid());

    const QString value = *CardBlocks::encodeValue(1005, 3);
    // A stamp packs a time to the second and a commitment to one value block into 32 digits; here
    // it commits the 10.05 x3 block.
    const QString stamp = CardBlocks::stampBlock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), value);
    QCOMPARE(stamp.size(), 32);
    QCOMPARE(CardBlocks::stampTime(stamp), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    QVERIFY(CardBlocks::stampCommits(stamp, value));
    // Changing only the uses from 3 to 4 breaks the commitment.
    QVERIFY(!CardBlocks::stampCommits(stamp, *CardBlocks::encodeValue(1005, 4)));
    // An older card's stamp has only zeros after the time: it commits nothing.
    QVERIFY(!CardBlocks::stampCommits("260304050607" + QString(20, QLatin1Char('0')), QString(32, QLatin1Char('0'))));
}

void tst_CardBlocks::datesShown_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("shown");
    // A blank card shows nothing rather than invalid dates.
    QTest::newRow("blank card") << QString(32, '0') << "";
    QTest::newRow("topped up") << CardBlocks::infoBlock(QDate(2025, 1, 2), QDate(2026, 3, 4)) << "2025-1-2 / 2026-3-4";
    QTest::newRow("never expires") << CardBlocks::infoBlock(QDate(2025, 1, 2), std::nullopt) << "2025-1-2 / 永不过期";
    // Month 13 and 30 February parse to no date, so both halves show the invalid-date text.
    QTest::newRow("digits that make no date")
        << QStringLiteral("991399") + QStringLiteral("250230") + QString(20, '0') << "无效的日期 / 无效的日期";
    // An expiry of zeros leaves the right half empty while the top-up date still shows.
    QTest::newRow("expiry never written") << QStringLiteral("250102") + QString(26, '0') << "2025-1-2 / ";
}

void tst_CardBlocks::datesShown()
{
    QFETCH(QString, info);
    QFETCH(QString, shown);
    // The check is filled as a top-up check would be, from the info block alone.
    CardTopUp::Check check;
    check.info = info;
    check.topUpDate = CardBlocks::topUpDateOf(info);
    check.expiry = CardBlocks::expiryOf(info);
    QCOMPARE(CardTopUp::datesText(check), shown);
}

void tst_CardBlocks::frames_data()
{
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("frames"); // "R:hex" reply, "C:hex" card report
    // A card report is seven bytes, 06 00 00 and a four-byte serial.
    const QByteArray report = QByteArray::fromHex("06000012345678");
    QTest::newRow("status reply") << 2 << QByteArray::fromHex("0100") << QStringList{"R:0100"};
    QTest::newRow("noise before reply") << 2 << QByteArray::fromHex("AA55FF000100") << QStringList{"R:0100"};
    // While a 2-byte status is awaited, a report arriving first is split off as a card report and
    // the status still comes out as the reply.
    QTest::newRow("card report while a status is awaited")
        << 2 << report + QByteArray::fromHex("0100") << QStringList{"C:06000012345678", "R:0100"};
    // When seven bytes are expected, the same bytes are taken as the reply, not as a report.
    QTest::newRow("serial reply is no card report") << 7 << report << QStringList{"R:06000012345678"};
    // A two-byte status ends the wait for an 18-byte block reply.
    QTest::newRow("error status answers a block read") << 18 << QByteArray::fromHex("0103") << QStringList{"R:0103"};
    // expect(0) awaits nothing: replies are dropped and only reports come out.
    QTest::newRow("idle: replies dropped, reports kept")
        << 0 << QByteArray::fromHex("0100") + report << QStringList{"C:06000012345678"};
    // A block reply is two status bytes and 16 data bytes, 18 in all.
    QTest::newRow("block reply") << 18 << QByteArray::fromHex("1100") + QByteArray(16, '\x11')
                                 << QStringList{"R:1100" + QString(32, '1')};
}

void tst_CardBlocks::frames()
{
    QFETCH(int, expected);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, frames);
    // Byte by byte and in one piece give the same frames.
    for (bool bytewise : {false, true}) {
        // A fresh reader on each pass, so the two feeding modes share no buffered bytes.
        CardFrameReader reader;
        reader.expect(expected);
        QStringList got;
        // next() yields frames until none is complete; draining after every single byte checks
        // that no frame is cut early.
        auto drain = [&] {
            while (auto f = reader.next())
                got << (f->kind == CardFrameReader::Frame::Kind::Reply ? "R:" : "C:") +
                           QString::fromLatin1(f->bytes.toHex().toUpper());
        };
        if (bytewise) {
            for (char c : input) {
                reader.feed(QByteArray(1, c));
                drain();
            }
        } else {
            reader.feed(input);
            drain();
        }
        QCOMPARE(got, frames);
    }
}

void tst_CardBlocks::fullBufferIsNeverOverrun()
{
    CardFrameReader reader;
    reader.expect(18);
    // A block reply cut off and followed by far more than the buffer holds.
    QCOMPARE(reader.feed(QByteArray::fromHex("1100") + QByteArray(400, '\x22')), 402 - CardFrameReader::Capacity);
    QCOMPARE(reader.pending(), CardFrameReader::Capacity);
    // The buffer starts with a complete block reply, which still comes out.
    QVERIFY(reader.next()); // the first 18 bytes
    // Draining what else forms leaves at most one partial frame behind.
    while (reader.next()) {
    }
    QVERIFY(reader.pending() <= 18);
    // Of the next 300 bytes only the free space, Capacity minus what is pending, is taken.
    QCOMPARE(reader.feed(QByteArray(300, '\x01')), 300 - (CardFrameReader::Capacity - reader.pending()));
}

QTEST_GUILESS_MAIN(tst_CardBlocks)
#include "tst_CardBlocks.moc"
