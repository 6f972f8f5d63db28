#pragma once

#include "mail/MailAccount.h"
#include "mail/MailEnvironment.h"
#include "mail/MailQueue.h"
#include "mail/SmtpClient.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

// One run of the mail queue: every sendable waiting mail is personalised, built and delivered through the
// accounts in turn, paced by each account's interval and mails per connection and by the global pause.
// Runs in its own thread with its own database connection (start()), or in the caller's thread (execute(),
// for the command line). Everything it has to show goes out through queued signals.
class TEmailTrd : public QThread
{
    Q_OBJECT
public:
    struct Outcome {
        int delivered = 0;
        int failed = 0;
        bool stopped = false;
        // Why the run ended before every mail it meant to send was tried, or why a delivered mail could not be
        // recorded: no account, every log-in failed, a database error. Empty when nothing of the kind happened.
        QString error;
    };

    explicit TEmailTrd(QObject *parent = nullptr);
    ~TEmailTrd() override;

    // The machine facts of built mails and the date stamped on customers (tests fix them).
    void setEnvironment(const MailEnvironment &env);
    void setSmtpOptions(const SmtpClient::Options &options);
    // Replaces the waits (between mails, during a pause); the argument is milliseconds.
    void setSleeper(std::function<void(qint64)> sleeper);

    Outcome execute();
    Outcome outcome() const { return m_outcome; }
    bool isSending() const { return m_sending; }

    // Any thread.
    void requestStop();
    void requestResume();
    bool stopRequested() const { return m_stop; }

    // Personalisation of one waiting mail: salutations, company names and the recipient placeholder.
    static void personalise(MailQueue::WaitingMail &mail);
    // The addresses of a ";"-separated list, trimmed, empty pieces dropped (MailAddress::split).
    static QStringList splitAddresses(const QString &list);

signals:
    void titleChanged(const QString &text);
    void resultChanged(const QString &text);
    void memo(const QString &line);
    void memoCleared();
    void progressMaximum(qint64 maximum);
    void progressChanged(qint64 position);
    void animationChanged(bool running);
    void detailRequested();
    void buttonsChanged(bool startEnabled, bool stopEnabled);
    void statusBarChanged(const QString &text);
    void pauseStarted(const QString &sentText, const QString &elapsedText);
    void pauseTicked(const QString &elapsedText);
    void pauseEnded();
    // One line per finished mail; number counts delivered mails as the result line does.
    void mailFinished(int number, const QString &recipients, bool delivered, const QString &detail);
    void countersChanged();
    void runFinished(int delivered, int failed, bool stopped);

protected:
    void run() override;

private:
    void runQueue();
    void pause(int sentInBatch, int minutes, SmtpClient &client);
    void sleepMs(qint64 ms);
    QDate today() const;

    MailEnvironment m_env;
    bool m_envSet = false;
    SmtpClient::Options m_options;
    std::function<void(qint64)> m_sleeper;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_resume{false};
    std::atomic_bool m_sending{false};
    QMutex m_waitMutex;
    QWaitCondition m_wake;
    Outcome m_outcome;
};
