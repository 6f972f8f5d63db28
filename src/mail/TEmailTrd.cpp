/*
 * Runs the mail queue on a thread of its own. execute() resets the flags and runQueue() walks the
 * sendable ids in order, rotating through the accounts on one SmtpClient and personalising,
 * building and sending each mail, with pauses after batches. The window learns of progress only
 * through signals. requestStop and requestResume set flags under m_waitMutex and wake sleepMs,
 * which is how pauses and intervals end early. Each mail is claimed before MAIL FROM and released
 * on any failure before the data is ended.
 */
#include "mail/TEmailTrd.h"

#include "common/Clock.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "mail/MailAccountStore.h"
#include "mail/MailAddress.h"
#include "mail/MailBuilder.h"
#include "mail/MessageId.h"

#include <QDeadlineTimer>

namespace {

// Parses a settings text after trimming it; empty or non-numeric text gives the fallback, e.g. "
// 30 " gives 30 and "abc" gives fallback.
int numberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

TEmailTrd::TEmailTrd(QObject *parent)
    : QThread(parent)
    , m_options(SmtpClient::defaultOptions())
{
}

TEmailTrd::~TEmailTrd()
{
    // Stops the thread and joins it before the QThread base is destroyed, since destroying a
    // running QThread is not allowed.
    requestStop();
    wait();
}

void TEmailTrd::setEnvironment(const MailEnvironment &env)
{
    // Without this, runQueue uses MailEnvironment::system() and today() uses the system clock.
    m_env = env;
    m_envSet = true;
}

void TEmailTrd::setSmtpOptions(const SmtpClient::Options &options)
{
    m_options = options;
}

void TEmailTrd::setSleeper(std::function<void(qint64)> sleeper)
{
    m_sleeper = std::move(sleeper);
}

void TEmailTrd::requestStop()
{
    QMutexLocker lock(&m_waitMutex);
    m_stop = true;
    m_wake.wakeAll();
}

void TEmailTrd::requestResume()
{
    QMutexLocker lock(&m_waitMutex);
    m_resume = true;
    m_wake.wakeAll();
}

void TEmailTrd::sleepMs(qint64 ms)
{
    if (ms <= 0)
        return;
    // An installed sleeper takes over the whole wait; the stop and resume flags are not checked
    // here in that case.
    if (m_sleeper) {
        m_sleeper(ms);
        return;
    }
    // The flags are tested under the same mutex that requestStop and requestResume hold while
    // setting them, so a wake between the test and the wait cannot be lost; the loop also absorbs
    // spurious wake-ups.
    QMutexLocker lock(&m_waitMutex);
    QDeadlineTimer deadline(ms);
    while (!m_stop && !m_resume && !deadline.hasExpired())
        m_wake.wait(&m_waitMutex, deadline);
}

QDate TEmailTrd::today() const
{
    // The environment's clock is used only when an environment was set and its clock holds a
    // function.
    return m_envSet && m_env.clock ? m_env.clock().date() : Clock::current().today();
}

QStringList TEmailTrd::splitAddresses(const QString &list)
{
    return MailAddress::split(list);
}

void TEmailTrd::personalise(MailQueue::WaitingMail &mail)
{
    const MailQueue::Recipient &r = mail.recipient;
    // Each placeholder is replaced only when the recipient has a value for it, so an empty field
    // leaves the marker in the text; the list marker further down is always replaced, even with an
    // empty list.
    const QString salutation = QStringLiteral("?%?");
    const QString company = QStringLiteral("###");
    if (!r.prefixWord.isEmpty()) {
        mail.plainMsg.replace(salutation, r.prefixWord);
        mail.sendMsg.replace(salutation, r.prefixWord);
    }
    // The subject takes its own salutation and company values, which are separate from the body's.
    if (!r.subjectSalutation.isEmpty())
        mail.recipient.subject.replace(salutation, r.subjectSalutation);
    if (!r.subjectCompany.isEmpty())
        mail.recipient.subject.replace(company, r.subjectCompany);
    if (!r.bodyCompany.isEmpty()) {
        mail.plainMsg.replace(company, r.bodyCompany);
        mail.sendMsg.replace(company, r.bodyCompany);
    }
    const QString list = QStringLiteral("[qblomvatre!email!qblomvatre]");
    mail.plainMsg.replace(list, r.sendToList);
    mail.sendMsg.replace(list, r.sendToList);
}

void TEmailTrd::run()
{
    execute();
    // The database connection is closed on this thread after execute() returns.
    Db::closeConnection();
}

TEmailTrd::Outcome TEmailTrd::execute()
{
    m_sending = true;
    // Flags left by an earlier run of this object are cleared before the first signal.
    m_stop = false;
    m_resume = false;
    emit titleChanged(QStringLiteral("正在连接到SMTP服务器..."));
    emit resultChanged(QStringLiteral("连接中..."));
    emit memoCleared();
    emit buttonsChanged(false, false);
    emit progressChanged(0);
    m_outcome = Outcome();
    try {
        runQueue();
    } catch (const DbError &e) {
        m_outcome.error = QStringLiteral("数据库出错：") + QString::fromUtf8(e.what());
        emit memo(m_outcome.error);
        emit titleChanged(QStringLiteral("发送出错。"));
        emit buttonsChanged(true, false);
        emit animationChanged(false);
    }
    // These signals are also emitted after a caught database error, so the window still gets the
    // final counts.
    emit countersChanged();
    emit statusBarChanged(QStringLiteral("发送结束。"));
    m_sending = false;
    emit runFinished(m_outcome.delivered, m_outcome.failed, m_outcome.stopped);
    return m_outcome;
}

void TEmailTrd::pause(int sentInBatch, int minutes, SmtpClient &client)
{
    const QString sent = QStringLiteral("已发送邮件%1封，暂停%2分钟后重新开始发送。").arg(sentInBatch).arg(minutes);
    emit resultChanged(QStringLiteral("暂停中..."));
    emit titleChanged(QStringLiteral("暂停%1分钟后重新开始发送。").arg(minutes));
    emit memo(sent);
    emit pauseStarted(sent, QStringLiteral("暂停时间已流逝0分钟"));
    emit animationChanged(false);
    // The connection is closed before the wait so it does not sit idle through the pause; the
    // caller then sets reconnect to open a fresh one.
    client.quit();
    emit buttonsChanged(true, true);
    // Each minute is one sleepMs; a stop or resume ends the loop early, e.g. a resume during
    // minute 3 of 10 leaves elapsed at 2.
    for (int elapsed = 0; elapsed < minutes;) {
        sleepMs(60 * 1000);
        if (m_stop || m_resume)
            break;
        ++elapsed;
        emit pauseTicked(QStringLiteral("暂停时间已流逝%1分钟").arg(elapsed));
    }
    // The resume is consumed here so it does not also cut short the next interval sleep, which
    // checks the same flag.
    m_resume = false;
    emit pauseEnded();
    emit buttonsChanged(false, true);
}

void TEmailTrd::runQueue()
{
    // Filled as the run goes, so a database error part-way keeps the counts of what was done.
    Outcome &out = m_outcome;
    const QList<MailAccount> accounts = MailAccountStore::all();
    if (accounts.isEmpty()) {
        const QString noAccount =
            QStringLiteral("没有设置邮件账号、服务器等信息。请在主菜单->系统设置->邮件设置中进行设置。");
        emit titleChanged(QStringLiteral("连接SMTP服务器失败。"));
        emit resultChanged(QStringLiteral("连接失败"));
        emit memo(noAccount);
        emit buttonsChanged(true, false);
        // Nothing to send needs no account.
        if (!MailQueue::sendableIds().isEmpty())
            out.error = noAccount;
        return;
    }
    const MailAccountStore::PauseSettings ps = MailAccountStore::pauseSettings();
    // Pausing is off when either setting is zero, negative or not a number.
    const int pauseAfter = qMax(0, numberOr(ps.afterMails, 0));
    const int pauseMinutes = qMax(0, numberOr(ps.minutes, 0));

    // Mails whose delivery was left undecided by an interrupted run are shown, never sent again unasked.
    for (const MailQueue::WaitingMail &m : MailQueue::unknownState())
        emit memo(QStringLiteral("发送状态未知，未再发送（请在待发邮件中核对）：收件人：") + m.recipient.sendToList +
                  QLatin1Char(' ') + m.recipient.ccList);

    // The ids are read once: mails queued later wait for the next run, and total is fixed from
    // this list.
    const QList<qint64> ids = MailQueue::sendableIds();
    if (ids.isEmpty()) {
        emit resultChanged(QStringLiteral("没有需要发送的邮件"));
        emit titleChanged(QStringLiteral("操作完成。"));
        emit memo(QStringLiteral("没有需要发送的邮件。"));
        emit buttonsChanged(true, false);
        return;
    }
    const int total = int(ids.size());
    emit buttonsChanged(false, true);

    MailEnvironment env = m_envSet ? m_env : MailEnvironment::system();
    MessageId ownIds(env);
    // A MessageId generator is passed only when an environment was set; otherwise the builder gets
    // null.
    MailBuilder builder(env, m_envSet ? &ownIds : nullptr);
    SmtpClient client(m_options);
    MailAccount account;
    int cursor = 0;
    int interval = 0; // seconds between mails on one connection
    int limit = 0;    // mails per connection, 0: no limit
    int onConnection = 0;
    int batch = 0;
    // Starts true so the first sendable mail opens a connection.
    bool reconnect = true;
    int failedOpens = 0;   // consecutive failed log-ins
    int refusalsOnRow = 0; // "421" replies for the current mail
    // row indexes ids and advances only when a mail is settled or skipped, so a retry after a
    // reconnect stays on the same mail.
    qsizetype row = 0;
    // Remembers the row already counted towards a batch, so a mail retried on a new connection is
    // counted only once.
    qsizetype batchRow = -1;
    int partsSerial = -1;
    MailParts parts;
    bool partsOk = false;
    QString partsError;

    // Counts a failure for the current row and moves on to the next; a dropped connection forces a
    // reconnect. The number shown is delivered + 1, e.g. a failure after 4 deliveries is reported
    // as mail 5.
    auto countFailure = [&](const QString &recipients, const QString &detail) {
        ++out.failed;
        emit resultChanged(QStringLiteral("第%1封邮件发送失败。").arg(out.delivered + 1));
        emit memo(QStringLiteral("第%1封邮件发送失败：").arg(out.delivered + 1));
        emit memo(detail);
        emit animationChanged(false);
        emit mailFinished(out.delivered + 1, recipients, false, detail);
        ++row;
        refusalsOnRow = 0;
        if (!client.isConnected())
            reconnect = true;
    };

    // The loop ends when the rows run out or the delivered count reaches total, and breaks early
    // on a stop or when every account has failed to open.
    while (row < ids.size() && out.delivered < total) {
        // Another sender on this database may have taken the mail since the list was read, or the operator
        // settled it: it is passed over without a word, and without counting towards a batch or a connection.
        if (!MailQueue::isSendable(ids.at(row))) {
            ++row;
            continue;
        }
        emit progressChanged(0);
        if (batchRow != row) {
            batchRow = row;
            ++batch;
            // With pauseAfter 50, the pause comes when the 51st counted mail is reached, before
            // that mail is sent, and reports 50 sent.
            if (pauseAfter > 0 && pauseMinutes > 0 && batch > pauseAfter) {
                pause(batch - 1, pauseMinutes, client);
                batch = 0;
                reconnect = true;
            }
        }
        if (m_stop)
            break;

        if (reconnect) {
            client.quit();
            // With 3 accounts, three failed opens in a row end the run; a single successful open
            // resets the count.
            if (failedOpens >= accounts.size()) {
                // Every account has failed once on this mail: trying again would only repeat the failures.
                emit titleChanged(QStringLiteral("连接SMTP服务器失败。"));
                emit resultChanged(QStringLiteral("连接失败"));
                out.error = QStringLiteral("所有邮箱都无法登录，发送停止。");
                emit memo(out.error);
                break;
            }
            account = accounts.at(cursor);
            cursor = (cursor + 1) % int(accounts.size());
            // An empty interval setting keeps the previous account's interval (0 before any); a
            // non-numeric one gives 2 seconds.
            const QString gap = account.intervalSeconds.trimmed();
            if (!gap.isEmpty())
                interval = numberOr(gap, 2);
            limit = qMax(0, numberOr(account.mailsPerConnection, 0));
            emit memo(QStringLiteral("连接smtp服务器：") + account.smtpHost + QStringLiteral("......"));
            emit titleChanged(QStringLiteral("正在连接到SMTP服务器:") + account.smtpHost + QLatin1Char(':') +
                              account.port);
            emit statusBarChanged(QStringLiteral("正在发送邮件......"));
            emit animationChanged(true);
            bool opened = false;
            // The sender address goes into MAIL FROM as it stands: one with a line break could add commands.
            const bool senderSafe = MailAddress::isSafe(account.emailAddress);
            // The checks stop at the first one that fails: open() is tried only for a safe sender
            // with a readable password, and opened is set inside the condition.
            if (!senderSafe)
                emit memo(QStringLiteral("发件") + MailAddress::refusal(account.emailAddress));
            else if (!account.passwordReadable)
                emit memo(QStringLiteral("邮箱密码无法解密，请在邮件设置中重新输入密码。"));
            else if (!(opened = client.open(account)))
                emit memo(client.failureMessage(account));
            // A failed open moves on to the next account through continue; row is unchanged, and
            // since batchRow already equals row, the retry is not counted towards the batch again.
            if (!opened) {
                // The log-in failure line is left out for an unsafe sender, whose refusal has
                // already been reported.
                if (senderSafe)
                    emit memo(account.emailAddress + QStringLiteral("身份验证失败。"));
                emit animationChanged(false);
                emit detailRequested();
                onConnection = 0;
                ++failedOpens;
                continue;
            }
            failedOpens = 0;
            emit resultChanged(QStringLiteral("身份验证通过。"));
            emit memo(account.emailAddress + QStringLiteral("通过验证，开始发送邮件......"));
            onConnection = 0;
            reconnect = false;
        } else {
            // Counts the mails after the first on this connection; with limit 5, the sixth mail
            // (onConnection 5) switches accounts, so each connection carries 5 mails.
            ++onConnection;
            if (limit > 0 && onConnection >= limit) {
                emit memo(account.emailAddress +
                          QStringLiteral("本次发送邮件数量超过了%1封，切换到下一邮箱发送......").arg(onConnection));
                reconnect = true;
                continue;
            }
            // RSET clears the previous transaction before the next MAIL FROM; any reply other than
            // 250, including an invalid one from a lost connection, forces a reconnect.
            if (client.command("RSET").code != 250) {
                emit memo(QStringLiteral("error rest"));
                reconnect = true;
                continue;
            }
            // The interval is waited only once at least one mail has been delivered in this run.
            if (out.delivered > 0)
                sleepMs(qint64(interval) * 1000);
            if (m_stop)
                break;
        }

        emit resultChanged(QStringLiteral("正在发送第%1封邮件(共%2封)...").arg(out.delivered + 1).arg(total));
        std::optional<MailQueue::WaitingMail> mail = MailQueue::load(ids.at(row));
        if (!mail) { // taken off the queue meanwhile
            ++row;
            continue;
        }
        // The placeholders are replaced in this loaded copy of the mail.
        personalise(*mail);
        const QString recipients = mail->recipient.sendToList + QLatin1Char(' ') + mail->recipient.ccList;
        // Whatever the queue holds, an address that could end the RCPT line and start a command of its own
        // never reaches the server; the mail fails with the reason and stays in the queue.
        const QString unsafe = MailAddress::firstUnsafe({mail->recipient.sendToList, mail->recipient.ccList});
        if (!unsafe.isEmpty()) {
            const QString reason = QStringLiteral("收件人") + MailAddress::refusal(unsafe);
            emit memo(reason);
            // Here the failure text shows the recipients through MailAddress::visible.
            countFailure(MailAddress::visible(recipients), reason);
            continue;
        }
        // Consecutive mails sharing a serial number reuse the parts loaded for the first of them;
        // a load error is kept as well, so each of those mails fails with the same text.
        if (mail->serialNo != partsSerial) {
            // The files of one content are read and encoded once for all its recipients.
            parts = MailParts(MailQueue::attachments(mail->serialNo), MailQueue::images(mail->serialNo));
            partsError.clear();
            partsOk = parts.load(&partsError);
            partsSerial = mail->serialNo;
        }
        MailMessage message;
        message.senderAddress = account.emailAddress;
        message.displayName = account.showName;
        message.replyAddress = account.replyAddress;
        message.toList = mail->recipient.sendToList;
        message.ccList = mail->recipient.ccList;
        message.subject = mail->recipient.subject;
        message.plainText = mail->plainMsg;
        message.htmlText = mail->sendMsg;
        QString buildError = partsError;
        // When the parts failed to load, building is skipped and the text stays empty, so
        // buildError carries the load error into the failure.
        const MailText text = partsOk ? builder.build(message, parts, &buildError) : MailText();
        if (text.isEmpty()) {
            emit memo(QStringLiteral("合成异常。"));
            countFailure(recipients, buildError);
            continue;
        }

        // The claim comes before the server hears of the mail: a sender that loses it leaves the mail to the
        // one that won. A crash from here on leaves the claim, and the mail is shown as undecided.
        if (!MailQueue::claim(mail->id)) {
            ++row;
            continue;
        }
        const QString refusedLine = QStringLiteral("当前邮件发送失败：收件人：") + mail->recipient.sendToList +
                                    QLatin1Char(' ') + mail->recipient.ccList + QStringLiteral(" (使用的邮箱:") +
                                    account.emailAddress + QLatin1Char(')');
        // The sender address is trimmed and sent as UTF-8 inside angle brackets.
        SmtpReply reply = client.command("MAIL FROM:<" + account.emailAddress.trimmed().toUtf8() + ">");
        const bool senderRefused = !reply.isPositive();
        if (!senderRefused) {
            // RCPT stops at the first refused address, so reply holds that refusal; with no
            // recipients no RCPT is sent, the positive MAIL FROM reply remains, and DATA is tried.
            for (const QString &to :
                 splitAddresses(mail->recipient.sendToList) + splitAddresses(mail->recipient.ccList)) {
                reply = client.command("RCPT TO:<" + to.toUtf8() + ">");
                if (!reply.isPositive())
                    break;
            }
        }
        if (!reply.isPositive()) {
            MailQueue::release(mail->id);
            emit memo(refusedLine);
            // An invalid reply means the connection failed or timed out, so the client's error
            // text is reported instead.
            const QString detail = reply.isValid() ? reply.text() : client.error();
            // A 421 is retried on a fresh connection with the next account until refusalsOnRow
            // reaches the account count, e.g. with 2 accounts the first 421 retries and the second
            // fails the mail.
            if (reply.code == 421) {
                if (senderRefused)
                    emit memo(QStringLiteral("该服务器限制一次批量发送邮件，请稍候再试或者换其它邮箱。"));
                reconnect = true;
                if (++refusalsOnRow < accounts.size())
                    continue;
            }
            countFailure(recipients, detail);
            continue;
        }
        reply = client.command("DATA");
        if (reply.code != 354) {
            MailQueue::release(mail->id);
            emit memo(refusedLine);
            countFailure(recipients, reply.isValid() ? reply.text() : client.error());
            continue;
        }
        // Progress is measured in bytes of the built text, from 0 up to its size.
        emit progressMaximum(text.size());
        const SmtpClient::DataResult sent = client.sendData(
            text, [this](qint64 offset) { emit progressChanged(offset); }, [this]() { return bool(m_stop); });
        if (sent != SmtpClient::DataResult::Sent)
            MailQueue::release(mail->id); // the data was never ended: the server drops the mail
        // A stop during the data ends the run at once, and the mail is counted neither as failed
        // nor as delivered.
        if (sent == SmtpClient::DataResult::Stopped) {
            emit titleChanged(QStringLiteral("处理请求任务的过程被中断。请查看下面的错误列表以获取相应信息。"));
            emit resultChanged(QString());
            break;
        }
        if (sent == SmtpClient::DataResult::Error) {
            emit memo(QStringLiteral("发送出错：") + client.error());
            countFailure(recipients, client.error());
            continue;
        }
        // From here a crash or a lost connection leaves the server's verdict unknown: the claim stays and keeps
        // the mail from going out a second time without the operator's word.
        reply = client.finishData();
        // The mail counts as failed for this run, yet unlike the other failures its claim is not
        // released.
        if (!reply.isValid()) {
            emit memo(QStringLiteral("发送出错：") + client.error());
            emit memo(QStringLiteral("这封邮件是否已送达无法确定，不会自动重发，请在待发邮件中核对。"));
            countFailure(recipients, client.error());
            continue;
        }
        // Only 250 counts as accepted; any other valid verdict releases the claim and fails the
        // mail.
        if (reply.code != 250) {
            MailQueue::release(mail->id);
            countFailure(recipients, reply.text());
            continue;
        }
        emit progressChanged(text.size());
        // After a database error here the mail is still counted as delivered below, since the
        // server accepted it.
        try {
            if (!MailQueue::markDelivered(mail->id, today())) {
                // The operator settled it while it was on its way; that word stands and is counted once.
                emit memo(QStringLiteral("这封邮件已由操作员处理，不再重复记录。"));
                emit animationChanged(false);
                ++row;
                refusalsOnRow = 0;
                if (m_stop)
                    break;
                continue;
            }
        } catch (const DbError &e) {
            // The claim stays, so the mail is shown as undecided rather than sent again.
            out.error = QStringLiteral("邮件已发出，但无法记入发送结果：") + QString::fromUtf8(e.what());
            emit memo(out.error);
        }
        const QString done = QStringLiteral("第%1封邮件发送成功。").arg(out.delivered + 1);
        emit memo(done);
        emit resultChanged(done);
        emit animationChanged(false);
        emit mailFinished(out.delivered + 1, recipients, true, reply.text());
        ++out.delivered;
        ++row;
        refusalsOnRow = 0;
        if (m_stop)
            break;
    }

    // Reflects the stop flag at the end, including a stop that arrived after the last mail.
    out.stopped = m_stop;
    emit resultChanged(QStringLiteral("发送完成"));
    emit memo(out.stopped ? QStringLiteral("发送终止。") : QStringLiteral("发送完成。"));
    const QString summary = QStringLiteral("共发送%1封邮件，失败%2封。").arg(out.delivered).arg(out.failed);
    // The title mentions failures only when there were any, e.g. 8 delivered and 2 failed gives
    // the summary, while 10 and 0 gives the success line.
    emit titleChanged(out.failed > 0 ? summary : QStringLiteral("共成功发送%1封邮件。").arg(out.delivered));
    emit memo(summary);
    emit buttonsChanged(true, false);
    // Also closes the connection for runs that ended through a stop or through the
    // all-accounts-failed break.
    client.quit();
}
