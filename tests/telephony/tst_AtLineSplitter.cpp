/*
 * Tests the pieces AtChannel builds on, with no device. AtLineSplitter turns a byte stream into
 * lines. The AtLines classifiers tell final result codes, unsolicited reports and whether a line
 * belongs to the running command's reply. Each check is a table of rows, fed to one pure function
 * or to a fresh splitter.
 */
#include "telephony/AtLineSplitter.h"
#include "telephony/AtLines.h"

#include <QtTest>

class tst_AtLineSplitter : public QObject
{
    Q_OBJECT
private slots:
    void splitsAcrossPieces_data();
    void splitsAcrossPieces();
    void endlessLineIsCut();
    void finalCodes_data();
    void finalCodes();
    void unsolicitedLines_data();
    void unsolicitedLines();
    void replyOwnership_data();
    void replyOwnership();
};

// Lines end at CR, LF or CR LF, and empty lines are dropped. Whatever follows the last ending
// stays pending.
void tst_AtLineSplitter::splitsAcrossPieces_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("pending");

    QTest::newRow("whole reply") << QByteArrayList{"\r\nOKWAP\r\n\r\nOK\r\n"} << QByteArrayList{"OKWAP", "OK"}
                                 << QByteArray();
    // A trailing CR alone ends the second OK; no LF has to follow.
    QTest::newRow("byte by byte") << QByteArrayList{"\r", "\n", "O", "K", "W", "\r", "\n", "O", "K", "\r"}
                                  << QByteArrayList{"OKW", "OK"} << QByteArray();
    // The LF that arrives alone after ABC and its CR adds no line.
    QTest::newRow("CR split from LF") << QByteArrayList{"AT+CGMI\r", "\r\nABC\r", "\n"}
                                      << QByteArrayList{"AT+CGMI", "ABC"} << QByteArray();
    // The prompt has no line ending, so it stays pending, where a caller can look for it.
    QTest::newRow("prompt stays pending")
        << QByteArrayList{"AT+CMGS=18\r\r\n> "} << QByteArrayList{"AT+CMGS=18"} << QByteArray("> ");
    QTest::newRow("unfinished line") << QByteArrayList{"\r\n+CSCA: \"+86138", "0073"} << QByteArrayList{}
                                     << QByteArray("+CSCA: \"+861380073");
    QTest::newRow("bare LF endings") << QByteArrayList{"RING\nRING\n"} << QByteArrayList{"RING", "RING"}
                                     << QByteArray();
    // Bytes that are not text, a NUL among them, pass through unchanged.
    QTest::newRow("binary noise kept") << QByteArrayList{QByteArray("\x00\xff#\r\nOK\r\n", 8)}
                                       << QByteArrayList{QByteArray("\x00\xff#", 3), "OK"} << QByteArray();
}

void tst_AtLineSplitter::splitsAcrossPieces()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, pending);
    AtLineSplitter splitter;
    QByteArrayList got;
    for (const QByteArray &p : pieces)
        got += splitter.feed(p);
    QCOMPARE(got, lines);
    QCOMPARE(splitter.pending(), pending);
}

void tst_AtLineSplitter::endlessLineIsCut()
{
    AtLineSplitter splitter;
    // With a run of 2 × MaxLineLength + 5 bytes and no ending, two full-length lines are cut and 5
    // bytes stay pending.
    const QByteArrayList lines = splitter.feed(QByteArray(AtLineSplitter::MaxLineLength * 2 + 5, 'x'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].size(), AtLineSplitter::MaxLineLength);
    QCOMPARE(splitter.pending().size(), 5);
}

// Only an exact upper-case code counts as final, with blanks around it allowed. The same codes
// inside longer lines, and the prompt, give None.
void tst_AtLineSplitter::finalCodes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");
    using F = AtLines::Final;
    QTest::newRow("OK") << QByteArray("OK") << int(F::Ok);
    QTest::newRow("OK with blanks") << QByteArray(" OK ") << int(F::Ok);
    QTest::newRow("maker name with OK") << QByteArray("OKWAP") << int(F::None);
    QTest::newRow("OK inside text") << QByteArray("+CPBR: 1,\"10086\",129,\"OK\"") << int(F::None);
    QTest::newRow("lower-case ok is data") << QByteArray("ok") << int(F::None);
    QTest::newRow("ERROR") << QByteArray("ERROR") << int(F::Error);
    QTest::newRow("ERROR inside text") << QByteArray("NO ERROR HERE") << int(F::None);
    QTest::newRow("CME") << QByteArray("+CME ERROR: 10") << int(F::CmeError);
    QTest::newRow("CMS") << QByteArray("+CMS ERROR: 500") << int(F::CmsError);
    QTest::newRow("NO CARRIER") << QByteArray("NO CARRIER") << int(F::NoCarrier);
    QTest::newRow("BUSY") << QByteArray("BUSY") << int(F::Busy);
    QTest::newRow("prompt is not final") << QByteArray("> ") << int(F::None);
}

void tst_AtLineSplitter::finalCodes()
{
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    QCOMPARE(int(AtLines::finalCode(line)), code);
}

// Reports are matched on their whole word or prefix. RINGTONE is not a ring, ATD followed directly
// by digits is a dial command rather than a box report, ATD with a space is a box report, and
// NAMES lacks the separator.
void tst_AtLineSplitter::unsolicitedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    using U = AtLines::Unsolicited;
    QTest::newRow("RING") << QByteArray("RING") << int(U::Ring);
    QTest::newRow("RINGTONE is not a ring") << QByteArray("RINGTONE") << int(U::None);
    QTest::newRow("CRING") << QByteArray("+CRING: VOICE") << int(U::CRing);
    QTest::newRow("CLIP") << QByteArray("+CLIP: \"13800138000\",129") << int(U::Clip);
    QTest::newRow("CMTI") << QByteArray("+CMTI: \"SM\",3") << int(U::Cmti);
    // NUM= gives its own kind, while the FSK NMBR and DATE lines fall under the box kind.
    QTest::newRow("NUM") << QByteArray("NUM=07318812345") << int(U::Num);
    QTest::newRow("FSK NMBR") << QByteArray("NMBR = 07318812345") << int(U::CallerIdBox);
    QTest::newRow("FSK DATE") << QByteArray("DATE = 1213") << int(U::CallerIdBox);
    QTest::newRow("box dial") << QByteArray("ATD 88123456") << int(U::CallerIdBox);
    QTest::newRow("box flash dial") << QByteArray("ATF:123456789012") << int(U::CallerIdBox);
    QTest::newRow("dial command is not a report") << QByteArray("ATD13800138000;") << int(U::None);
    QTest::newRow("box link") << QByteArray("ATLINKOK") << int(U::CallerIdBox);
    QTest::newRow("off hook") << QByteArray("OFFHOOK") << int(U::CallerIdBox);
    QTest::newRow("reply line") << QByteArray("+CSCA: \"+8613800731500\",145") << int(U::None);
    QTest::newRow("NAME without separator") << QByteArray("NAMES") << int(U::None);
}

void tst_AtLineSplitter::unsolicitedLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QCOMPARE(int(AtLines::unsolicitedKind(line)), kind);
}

// A + line belongs to the reply when its prefix matches the command's, and case is ignored. A CLIP
// line after the set form AT+CLIP=1 is a caller report instead, and basic commands such as ATD own
// no such lines.
void tst_AtLineSplitter::replyOwnership_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("belongs");
    QTest::newRow("CLIP read") << QByteArray("AT+CLIP?") << QByteArray("+CLIP: 1,1") << true;
    QTest::newRow("CLIP set: a caller") << QByteArray("AT+CLIP=1") << QByteArray("+CLIP: \"138\",129") << false;
    QTest::newRow("CLCC action") << QByteArray("AT+CLCC") << QByteArray("+CLCC: 1,1,4,0,0,\"138\",129") << true;
    QTest::newRow("other prefix") << QByteArray("AT+CLCC") << QByteArray("+CLIP: \"138\",129") << false;
    QTest::newRow("basic command") << QByteArray("ATD123;") << QByteArray("RING") << false;
    QTest::newRow("lower-case command") << QByteArray("at+csca?") << QByteArray("+CSCA: \"86\",129") << true;
}

void tst_AtLineSplitter::replyOwnership()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, line);
    QFETCH(bool, belongs);
    QCOMPARE(AtLines::belongsToReply(command, line), belongs);
}

QTEST_GUILESS_MAIN(tst_AtLineSplitter)
#include "tst_AtLineSplitter.moc"
