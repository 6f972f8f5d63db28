#include "app/SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst();
    void otherHomesRunSideBySide();
    void secondProgramEndsAtOnce();
};

void tst_SingleInstance::secondStartRaisesTheFirst()
{
    QTemporaryDir home;
    SingleInstance first(home.path());
    QVERIFY(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    {
        SingleInstance second(home.path());
        QVERIFY(!second.acquire());
    }
    QVERIFY(raised.wait(3000));
}

void tst_SingleInstance::otherHomesRunSideBySide()
{
    QTemporaryDir a, b;
    SingleInstance first(a.path());
    SingleInstance second(b.path());
    QVERIFY(first.acquire());
    QVERIFY(second.acquire());
    QVERIFY(first.serverName() != second.serverName());
}

// The real program: a second start on the same home must end by itself (with nothing to answer) while
// the first keeps running.
void tst_SingleInstance::secondProgramEndsAtOnce()
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TANGYUE_CRM), {QStringLiteral("--home"), home.path()});
    QVERIFY(first.waitForStarted(30000));
    // The first copy holds the home once its log-in window is up (the database is ready by then).
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("tangyue-crm.lock"))), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("StartInfo.ini"))), 60000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TANGYUE_CRM), {QStringLiteral("--home"), home.path()});
    QVERIFY(second.waitForStarted(30000));
    const bool ended = second.waitForFinished(60000);
    if (!ended) {
        second.kill();
        second.waitForFinished(10000);
    }
    const bool firstRuns = first.state() == QProcess::Running;
    first.kill();
    first.waitForFinished(10000);
    // A killed copy leaves its socket behind.
    QLocalServer::removeServer(SingleInstance(home.path()).serverName());
    QVERIFY2(ended, "the second copy did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(firstRuns);
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
