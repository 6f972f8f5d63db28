/*
 * Checks the PDU-mode SMS pieces one by one: BCD digit swapping, UCS2 hex text, +CMGL length
 * parsing, field splitting, the GSM 7-bit alphabet and its bit packing, SUBMIT encoding and
 * DELIVER decoding. DeliverVectors holds fixed DELIVER lines that are shared, by index, by
 * decodeDeliver, decodeDeliverRejects, the truncation sweep and the part-joining test. For each
 * line, tpduLengthOf supplies the length a +CMGL header would carry. Encoding is compared with
 * exact expected PDUs. Encoded PDUs are also handed to an external python3 gammu decoder, and that
 * test is skipped when the decoder is missing.
 */
#include "telephony/Gsm7Alphabet.h"
#include "telephony/SmsPdu.h"
#include "telephony/Ucs2Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Centre-address block of "8613800100500" as modems print it.
const QString Centre = QStringLiteral("0891683108100005F0");

// DELIVER PDUs written by an independent encoder, as "+CMGL" would list them: centre block + TPDU.
struct DeliverVector {
    // Used both as the data row name and as the failure message in the truncation sweep.
    const char *name;
    const char *line;
};

// Entries are picked by position elsewhere: index 3 is used only by
// splitMessagePartsJoinToTheText, and index 0 is the base line for decodeDeliverRejects_data.
const DeliverVector DeliverVectors[] = {
    {"ucs2, more-messages bit clear", "0891683108100005F0000D91683108108300F0000862213101020300084F60597D4E16754C"},
    {"7-bit with @ inside", "0891683108100005F00005810180F60000622131010203000DE8329BFD060140F7B79C4D06"},
    {"ucs2 part 2 of 2", "0891683108100005F0400D91683108108300F000086221310102030020050003BD0202597D4F60597D4F60"
                         "597D4F60597D4F60597D4F60597D4F60597D"},
    {"7-bit part 2, 16-bit reference",
     "0891683108100005F0400D91683108108300F00000622131010203007F0608040DBD02029B7258BCE18D37BE4D392CDEF0C61BDFA61C166F"
     "78E38D6F530E8B37BCF1C6B72987C51BDE78E3DB94C3E20D6FBCF16DCA61F18637DEF836E5B078C31B6F7C9B7258BCE18D37BE4D392CDEF0"
     "C61BDFA61C166F78E38D6F530E8B37BCF1C6B72987C51BDE78E3DB9401"},
    {"flash ucs2", "0891683108100005F0000D91683108108300F0001862213101020300044F60597D"},
    {"alphanumeric sender", "0891683108100005F00008D0C2B07B0D00006221310102030002E834"},
    {"7 septets", "0891683108100005F0000D91683108108300F00000622131010203000761F1985C369F01"},
    {"7 septets ending in @", "0891683108100005F0000D91683108108300F00000622131010203000761F1985C360300"},
    {"no centre block, SRI set", "240D91683108108300F00000622131010203000341E110"},
};

int tpduLengthOf(const QString &line)
{
    // The centre block's own length octet says where the TPDU starts; a line without one starts with it.
    const int centreOctets = line.startsWith(QLatin1String("08")) ? 9 : 0;
    // For example, the 46-digit last entry does not start with "08", so its TPDU length is 46 / 2
    // - 0 = 23 octets.
    return int(line.size() / 2) - centreOctets;
}

} // namespace

class tst_SmsPdu : public QObject
{
    Q_OBJECT

private slots:
    void swapDigits_data();
    void swapDigits();
    void ucs2Hex_data();
    void ucs2Hex();
    void ucs2HexToTextRejects_data();
    void ucs2HexToTextRejects();
    void isUcs2Hex_data();
    void isUcs2Hex();
    void hasWideChars_data();
    void hasWideChars();
    void cmglPduLength_data();
    void cmglPduLength();
    void nextFieldWalksALine();
    void gsm7TablesMapBothWays();
    void gsm7PackingRoundTrips();
    void encodeSubmit_data();
    void encodeSubmit();
    void encodeSubmitRejects_data();
    void encodeSubmitRejects();
    void decodeDeliver_data();
    void decodeDeliver();
    void decodeDeliverRejects_data();
    void decodeDeliverRejects();
    void decodeTruncatedPduFails();
    void splitMessagePartsJoinToTheText();
    void independentDecoderReadsWhatWeEncode();
};

void tst_SmsPdu::swapDigits_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("swapped");
    // Digits are swapped in pairs, and an odd final digit is padded with F: "12345" gives "21",
    // "43", "F5".
    QTest::newRow("odd count") << "12345"
                               << "2143F5";
    QTest::newRow("even count") << "1234"
                                << "2143";
    QTest::newRow("centre") << "8613800100500"
                            << "683108100005F0";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_SmsPdu::swapDigits()
{
    QFETCH(QString, digits);
    QFETCH(QString, swapped);
    QCOMPARE(SmsPdu::swapDigits(digits), swapped);
    QCOMPARE(SmsPdu::unswapDigits(swapped), digits);
    // Unswapping also accepts lower-case hex, including a lower-case f pad.
    QCOMPARE(SmsPdu::unswapDigits(swapped.toLower()), digits);
}

void tst_SmsPdu::ucs2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("latin") << "ABC"
                           << "004100420043";
    QTest::newRow("chinese") << "你好"
                             << "4F60597D";
    // A character outside the BMP is written as its two UTF-16 code units.
    QTest::newRow("surrogate pair") << QString::fromUtf8("😀") << "D83DDE00";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_SmsPdu::ucs2Hex()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(Ucs2Text::ucs2Hex(text), hex);
    bool ok = false;
    QCOMPARE(Ucs2Text::ucs2HexToText(hex, &ok), text);
    QVERIFY(ok);
    QCOMPARE(Ucs2Text::ucs2HexToText(hex.toLower(), &ok), text);
    QVERIFY(ok);
}

void tst_SmsPdu::ucs2HexToTextRejects_data()
{
    QTest::addColumn<QString>("hex");
    // The rows reject hex whose length is not a whole number of four-digit groups, any non-hex
    // digit and trailing blanks.
    QTest::newRow("three digits") << "004";
    QTest::newRow("six digits") << "004100";
    QTest::newRow("not hex") << "00G1";
    QTest::newRow("trailing blank") << "0041 ";
}

void tst_SmsPdu::ucs2HexToTextRejects()
{
    QFETCH(QString, hex);
    bool ok = true;
    QCOMPARE(Ucs2Text::ucs2HexToText(hex, &ok), QString());
    QVERIFY(!ok);
}

void tst_SmsPdu::isUcs2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // Per the rows, 0031-style groups pass, a 4F60 group fails, and an empty string passes.
    QTest::newRow("digits in ucs2") << "00310033" << true;
    QTest::newRow("plain digits") << "3133" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("short number") << "110" << false;
    QTest::newRow("not a multiple of four") << "0031003" << false;
    QTest::newRow("chinese") << "4F60" << false;
    QTest::newRow("not hex") << "00zz" << false;
}

void tst_SmsPdu::isUcs2Hex()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(Ucs2Text::isUcs2Hex(text), expected);
}

void tst_SmsPdu::hasWideChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ascii") << "Hello, 123 [x]" << false;
    QTest::newRow("chinese") << "Hi 你好" << true;
    // é lies outside ASCII, so it counts as wide even though it is Latin-1.
    QTest::newRow("latin-1") << "café" << true;
    QTest::newRow("empty") << "" << false;
}

void tst_SmsPdu::hasWideChars()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(Ucs2Text::hasWideChars(text), expected);
}

void tst_SmsPdu::cmglPduLength_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("length"); // 0: no length
    // The length is the fourth comma-separated field; a comma inside a quoted alpha does not split
    // a field.
    QTest::newRow("usual") << "+CMGL: 1,0,,23" << 23;
    QTest::newRow("blanks") << "+CMGL: 12,1,, 152 \r" << 152;
    QTest::newRow("comma in quoted alpha") << "+CMGL: 2,1,\"Li, Lei\",40" << 40;
    // The rows require exactly four fields: three or five give no length.
    QTest::newRow("three fields") << "+CMGL: 1,0,23" << 0;
    QTest::newRow("five fields") << "+CMGL: 1,0,,23,5" << 0;
    QTest::newRow("not a number") << "+CMGL: 1,0,,2x" << 0;
    // Zero, negative, empty and out-of-range values all give no length.
    QTest::newRow("zero") << "+CMGL: 1,0,,0" << 0;
    QTest::newRow("negative") << "+CMGL: 1,0,,-5" << 0;
    QTest::newRow("empty") << "+CMGL: 1,0,," << 0;
    QTest::newRow("huge") << "+CMGL: 1,0,,99999999999" << 0;
}

void tst_SmsPdu::cmglPduLength()
{
    QFETCH(QString, line);
    QFETCH(int, length);
    const std::optional<int> n = SmsPdu::cmglPduLength(line);
    // value_or(0) maps "no length" to 0, so one int column covers both outcomes.
    QCOMPARE(n.value_or(0), length);
}

void tst_SmsPdu::nextFieldWalksALine()
{
    const QString line = QStringLiteral("+CLCC: 1, 1 ,,\"13800138000\"");
    qsizetype pos = 0;
    QStringList fields;
    // The loop relies on nextField moving pos past each separator; blanks around a field are
    // trimmed, and two adjacent commas give an empty field.
    while (pos < line.size())
        fields << SmsPdu::nextField(line, u',', pos);
    QCOMPARE(fields, QStringList({"+CLCC: 1", "1", "", "\"13800138000\""}));
    QCOMPARE(pos, line.size());
    // At the end of the line, nextField returns an empty string and leaves pos where it was.
    QCOMPARE(SmsPdu::nextField(line, u',', pos), QString());
    QCOMPARE(pos, line.size());
}

void tst_SmsPdu::gsm7TablesMapBothWays()
{
    const QString basic = QString::fromUtf8("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
                                            "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà");
    const auto septets = Gsm7Alphabet::toSeptets(basic);
    QVERIFY(septets);
    // 128 codes minus the escape code 0x1B gives 127.
    QCOMPARE(septets->size(), 127); // every code but the escape
    for (qsizetype i = 0; i < septets->size(); ++i)
        QCOMPARE(int(septets->at(i)), int(i < 0x1B ? i : i + 1));
    QCOMPARE(Gsm7Alphabet::fromSeptets(*septets), basic);

    const QString extension = QString::fromUtf8("\f^{}\\[~]|€");
    const auto ext = Gsm7Alphabet::toSeptets(extension);
    QVERIFY(ext);
    // Each of the 10 extension characters becomes the escape 0x1B followed by one code, 20 septets
    // in all.
    QCOMPARE(ext->toHex().toUpper(), QByteArray("1B0A1B141B281B291B2F1B3C1B3D1B3E1B401B65"));
    QCOMPARE(Gsm7Alphabet::fromSeptets(*ext), extension);
    QCOMPARE(Gsm7Alphabet::septetCount(extension), 20);

    // An escape before a code the extension table lacks reads as the default character; a final one is dropped.
    QCOMPARE(Gsm7Alphabet::fromSeptets(QByteArray::fromHex("1B411B")), QStringLiteral("A"));
    // A character missing from both tables makes canEncode false; the failing string is printed in
    // the failure message.
    for (const char *lacking : {"`", "中", "\t"})
        QVERIFY2(!Gsm7Alphabet::canEncode(QString::fromUtf8(lacking)), lacking);
}

void tst_SmsPdu::gsm7PackingRoundTrips()
{
    // The fixed seed makes the random septets the same on every run.
    QRandomGenerator random(7);
    for (int count = 0; count <= 17; ++count) {
        QByteArray septets(count, '\0');
        for (char &s : septets)
            s = char(random.bounded(128));
        for (int fill = 0; fill <= 6; ++fill) {
            const QByteArray packed = Gsm7Alphabet::pack(septets, fill);
            // For example, 8 septets with fill 0 take (0 + 56 + 7) / 8 = 7 octets, and 1 septet
            // with fill 6 takes (6 + 7 + 7) / 8 = 2.
            QCOMPARE(packed.size(), (fill + 7 * count + 7) / 8);
            // value_or("?") turns a failed unpack into a value that cannot equal the septets.
            QCOMPARE(Gsm7Alphabet::unpack(packed, count, fill).value_or("?"), septets);
            if (count > 0)
                QVERIFY(!Gsm7Alphabet::unpack(packed.chopped(1), count, fill));
        }
    }
}

void tst_SmsPdu::encodeSubmit_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("concat"); // reference, part, count
    QTest::addColumn<QString>("pdu");
    QTest::addColumn<QString>("codingUsed");

    // Reference 0, part 1 of 1 marks an unsplit message for the encoder.
    const QList<int> single{0, 1, 1};
    QTest::newRow("independent vector") << ""
                                        << "+46708251358"
                                        << "00"
                                        << "hellohello" << single << "0011000B916407281553F80000A70AE8329BFD4697D9EC37"
                                        << "00";
    // An empty coding lets the encoder choose, and plain ASCII letters get 7-bit coding ("00").
    QTest::newRow("7-bit, type 81") << "8613800100500"
                                    << "13800138000"
                                    << ""
                                    << "ABC" << single << Centre + "11000B813108108300F00000A70341E110"
                                    << "00";
    // A leading '+' on the centre is dropped, giving the same PDU as the row above.
    QTest::newRow("centre with plus") << "+8613800100500"
                                      << "13800138000"
                                      << "00"
                                      << "ABC" << single << Centre + "11000B813108108300F00000A70341E110"
                                      << "00";
    QTest::newRow("ucs2, 8613 is international")
        << "8613800100500"
        << "8613800138000"
        << "08"
        << "你好" << single << Centre + "11000D91683108108300F00008A7044F60597D"
        << "08";
    QTest::newRow("other prefix is national") << ""
                                              << "15012345678"
                                              << ""
                                              << "ABC" << single << "0011000BA15110325476F80000A70341E110"
                                              << "00";
    // A UCS2 part carries the concatenation header with reference, part and count.
    QTest::newRow("ucs2 part 2 of 3") << "8613800100500"
                                      << "13800138000"
                                      << "08"
                                      << "你好" << QList<int>{120, 2, 3}
                                      << Centre + "51000B813108108300F00008A70A0500037803024F60597D"
                                      << "08";
    // The expected PDU is identical to the single-part "7-bit, type 81" row, so the 7-bit part
    // carries no header.
    QTest::newRow("7-bit part 2 of 3 has no header")
        << "8613800100500"
        << "13800138000"
        << "00"
        << "ABC" << QList<int>{120, 2, 3} << Centre + "11000B813108108300F00000A70341E110"
        << "00";
    // "a€[b]" has five characters but counts as eight septets, because €, [ and ] each need the
    // escape plus a code.
    QTest::newRow("extension characters take two septets")
        << ""
        << "13501234567"
        << "00" << QString::fromUtf8("a€[b]") << single << "0011000B813105214365F70000A708E14D79C3136F7C"
        << "00";
    // Seven septets fill exactly 49 bits and pack into (49 + 7) / 8 = 7 octets.
    QTest::newRow("7 characters, no extra septet")
        << ""
        << "13501234567"
        << "00"
        << "1234567" << single << "0011000B813105214365F70000A70731D98C56B3DD00"
        << "00";
    // @, $ and _ are mapped through the GSM alphabet, not through their ASCII codes.
    QTest::newRow("@ $ _ by the alphabet, not ASCII") << ""
                                                      << "13501234567"
                                                      << "00"
                                                      << "@x$_" << single << "0011000B813105214365F70000A70400BC2002"
                                                      << "00";
    // "00" is requested, but the backtick is missing from the alphabet, so the encoder switches to
    // UCS2 and reports "08".
    QTest::newRow("character the alphabet lacks goes ucs2")
        << ""
        << "13501234567"
        << "00"
        << "a`" << single << "0011000B813105214365F70008A70400610060"
        << "08";
}

void tst_SmsPdu::encodeSubmit()
{
    QFETCH(QString, centre);
    QFETCH(QString, number);
    QFETCH(QString, coding);
    QFETCH(QString, text);
    QFETCH(QList<int>, concat);
    QFETCH(QString, pdu);
    QFETCH(QString, codingUsed);

    SmsMessage m;
    m.centre = centre;
    m.number = number;
    m.coding = coding;
    m.text = text;
    const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m, concat[0], concat[1], concat[2]);
    QVERIFY2(s.ok, qPrintable(s.error));
    QCOMPARE(s.pdu, pdu);
    // A given centre adds a 9-octet block; an empty one still writes a single zero length octet.
    const int centreOctets = centre.isEmpty() ? 1 : 9;
    QCOMPARE(s.tpduLength, int(pdu.size() / 2) - centreOctets);
    // The coding reported is the one actually used, which can differ from the one requested.
    QCOMPARE(s.coding, codingUsed);
}

void tst_SmsPdu::encodeSubmitRejects_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("concat");

    const QList<int> single{0, 1, 1};
    QTest::newRow("empty number") << ""
                                  << ""
                                  << ""
                                  << "hi" << single;
    QTest::newRow("letters in number") << ""
                                       << "1380013800x"
                                       << ""
                                       << "hi" << single;
    // 21 digits is past the 20-digit limit for an address.
    QTest::newRow("number too long") << "" << QString(21, u'1') << ""
                                     << "hi" << single;
    QTest::newRow("bad centre") << "86-138"
                                << "13800138000"
                                << ""
                                << "hi" << single;
    QTest::newRow("unknown coding") << ""
                                    << "13800138000"
                                    << "04"
                                    << "hi" << single;
    QTest::newRow("part beyond count") << ""
                                       << "13800138000"
                                       << "08"
                                       << "hi" << QList<int>{120, 4, 3};
    // The reference must fit in one octet, so 256 is refused.
    QTest::newRow("reference above 255") << ""
                                         << "13800138000"
                                         << "08"
                                         << "hi" << QList<int>{256, 1, 2};
    QTest::newRow("161 septets") << ""
                                 << "13800138000"
                                 << "00" << QString(161, u'a') << single;
    // 159 a's plus € needs 161 septets, one more than fits.
    QTest::newRow("160 characters with an extension one") << ""
                                                          << "13800138000"
                                                          << "00" << QString(159, u'a') + u'€' << single;
    // 70 UCS2 characters fill 140 octets, so 71 is one too many.
    QTest::newRow("71 ucs2 characters") << ""
                                        << "13800138000"
                                        << "08" << QString(71, u'中') << single;
    // The six-octet concatenation header leaves room for only 67 UCS2 characters in a part, so 68
    // is refused.
    QTest::newRow("68 ucs2 characters in a part") << ""
                                                  << "13800138000"
                                                  << "08" << QString(68, u'中') << QList<int>{120, 1, 2};
}

void tst_SmsPdu::encodeSubmitRejects()
{
    QFETCH(QString, centre);
    QFETCH(QString, number);
    QFETCH(QString, coding);
    QFETCH(QString, text);
    QFETCH(QList<int>, concat);

    SmsMessage m;
    m.centre = centre;
    m.number = number;
    m.coding = coding;
    m.text = text;
    const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m, concat[0], concat[1], concat[2]);
    QVERIFY(!s.ok);
    QVERIFY(!s.error.isEmpty());
    // A failed encode returns an error text and no PDU.
    QVERIFY(s.pdu.isEmpty());
}

void tst_SmsPdu::decodeDeliver_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QList<int>>("concat"); // reference, part, count

    const QString time = QStringLiteral("26-12-13 10:20:30");
    const QString sender = QStringLiteral("+8613800138000");
    // A message that is not split reports reference, part and count as zeros, unlike the {0, 1, 1}
    // given to the encoder.
    const QList<int> whole{0, 0, 0};
    const auto line = [](int i) { return QString::fromLatin1(DeliverVectors[i].line); };
    QTest::newRow(DeliverVectors[0].name) << line(0) << sender << time << "你好世界"
                                          << "08" << whole;
    QTest::newRow(DeliverVectors[1].name) << line(1) << "10086" << time << "hello @ world"
                                          << "00" << whole;
    // Part 2 of 2 carries thirteen characters and an 8-bit reference of 0xBD.
    QTest::newRow(DeliverVectors[2].name) << line(2) << sender << time << QString("好你").repeated(6) + "好"
                                          << "08" << QList<int>{0xBD, 2, 2};
    // The flash vector reports its coding as "18" rather than folding it into "08".
    QTest::newRow(DeliverVectors[4].name) << line(4) << sender << time << "你好"
                                          << "18" << whole;
    QTest::newRow(DeliverVectors[5].name) << line(5) << "Bank" << time << "hi"
                                          << "00" << whole;
    QTest::newRow(DeliverVectors[6].name) << line(6) << sender << time << "abcdefg"
                                          << "00" << whole;
    QTest::newRow(DeliverVectors[7].name) << line(7) << sender << time << "abcdef@"
                                          << "00" << whole;
    QTest::newRow(DeliverVectors[8].name) << line(8) << sender << time << "ABC"
                                          << "00" << whole;
    // A code-0 septet in the middle decodes as @ and is not taken for padding.
    QTest::newRow("7-bit @ as code 0 in the middle")
        << "0891683108100005F0040D91683108108300F000006221310102030003618018" << sender << time << "a@b"
        << "00" << whole;
    // Lower-case hex and a trailing CR LF are accepted; the length is worked out from the trimmed
    // line at 790.
    QTest::newRow("lower-case hex, CR LF") << "0891683108100005f0040d91683108108300f000006221310102030003618018\r\n"
                                           << sender << time << "a@b"
                                           << "00" << whole;
}

void tst_SmsPdu::decodeDeliver()
{
    QFETCH(QString, line);
    QFETCH(QString, number);
    QFETCH(QString, time);
    QFETCH(QString, text);
    QFETCH(QString, coding);
    QFETCH(QList<int>, concat);

    // Trimming first keeps CR LF out of the digit count that tpduLengthOf uses.
    const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(line, tpduLengthOf(line.trimmed()));
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.message.number, number);
    QCOMPARE(d.message.time, time);
    QCOMPARE(d.message.text, text);
    QCOMPARE(d.message.coding, coding);
    QCOMPARE((QList<int>{d.reference, d.part, d.count}), concat);
}

void tst_SmsPdu::decodeDeliverRejects_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("length");

    const QString good = QString::fromLatin1(DeliverVectors[0].line); // TPDU of 28 octets
    QTest::newRow("zero length") << good << 0;
    QTest::newRow("length beyond the line") << good << 100;
    // One octet short of the TPDU, so the length reaches back into the centre block.
    QTest::newRow("length that splits the centre block") << good << 27;
    QTest::newRow("odd digit count") << good.chopped(1) << 28;
    // Replaces one digit inside the TPDU with a non-hex letter.
    QTest::newRow("not hex") << QString(good).replace(40, 1, u'G') << 28;
    QTest::newRow("empty") << "" << 1;
    // Per these rows, SUBMIT and status-report PDUs, 8-bit data and compressed coding are all
    // refused.
    QTest::newRow("submit") << "0011000B916407281553F80000A70AE8329BFD4697D9EC37" << 23;
    QTest::newRow("status report") << "06000D91683108108300F06221310102030062213101020300" << 25;
    QTest::newRow("8-bit data") << "040D91683108108300F00004622131010203000141" << 21;
    QTest::newRow("compressed") << "040D91683108108300F00020622131010203000141" << 21;
    QTest::newRow("time stamp not decimal") << "040D91683108108300F000006F2131010203000141" << 21;
    QTest::newRow("address longer than 20 digits") << "0415910000000000000000000000000000000000000000" << 23;
    QTest::newRow("ucs2 odd octet count") << "040D91683108108300F000086221310102030003004100" << 23;
    QTest::newRow("header longer than user data") << "440D91683108108300F000086221310102030004050003BD" << 24;
    QTest::newRow("element past header end") << "440D91683108108300F00008622131010203000403000301" << 24;
    QTest::newRow("7-bit header longer than septets") << "440D91683108108300F000006221310102030006050003BD0202" << 26;
    // Extra octets after the user data fail even when the given length counts them.
    QTest::newRow("octets after the user data") << QString(good).append("00") << 29;
    QTest::newRow("7-bit length above 160") << "040D91683108108300F0000062213101020300A1" << 20;
}

void tst_SmsPdu::decodeDeliverRejects()
{
    QFETCH(QString, line);
    QFETCH(int, length);
    const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(line, length);
    QVERIFY(!d.ok);
    QVERIFY(!d.error.isEmpty());
}

void tst_SmsPdu::decodeTruncatedPduFails()
{
    // Every cut of every vector, with the header's length kept or matched to the cut, fails cleanly.
    for (const DeliverVector &v : DeliverVectors) {
        const QString line = QString::fromLatin1(v.line);
        const int length = tpduLengthOf(line);
        // The centre block's size is recovered as the whole line minus the TPDU length.
        const int centreOctets = int(line.size() / 2) - length;
        QVERIFY2(SmsPdu::decodeDeliverPdu(line, length).ok, v.name);
        // Cuts go in steps of two digits, so every shorter line still holds whole octets.
        for (qsizetype cut = 2; cut < line.size(); cut += 2) {
            const QString shorter = line.left(cut);
            QVERIFY2(!SmsPdu::decodeDeliverPdu(shorter, length).ok, v.name);
            // Shrinks the length to match the cut; for example, 9 centre octets and a 20-digit cut
            // give 10 - 9 = 1, and cuts that end inside the centre block are skipped.
            const int matched = int(cut / 2) - centreOctets;
            if (matched > 0)
                QVERIFY2(!SmsPdu::decodeDeliverPdu(shorter, matched).ok,
                         qPrintable(QString("%1 at %2").arg(v.name).arg(cut)));
        }
    }
}

void tst_SmsPdu::splitMessagePartsJoinToTheText()
{
    // The literal is split across lines only; the pieces join into one hex line.
    const QString part1 = QStringLiteral(
        "0891683108100005F0400D91683108108300F00000622131010203009F0608040DBD020161F18637DEF836E5B078C31B6F7C9B7258BCE1"
        "8D37BE4D392CDEF0C61BDFA61C166F78E38D6F530E8B37BCF1C6B72987C51BDE78E3DB94C3E20D6FBCF16DCA61F18637DEF836E5B078C3"
        "1"
        "B6F7C9B7258BCE18D37BE4D392CDEF0C61BDFA61C166F78E38D6F530E8B37BCF1C6B72987C51BDE78E3DB94C3E20D6FBCF16DCA61F1863"
        "7"
        "DEF800");
    const QString part2 = QString::fromLatin1(DeliverVectors[3].line);
    const SmsPdu::Deliver d1 = SmsPdu::decodeDeliverPdu(part1, tpduLengthOf(part1));
    const SmsPdu::Deliver d2 = SmsPdu::decodeDeliverPdu(part2, tpduLengthOf(part2));
    QVERIFY2(d1.ok && d2.ok, qPrintable(d1.error + d2.error));
    // Both parts carry the 16-bit reference 0x0DBD and count 2.
    QCOMPARE((QList<int>{d1.reference, d1.part, d1.count}), (QList<int>{0x0DBD, 1, 2}));
    QCOMPARE((QList<int>{d2.reference, d2.part, d2.count}), (QList<int>{0x0DBD, 2, 2}));
    // Joined, the parts give "ab[c]€" thirty times, extension characters included.
    QCOMPARE(d1.message.text + d2.message.text, QString::fromUtf8("ab[c]€").repeated(30));
}

void tst_SmsPdu::independentDecoderReadsWhatWeEncode()
{
    struct Case {
        QString number;
        QString text;
        int reference, part, count;
    };
    // The 7-bit cases with a nonzero reference are expected back with no header, since only UCS2
    // parts carry one.
    const QList<Case> cases = {
        {"+46708251358", "hellohello", 0, 1, 1},
        {"13800138000", "Meeting at 3pm @ office; bring $20_now!", 0, 1, 1},
        {"8613800138000", QString::fromUtf8("棠岳客户管理专家：您好，周末八折。"), 0, 1, 1},
        {"13800138000", QString::fromUtf8("第二部分") + QString(60, u'好'), 200, 2, 3},
        {"15012345678", QString(160, u'x'), 0, 1, 1},
        {"13800138000", QString(153, u'y'), 104, 1, 2},
    };
    QJsonArray pdus;
    for (const Case &c : cases) {
        SmsMessage m;
        m.centre = QStringLiteral("8613800100500");
        m.number = c.number;
        m.text = c.text;
        const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m, c.reference, c.part, c.count);
        QVERIFY2(s.ok, qPrintable(s.error));
        pdus.append(s.pdu);
    }

    // Exit code 77 marks a missing gammu module, so the test can skip instead of failing; max(...,
    // 0) clamps any negative header value to 0.
    const QString script = QStringLiteral(
        "import sys, json\n"
        "try:\n    import gammu\nexcept ImportError:\n    sys.exit(77)\n"
        "out = []\n"
        "for pdu in json.load(sys.stdin):\n"
        "    d = gammu.DecodePDU(bytes.fromhex(pdu))\n"
        "    out.append({'number': d['Number'], 'text': d['Text'], 'smsc': d['SMSC']['Number'], 'type': d['Type'],\n"
        "                'coding': d['Coding'], 'ref': max(d['UDH']['ID8bit'], 0),\n"
        "                'part': max(d['UDH']['PartNumber'], 0), 'count': d['UDH']['AllParts']})\n"
        "print(json.dumps(out))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // If the fixed interpreter path cannot be started, the test is skipped.
    if (!python.waitForStarted())
        QSKIP("/usr/bin/python3 is not installed");
    python.write(QJsonDocument(pdus).toJson());
    // Closing stdin gives json.load its end of input.
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished(60000));
    if (python.exitCode() == 77)
        QSKIP("python3-gammu is not installed");
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray decoded = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QCOMPARE(decoded.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QJsonObject d = decoded[i].toObject();
        const bool wide = Ucs2Text::hasWideChars(c.text);
        QCOMPARE(d["type"].toString(), QStringLiteral("Submit"));
        QCOMPARE(d["smsc"].toString(), QStringLiteral("+8613800100500"));
        QCOMPARE(d["number"].toString(),
                 c.number.startsWith(u'1') ? c.number : QString(c.number).remove(u'+').prepend(u'+'));
        QCOMPARE(d["text"].toString(), c.text);
        // These are gammu's names for UCS2 and 7-bit default coding.
        QCOMPARE(d["coding"].toString(),
                 wide ? QStringLiteral("Unicode_No_Compression") : QStringLiteral("Default_No_Compression"));
        // Only UCS2 parts carry the concatenation header.
        const QList<int> concat =
            (wide && c.reference) ? QList<int>{c.reference, c.part, c.count} : QList<int>{0, 0, 0};
        QCOMPARE((QList<int>{d["ref"].toInt(), d["part"].toInt(), d["count"].toInt()}), concat);
    }
}

QTEST_GUILESS_MAIN(tst_SmsPdu)
#include "tst_SmsPdu.moc"
