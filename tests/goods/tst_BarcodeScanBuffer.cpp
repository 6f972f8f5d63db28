/*
 * Checks how BarcodeScanBuffer tells a scanner from a person by the time between keys. A clock
 * lambda returns m_now, which each case moves forward by hand. feed returns Scanned when Enter
 * ends a fast run of keys, after which take gives the code and empties the buffer, and PassOn
 * where the key is not part of a scan. searchPressed judges a search button press the same way.
 */
#include "goods/BarcodeScanBuffer.h"

#include <QtTest>

class tst_BarcodeScanBuffer : public QObject
{
    Q_OBJECT
private:
    // Fake time in milliseconds, only ever moved forward.
    qint64 m_now = 1000;
    using R = BarcodeScanBuffer::Result;

    // Types text with gapMs between keys, then Enter after the same gap; returns the Enter's result.
    R type(BarcodeScanBuffer &b, const QString &text, qint64 gapMs)
    {
        for (const QChar ch : text) {
            m_now += gapMs;
            // Digits get their own key code and other characters get Qt::Key_A; the text carries
            // the character itself.
            b.feed(ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A, QString(ch));
        }
        m_now += gapMs;
        return b.feed(Qt::Key_Return, "\r");
    }

private slots:
    void gaps_data()
    {
        // The limit is inclusive: a gap of 100 ms still scans and 101 does not.
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("scanned");
        QTest::newRow("scanner, 30 ms") << qint64(30) << true;
        QTest::newRow("100 ms is still within") << qint64(100) << true;
        QTest::newRow("101 ms is typing") << qint64(101) << false;
        QTest::newRow("person, 250 ms") << qint64(250) << false;
    }
    void gaps()
    {
        QFETCH(qint64, gap);
        QFETCH(bool, scanned);
        BarcodeScanBuffer b([this] { return m_now; });
        const R r = type(b, "6901234567892", gap);
        QCOMPARE(r == R::Scanned, scanned);
        if (scanned)
            QCOMPARE(b.take(), QString("6901234567892"));
        // A slow Enter restarts the buffer like any slow key; it never ends a code.
        QCOMPARE(b.buffer(), QString());
    }

    void slowStartThenBurst()
    {
        BarcodeScanBuffer b([this] { return m_now; });
        m_now += 500;
        b.feed(Qt::Key_X, "x"); // the user's own key long before
        m_now += 400;
        // The 400 ms wait plus the first digit's 30 ms gap makes 430 ms, so the buffer restarts at
        // "1" and drops "x".
        QCOMPARE(type(b, "123456", 30), R::Scanned);
        QCOMPARE(b.take(), QString("123456")); // the buffer restarted with the first fast key
    }

    void wideCharacterClears()
    {
        BarcodeScanBuffer b([this] { return m_now; });
        m_now += 30;
        b.feed(Qt::Key_1, "1");
        m_now += 30;
        b.feed(Qt::Key_2, "2");
        m_now += 30;
        // A key with no key code and a wide character clears the buffer and passes on. A single
        // digit fed after it is enough for Enter to report a scan.
        QCOMPARE(b.feed(0, "可"), R::PassOn);
        QCOMPARE(b.buffer(), QString());
        m_now += 30;
        b.feed(Qt::Key_3, "3");
        m_now += 30;
        QCOMPARE(b.feed(Qt::Key_Return, "\r"), R::Scanned);
        QCOMPARE(b.take(), QString("3"));
    }

    void lonelyEnterPassesOn()
    {
        BarcodeScanBuffer b([this] { return m_now; });
        m_now += 30;
        // Enter on an empty buffer passes on, even when it comes fast.
        QCOMPARE(b.feed(Qt::Key_Return, "\r"), R::PassOn);
        m_now += 30;
        QCOMPARE(b.feed(Qt::Key_Return, "\r"), R::PassOn);
    }

    void searchButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("pressAfter");
        QTest::addColumn<bool>("scan");
        // The search button needs at least 3 characters and a press under 100 ms after the last
        // key. So 99 ms scans and 100 ms does not, unlike the inclusive gap between keys. The
        // buffer keeps its text either way.
        QTest::newRow("3 characters, 30 ms") << "123" << qint64(30) << true;
        QTest::newRow("2 characters") << "12" << qint64(30) << false;
        QTest::newRow("100 ms later") << "1234" << qint64(100) << false;
        QTest::newRow("99 ms later") << "1234" << qint64(99) << true;
    }
    void searchButton()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, pressAfter);
        QFETCH(bool, scan);
        BarcodeScanBuffer b([this] { return m_now; });
        for (const QChar ch : typed) {
            m_now += 30;
            b.feed(Qt::Key_0 + ch.digitValue(), QString(ch));
        }
        m_now += pressAfter;
        QCOMPARE(b.searchPressed(), scan);
        QCOMPARE(b.buffer(), typed);
    }
};

QTEST_GUILESS_MAIN(tst_BarcodeScanBuffer)
#include "tst_BarcodeScanBuffer.moc"
