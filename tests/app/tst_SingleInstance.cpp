#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst();
    void otherHomesRunSideBySide();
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

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
