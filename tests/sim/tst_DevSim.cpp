#include <QProcess>
#include <QtTest>

// The simulator tool as a user starts it by hand.
class tst_DevSim : public QObject
{
    Q_OBJECT
private slots:
    void helpPrintsUsageAndStartsNothing_data();
    void helpPrintsUsageAndStartsNothing();
};

void tst_DevSim::helpPrintsUsageAndStartsNothing_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("long") << QStringLiteral("--help");
    QTest::newRow("short") << QStringLiteral("-h");
}

void tst_DevSim::helpPrintsUsageAndStartsNothing()
{
    QFETCH(QString, option);
    QProcess devsim;
    // Started devices would wait for commands on stdin: a closed stdin must not be what ends the run.
    devsim.start(QStringLiteral(TANGYUE_DEVSIM), {option});
    QVERIFY(devsim.waitForStarted(30000));
    const bool ended = devsim.waitForFinished(30000);
    if (!ended) {
        devsim.kill();
        devsim.waitForFinished(5000);
    }
    QVERIFY2(ended, "the simulators started instead of printing the help");
    const QString out = QString::fromUtf8(devsim.readAllStandardOutput());
    QCOMPARE(devsim.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("Usage:")) && out.contains(QStringLiteral("--help")), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("/dev/pts/")), qPrintable(out));
}

QTEST_GUILESS_MAIN(tst_DevSim)
#include "tst_DevSim.moc"
