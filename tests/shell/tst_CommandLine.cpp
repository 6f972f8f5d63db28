/*
 * Starts the built program with each help or version option and an environment where no display
 * can be opened. It checks that the program exits normally with code 0 and prints the expected
 * text. Help output must contain --home for --help and --version for -h. Both version options
 * print a line starting with tangyue-crm 3.
 */
#include <QProcess>
#include <QtTest>

// The program answers --help and --version on the terminal and ends, without a display.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

void tst_CommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << "--help"
                            << "--home";
    // The -h help text is checked for the --version option it lists.
    QTest::newRow("-h") << "-h"
                        << "--version";
    QTest::newRow("--version") << "--version"
                               << "tangyue-crm 3.";
    QTest::newRow("-v") << "-v"
                        << "tangyue-crm 3.";
}

void tst_CommandLine::answersWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A window system that cannot start here: the program must not need one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TANGYUE_CRM), {option});
    QVERIFY(program.waitForStarted(30000));
    // A program that hangs is killed so the test can fail instead of blocking.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
        QFAIL("the program did not end");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Output is decoded with the local 8-bit encoding.
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
