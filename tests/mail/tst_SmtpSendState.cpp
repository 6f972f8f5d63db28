/*
 * Drives the send-state window through whole mail runs against a local SMTP test server. Each test
 * makes a fresh home, saves a relay account that needs no log-in and has a zero interval, and
 * queues recipients. It then starts the run with StartMailRun and follows the window's labels,
 * buttons, log and status panel, plus the server's message count or the queue's waiting count.
 * Saved pause settings make the run stop after the first mail, which is where the start and stop
 * buttons are clicked.
 */
#include "SmtpTestServer.h"

#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"
#include "mail/StartMailRun.h"
#include "mail/TEmailTrd.h"
#include "mail/ui/TFSendState.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// needsAuth is off because the test server has no users, and the interval is "0" so the run does
// not wait between mails. The account is saved through MailAccountStore, from which StartMailRun
// reads it.
void addRelayAccount(const SmtpTestServer &server)
{
    MailAccount a;
    a.emailAddress = QStringLiteral("shop@shop.test");
    a.smtpHost = QStringLiteral("127.0.0.1");
    a.port = server.portText();
    a.needsAuth = false;
    a.intervalSeconds = QStringLiteral("0");
    MailAccountStore::save(a);
}

void queue(int count, const QStringList &files = {})
{
    MailQueue::Content c;
    c.plainMsg = QStringLiteral("hello");
    for (const QString &f : files)
        c.attachments << MailQueue::Attachment{f, {}};
    QList<MailQueue::Recipient> rs;
    for (int i = 0; i < count; ++i) {
        MailQueue::Recipient r;
        r.sendToList = QStringLiteral("c%1@example.com").arg(i);
        r.subject = QStringLiteral("s");
        rs << r;
    }
    MailQueue::enqueue(c, rs);
}

} // namespace

class TestSmtpSendState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowFollowsARun()
    {
        TestHome home;
        SmtpTestServer server;
        addRelayAccount(server);
        queue(2);
        TFSendState window;
        QVERIFY(StartMailRun());
        // Starting the run is what shows the window.
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 20000);
        QTRY_COMPARE(window.lblTitle->text(), QStringLiteral("共成功发送2封邮件。"));
        QCOMPARE(window.lblResult->text(), QStringLiteral("发送完成"));
        QVERIFY(window.Memo1->toPlainText().contains(QStringLiteral("第2封邮件发送成功。")));
        QVERIFY(window.btnStart->isEnabled());
        QVERIFY(!window.btnStop->isEnabled());
        QCOMPARE(server.messageCount(), 2);
        // The close box only hides the window.
        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(window.canClose());
    }

    void missingAttachmentPreventsTheStart()
    {
        TestHome home;
        SmtpTestServer server;
        addRelayAccount(server);
        // The attachment path lies in the home but the file is never created, so the start-time
        // check must refuse the run and name that path.
        queue(1, {home.file(QStringLiteral("gone.doc"))});
        TFSendState window;
        QVERIFY(!StartMailRun());
        QCOMPARE(home.prompt().lastText(),
                 QStringLiteral("邮件中包含附件，但无法找到它，请检查：\r\n") + home.file(QStringLiteral("gone.doc")));
        QVERIFY(!MailRunActive());
    }

    // "开始" during a pause ends the pause at once; the window cannot go while the run is on.
    void startDuringAPauseResumes()
    {
        TestHome home;
        SmtpTestServer server;
        addRelayAccount(server);
        // With these pause settings the run pauses after the first mail; the test waits there for
        // the status text and then clicks start.
        MailAccountStore::savePauseSettings({QStringLiteral("1"), QStringLiteral("30")});
        queue(2);
        TFSendState window;
        QVERIFY(StartMailRun());
        QTRY_VERIFY_WITH_TIMEOUT(window.StatusPanel1->text().startsWith(QStringLiteral("已发送邮件1封")), 20000);
        QVERIFY(window.btnStart->isEnabled());
        // While the run is on, the window refuses to close and prompts the user first.
        QVERIFY(!window.canClose());
        QCOMPARE(home.prompt().lastText(), QStringLiteral("请先停止发送邮件。"));
        // Clicking start ends the pause, so the second mail is sent within the 5 s limit below.
        window.btnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 5000);
        QCOMPARE(server.messageCount(), 2);
        QVERIFY(window.Memo1->toPlainText().contains(QStringLiteral("正在发送！")));
    }

    void stopEndsTheRun()
    {
        TestHome home;
        SmtpTestServer server;
        addRelayAccount(server);
        MailAccountStore::savePauseSettings({QStringLiteral("1"), QStringLiteral("30")});
        queue(3);
        TFSendState window;
        QVERIFY(StartMailRun());
        QTRY_VERIFY_WITH_TIMEOUT(window.btnStop->isEnabled() && !window.StatusPanel1->text().isEmpty(), 20000);
        // Stop is clicked during the pause after the first mail, so two of the three queued mails
        // must still be waiting afterwards.
        window.btnStop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 5000);
        QTRY_VERIFY(window.Memo1->toPlainText().contains(QStringLiteral("发送终止。")));
        QCOMPARE(MailQueue::waitingCount(), 2);
    }
};

QTEST_MAIN(TestSmtpSendState)
#include "tst_SmtpSendState.moc"
