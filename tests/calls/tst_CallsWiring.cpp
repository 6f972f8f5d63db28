/*
 * Checks the running program's wiring rather than the service alone: after the customer and call
 * windows register, the shell's startCallHandling hook creates one IncomingCallService, and a
 * caller-ID box on the DeviceHub line then pops up the customer's editor and logs the call. The
 * hub is a singleton, so it is shut down once after all tests.
 */
#include "SimCallerIdBox.h"
#include "TestHome.h"
#include "app/ShellServices.h"
#include "calls/IncomingCallService.h"
#include "calls/ui/CallsWindows.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/TFEditPerson.h"
#include "data/Sql.h"
#include "telephony/DeviceHub.h"

#include <QtTest>

// The running program's call handling: started by the communication window on the device hub's lines, its memo
// lines in the communication memo, and a caller on the hub's caller-ID line popping up the customer.
class tst_CallsWiring : public QObject
{
    Q_OBJECT
private slots:
    void callerOnTheHubsLinePopsUp();
    void cleanupTestCase() { DeviceHub::shutdown(); }
};

void tst_CallsWiring::callerOnTheHubsLinePopsUp()
{
    TestHome home;
    registerCustomersWindows();
    registerCallsWindows();
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, ContactTel) VALUES (5, 1, ?, ?)"),
             {QStringLiteral("客户5"), QStringLiteral("0512-65432100")});

    // The hook is set by the registrations above, but no service exists until it is called.
    QVERIFY(ShellServices::instance().startCallHandling);
    QVERIFY(!incomingCallService());
    ShellServices::instance().startCallHandling();
    IncomingCallService *service = incomingCallService();
    QVERIFY(service);
    // Calling the hook again returns without replacing the existing service.
    ShellServices::instance().startCallHandling(); // a second start keeps the one service
    QCOMPARE(incomingCallService(), service);

    SimCallerIdBox box;
    QVERIFY(box.isValid());
    QString error;
    DeviceHub &hub = DeviceHub::instance();
    // Opens the simulated box's device at 1200 baud as the hub's caller-ID line.
    QVERIFY2(hub.openLine(DeviceHub::Line::CallerId, box.devicePath(), 1200, &error), qPrintable(error));
    QSignalSpy memo(&hub, &DeviceHub::logLine);
    // The box's link report comes through as the hub's log line, showing the line reaches the
    // memo.
    box.linkOk();
    QVERIFY(memo.wait(5000));
    QCOMPARE(memo.first().at(0).toString(), QStringLiteral("专用猫连接OK."));

    box.number("051265432100");
    // Finds the first visible customer editor among top-level windows, or null.
    const auto shownEditor = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TFEditPerson *>(w); editor && editor->isVisible())
                return editor;
        return static_cast<TFEditPerson *>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownEditor(), 5000);
    TFEditPerson *editor = shownEditor();
    QCOMPARE(editor->customId(), qint64(5));
    QCOMPARE(editor->windowTitle(), QStringLiteral("来电显示客户信息"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(), qint64(5));
    // The editor is hidden before delete, and the line is closed so the box can be released.
    editor->hide();
    delete editor;
    hub.closeLine(DeviceHub::Line::CallerId);
}

QTEST_MAIN(tst_CallsWiring)
#include "tst_CallsWiring.moc"
