/*
 * Tests how SerialPortNames turns port texts into COM numbers and device paths, how it detects two
 * roles sharing one port, and which port choices it offers. It also tests how PhoneLink takes the
 * SMS centre address out of a +CSCA reply. initTestCase points AppHome at a temporary home without
 * a database and writes a ComPorts.ini that maps COM7 to /dev/ttyUSB0. The alias rows of portTexts
 * and conflicts depend on that mapping. cleanupTestCase deletes the home after the last slot.
 */
#include "TestHome.h"
#include "common/AppHome.h"
#include "common/IniFile.h"
#include "telephony/PhoneLink.h"
#include "telephony/SerialPortNames.h"

#include <QtTest>

class tst_SerialPortNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void portTexts_data();
    void portTexts();
    void conflicts_data();
    void conflicts();
    void choices_data();
    void choices();
    void centreAddress_data();
    void centreAddress();

private:
    TestHome *m_home = nullptr;
};

void tst_SerialPortNames::initTestCase()
{
    // No database is needed, only a folder to hold ComPorts.ini.
    m_home = new TestHome(TestHome::Database::None);
    QVERIFY(AppHome::setHome(m_home->path()));
    // Section COM, key COM7, value /dev/ttyUSB0: this alias takes the place of the usual
    // /dev/ttyS6 that COM7 would map to.
    IniFile(AppHome::filePath(QStringLiteral("ComPorts.ini")))
        .writeString(QStringLiteral("COM"), QStringLiteral("COM7"), QStringLiteral("/dev/ttyUSB0"));
}

// The home goes with the test: nothing is left in the temporary folder.
void tst_SerialPortNames::cleanupTestCase()
{
    delete std::exchange(m_home, nullptr);
}

void tst_SerialPortNames::portTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("closed");
    // COM numbers 1 to 50 map to /dev/ttyS<n-1>, so COM3 gives /dev/ttyS2 and COM50 gives
    // /dev/ttyS49, with case and surrounding blanks ignored.
    QTest::newRow("upper case") << "COM3" << 3 << "/dev/ttyS2" << false;
    QTest::newRow("lower case") << "com3" << 3 << "/dev/ttyS2" << false;
    QTest::newRow("blanks around") << " Com50 " << 50 << "/dev/ttyS49" << false;
    // COM51, COM0 and a leading zero yield number 0 and no path.
    QTest::newRow("port 51") << "COM51" << 0 << "" << false;
    QTest::newRow("port 0") << "COM0" << 0 << "" << false;
    QTest::newRow("leading zero") << "COM03" << 0 << "" << false;
    QTest::newRow("alias from ComPorts.ini") << "com7" << 7 << "/dev/ttyUSB0" << false;
    // A device path keeps its path but has no COM number.
    QTest::newRow("device path") << "/dev/ttyACM0" << 0 << "/dev/ttyACM0" << false;
    // A path containing ".." is refused and gives an empty path.
    QTest::newRow("path climbing out") << "/dev/../etc/passwd" << 0 << "" << false;
    // Only the closed word and an empty text count as closed; other text such as USB is neither a
    // port nor closed.
    QTest::newRow("closed") << "关闭" << 0 << "" << true;
    QTest::newRow("empty") << "" << 0 << "" << true;
    QTest::newRow("other text") << "USB" << 0 << "" << false;
}

void tst_SerialPortNames::portTexts()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, path);
    QFETCH(bool, closed);
    QCOMPARE(SerialPortNames::comNumber(text), number);
    QCOMPARE(SerialPortNames::devicePath(text), path);
    // isPort is expected to be true exactly when devicePath gives a non-empty path.
    QCOMPARE(SerialPortNames::isPort(text), !path.isEmpty());
    QCOMPARE(SerialPortNames::isClosed(text), closed);
}

void tst_SerialPortNames::conflicts_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("message");
    // The three arguments are the phone, caller-ID and member-card ports in that order, as the
    // messages name them. Closed ports never clash with each other.
    QTest::newRow("all distinct") << QStringList{"COM1", "COM2", "COM3"} << "";
    QTest::newRow("all closed") << QStringList{"关闭", "关闭", "关闭"} << "";
    // Ports are compared after resolving, so COM2 and com2 are the same port.
    QTest::newRow("phone = caller-ID, case differs")
        << QStringList{"COM2", "com2", "关闭"} << "手机连接端口和座机来电端口是不同的资源，不能相同。";
    // COM7 resolves through the ini to /dev/ttyUSB0, so the phone and card ports clash.
    QTest::newRow("alias and its device are one port")
        << QStringList{"COM7", "关闭", "/dev/ttyUSB0"} << "手机连接端口和会员卡端口是不同的资源，不能相同。";
    // COM1 maps to /dev/ttyS0, so the caller-ID and card ports clash.
    QTest::newRow("card = caller-ID") << QStringList{"关闭", "/dev/ttyS0", "COM1"}
                                      << "会员卡连接端口和座机来电端口是不同的资源，不能相同。";
    // With all three equal only one message comes back, the one for the phone and caller-ID pair.
    QTest::newRow("phone and caller-ID checked first")
        << QStringList{"COM1", "COM1", "COM1"} << "手机连接端口和座机来电端口是不同的资源，不能相同。";
}

void tst_SerialPortNames::conflicts()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, message);
    QCOMPARE(SerialPortNames::conflict(ports[0], ports[1], ports[2]), message);
}

void tst_SerialPortNames::choices_data()
{
    QTest::addColumn<QString>("current");
    // The kept value is expected right after the closed entry; the closed and blank values add
    // nothing to the list.
    QTest::addColumn<QString>("kept"); // empty: nothing beyond the system's ports
    QTest::newRow("closed") << "关闭"
                            << "";
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("pseudo-terminal") << "/dev/pts/7"
                                     << "/dev/pts/7";
    QTest::newRow("stored COM alias") << "COM3"
                                      << "COM3";
}

void tst_SerialPortNames::choices()
{
    QFETCH(QString, current);
    QFETCH(QString, kept);
    // The system's ports are read at run time, so the expected list adapts to the machine running
    // the test.
    const QStringList system = SerialPortNames::available();
    // Every port the system reports must be a device path starting with "/".
    for (const QString &path : system)
        QVERIFY2(path.startsWith(QLatin1Char('/')), qPrintable(path));
    // The expected order is the closed entry, then the kept current value, then each system port
    // not already listed.
    QStringList expected{QStringLiteral("关闭")};
    if (!kept.isEmpty())
        expected << kept;
    for (const QString &path : system)
        if (!expected.contains(path))
            expected << path;
    QCOMPARE(SerialPortNames::choices(current), expected);
    // Windows names are no longer offered by themselves.
    QVERIFY(!SerialPortNames::choices().contains(QStringLiteral("COM1")));
}

void tst_SerialPortNames::centreAddress_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    // The address is the text inside the quotes, with a leading "+" removed.
    QTest::newRow("plus and 86") << "+CSCA: \"+8613800731500\",145"
                                 << "8613800731500" << true;
    QTest::newRow("86 without plus") << "+CSCA: \"8613800731500\",129"
                                     << "8613800731500" << true;
    // The 11-digit number is parsed, but only the 13-character form beginning with 86 counts as
    // usable.
    QTest::newRow("11 digits") << "+CSCA: \"13800731500\",129"
                               << "13800731500" << false;
    QTest::newRow("empty quotes") << "+CSCA: \"\",129"
                                  << "" << false;
    // Without a pair of quotes nothing is taken, even though the digits are there.
    QTest::newRow("no quotes") << "+CSCA: 8613800731500,145"
                               << "" << false;
    QTest::newRow("no closing quote") << "+CSCA: \"+8613800731500"
                                      << "" << false;
    // The inner "+" is kept, and although the text is 13 characters and starts with 86 it is not
    // usable, so length and prefix alone do not decide.
    QTest::newRow("13 characters with a plus inside") << "+CSCA: \"861380+731500\",145"
                                                      << "861380+731500" << false;
}

void tst_SerialPortNames::centreAddress()
{
    QFETCH(QString, line);
    QFETCH(QString, address);
    QFETCH(bool, usable);
    QCOMPARE(PhoneLink::centreAddress(line), address);
    QCOMPARE(PhoneLink::isCentreAddress(address), usable);
}

QTEST_GUILESS_MAIN(tst_SerialPortNames)
#include "tst_SerialPortNames.moc"
