/*
 * Tests SecretBox, which seals a string for a purpose with a key file and opens it again, in a
 * temporary directory. All test functions share one directory and, through keyPath, one secret.key
 * that the first seal creates. Other key file names cover a key's creation, a foreign key and a
 * damaged key. The cases cover round trips, the new key's permissions and size, refusal under
 * another purpose, another key or an altered byte, clear text passing through, and a short key
 * left untouched.
 */
#include "common/SecretBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class tst_SecretBox : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each test function, so a failed temporary directory stops that function
    // first.
    void init() { QVERIFY(m_dir.isValid()); }
    void roundTrip_data();
    void roundTrip();
    void keyFileCreatedPrivate();
    void refusesForeignUse_data();
    void refusesForeignUse();
    void clearTextFromOlderCopies();
    void damagedKeyIsNotReplaced();

private:
    QString keyPath() const { return m_dir.filePath(QStringLiteral("secret.key")); }
    QTemporaryDir m_dir;
};

void tst_SecretBox::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("ascii") << "s3cret!";
    QTest::newRow("chinese") << "密码123";
    QTest::newRow("empty") << "";
    // Plain text that already starts like a sealed value must still be sealed and come back
    // unchanged.
    QTest::newRow("looks sealed") << "enc1:abc";
}

void tst_SecretBox::roundTrip()
{
    QFETCH(QString, plain);
    SecretBox box(keyPath());
    QString error;
    const QString sealed = box.seal(plain, QStringLiteral("test"), &error);
    QVERIFY2(SecretBox::isSealed(sealed), qPrintable(error));
    if (!plain.isEmpty())
        QVERIFY(!sealed.contains(plain));
    QVERIFY(sealed != box.seal(plain, QStringLiteral("test"))); // fresh nonce every time
    QString opened;
    // A fresh SecretBox on the same key file opens the value, so everything needed lives in the
    // file, not in the object.
    QVERIFY2(SecretBox(keyPath()).open(sealed, QStringLiteral("test"), &opened, &error), qPrintable(error));
    QCOMPARE(opened, plain);
}

void tst_SecretBox::keyFileCreatedPrivate()
{
    const QString path = m_dir.filePath(QStringLiteral("fresh.key"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!SecretBox(path).seal(QStringLiteral("x"), QStringLiteral("p")).isEmpty());
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read or write the new key file, and it holds 32 bytes.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    QCOMPARE(QFileInfo(path).size(), 32);
}

void tst_SecretBox::refusesForeignUse_data()
{
    QTest::addColumn<QString>("otherKey");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<bool>("tamper");
    QTest::newRow("other purpose") << ""
                                   << "card key" << false;
    QTest::newRow("other key file") << "other.key"
                                    << "mail" << false;
    QTest::newRow("changed byte") << ""
                                  << "mail" << true;
}

void tst_SecretBox::refusesForeignUse()
{
    QFETCH(QString, otherKey);
    QFETCH(QString, purpose);
    QFETCH(bool, tamper);
    QString sealed = SecretBox(keyPath()).seal(QStringLiteral("password"), QStringLiteral("mail"));
    if (tamper) {
        // mid(5) drops the five-character prefix before the base64 body. Flipping the low bit of
        // one decoded byte must make opening fail.
        QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());
        raw[14] = char(raw[14] ^ 1);
        sealed = QStringLiteral("enc1:") + QString::fromLatin1(raw.toBase64());
    }
    const QString key = otherKey.isEmpty() ? keyPath() : m_dir.filePath(otherKey);
    // Sealing through the other path creates a second key file to open with.
    if (!otherKey.isEmpty())
        SecretBox(key).seal(QStringLiteral("makes the other key"), QStringLiteral("x"));
    QString opened = QStringLiteral("unchanged");
    QString error;
    QVERIFY(!SecretBox(key).open(sealed, purpose, &opened, &error));
    QVERIFY(!error.isEmpty());
    // A refused open must set an error and leave the output string as it was.
    QCOMPARE(opened, QStringLiteral("unchanged"));
}

void tst_SecretBox::clearTextFromOlderCopies()
{
    // nothing sealed yet, so no key file may be needed or made to read a clear value
    const QString path = m_dir.filePath(QStringLiteral("never.key"));
    QString opened;
    // A value not in sealed form is returned as it is.
    QVERIFY(SecretBox(path).open(QStringLiteral("oldpass"), QStringLiteral("mail"), &opened));
    QCOMPARE(opened, QStringLiteral("oldpass"));
    QVERIFY(!QFile::exists(path));
}

void tst_SecretBox::damagedKeyIsNotReplaced()
{
    const QString path = m_dir.filePath(QStringLiteral("short.key"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("too short");
    f.close();
    QString error;
    QVERIFY(SecretBox(path).seal(QStringLiteral("x"), QStringLiteral("p"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // The damaged file keeps its 9 bytes: sealing fails instead of writing a new key over it.
    QCOMPARE(QFileInfo(path).size(), 9);
}

QTEST_GUILESS_MAIN(tst_SecretBox)
#include "tst_SecretBox.moc"
