/*
 * Tests CardWedgeBuffer, which takes each key's code, text and time in milliseconds. It reports
 * Complete when a fast burst ends in Enter; take then returns the collected text. Hand-speed
 * typing, a long pause before Enter, a single key, a function key or Chinese text stop a scan. A
 * slow key early on starts the burst again from that key.
 */
#include "app/CardWedgeBuffer.h"

#include <QtTest>

// Keys are written as "text@ms"; "\r" is Enter, "\n" a line feed, "F1" a function key.
class tst_CardWedgeBuffer : public QObject
{
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
};

void tst_CardWedgeBuffer::scan_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("scanned"); // empty: no scan completed
    QTest::newRow("scanner") << QStringList{"1@1000", "2@1003", "3@1006", "4@1009", "5@1012", "\r@1015"} << "12345";
    QTest::newRow("scanner with line feed") << QStringList{"A@0", "B@5", "\n@8", "\r@10"} << "AB";
    QTest::newRow("hand typing") << QStringList{"1@1000", "2@1200", "3@1400", "4@1600", "5@1800", "\r@2000"} << "";
    QTest::newRow("hand then burst") << QStringList{"9@0", "9@500", "1@1000", "2@1004", "\r@1008"} << "12";
    // A 50 ms gap after the first key drops "1", and the fast keys 2 and 3 then complete on their
    // own.
    QTest::newRow("slow second key restarts") << QStringList{"1@0", "2@50", "3@55", "\r@58"} << "23";
    // Once two keys came fast, a 55 ms gap still appends the third key.
    QTest::newRow("slow third key still appends") << QStringList{"1@0", "2@5", "3@60", "\r@65"} << "123";
    QTest::newRow("pause before enter") << QStringList{"1@0", "2@5", "3@10", "\r@300"} << "";
    QTest::newRow("single key and enter") << QStringList{"7@0", "\r@3"} << "";
    QTest::newRow("function key clears") << QStringList{"1@0", "2@3", "F1@5", "3@8", "\r@10"} << "";
    // Chinese text empties the buffer, so only 3 and 4, typed after it, make up the scan.
    QTest::newRow("chinese clears") << QStringList{"1@0", "2@3", "中@5", "3@8", "4@10", "\r@12"} << "34";
}

void tst_CardWedgeBuffer::scan()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, scanned);
    CardWedgeBuffer buffer;
    QString got;
    for (const QString &k : keys) {
        // The split is at the last '@', so key text that itself holds '@' is kept whole.
        const int at = k.lastIndexOf(QLatin1Char('@'));
        const QString text = k.left(at);
        const qint64 ms = k.mid(at + 1).toLongLong();
        // The key code is the upper-cased first character, as a key event gives for letters and
        // digits.
        int key = text.isEmpty() ? 0 : text.at(0).toUpper().unicode();
        QString typed = text;
        if (text == QStringLiteral("\r"))
            key = Qt::Key_Return;
        else if (text == QStringLiteral("F1")) {
            key = Qt::Key_F1;
            // F1 carries no text, like a real function key.
            typed.clear();
        }
        if (buffer.feed(key, typed, ms) == CardWedgeBuffer::Result::Complete)
            got = buffer.take();
    }
    QCOMPARE(got, scanned);
}

QTEST_GUILESS_MAIN(tst_CardWedgeBuffer)
#include "tst_CardWedgeBuffer.moc"
