/*
 * Runs as two processes. With CRM_SMS_CHILD_HOME set, main runs childMain as the sender. Otherwise
 * it runs the test, which queues two rows and starts itself as the child against a phone that goes
 * silent after the prompt. It kills the child once the phone has received the message's Ctrl-Z
 * terminator, then checks the first row is queued, unlogged and in doubt. A fresh run must then
 * send only the second.
 */
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsQueue.h"
#include "telephony/SmsSender.h"
#include "telephony/TSMSTrd.h"

#include <QtTest>

// A sender killed in the middle of a message: this test runs itself as the sending process and kills it
// while the simulated phone holds the message.
class tst_SmsSenderKill : public QObject
{
    Q_OBJECT
private slots:
    void killedSendLeavesRowInDoubt();
};

namespace {

int childMain()
{
    // The distinct return codes 3 and 4 tell which setup step failed, since the child's output is
    // only forwarded.
    if (!DataModule::instance().open(qEnvironmentVariable("CRM_SMS_CHILD_HOME")))
        return 3;
    DeviceHub &hub = DeviceHub::instance();
    if (!hub.openLine(DeviceHub::Line::Phone, qEnvironmentVariable("CRM_SMS_CHILD_PORT"), 9600))
        return 4;
    hub.updateState([](CommState &s) { s.smsCenter = QStringLiteral("8613800731500"); });
    SmsSender sender(hub);
    sender.run({});
    return 0;
}

} // namespace

void tst_SmsSenderKill::killedSendLeavesRowInDoubt()
{
    TestHome home;
    SmsQueue::enqueue({{QStringLiteral("in hand"), QStringLiteral("13811111111"), {}, {}, {}, true},
                       {QStringLiteral("next"), QStringLiteral("13822222222"), {}, {}, {}, true}});
    // The row the child will take first, compared later against the in-doubt list.
    const qint64 first = SmsQueue::nextSendable()->id;

    SimSmsPhone phone;
    phone.setFault(SimSmsPhone::Fault::SilentAfterPrompt);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRM_SMS_CHILD_HOME"), home.path());
    env.insert(QStringLiteral("CRM_SMS_CHILD_PORT"), phone.devicePath());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // The message is with the phone, which says nothing: kill the sender now.
    QTRY_VERIFY_WITH_TIMEOUT(phone.received().contains('\x1a'), 20000);
    child.kill();
    QVERIFY(child.waitForFinished());

    QCOMPARE(SmsQueue::count(), 2);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog")), 0);
    const QList<SmsQueue::QueuedSms> unknown = SmsQueue::unknownState();
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown[0].id, first);

    // The next run leaves it alone until the operator decides.
    phone.setFault(SimSmsPhone::Fault::None);
    DeviceHub &hub = DeviceHub::instance();
    QVERIFY(hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 9600));
    hub.updateState([](CommState &s) { s.smsCenter = QStringLiteral("8613800731500"); });
    // A second run in this process on the reopened line with the fault cleared: only "next" may go
    // out, and the killed row stays in doubt.
    TSMSTrd trd(hub, {});
    QSignalSpy finished(&trd, &QThread::finished);
    trd.start();
    QVERIFY(finished.wait(20000));
    QCOMPARE(trd.result(), SmsSender::End::Done);
    QCOMPARE(phone.sent().size(), 1);
    QCOMPARE(phone.sent()[0].text, QStringLiteral("next"));
    QCOMPARE(SmsQueue::unknownState().size(), 1);
    hub.closeLine(DeviceHub::Line::Phone);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("CRM_SMS_CHILD_HOME")) {
        QCoreApplication app(argc, argv);
        const int rc = childMain();
        DeviceHub::shutdown();
        return rc;
    }
    QCoreApplication app(argc, argv);
    tst_SmsSenderKill t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_SmsSenderKill.moc"
