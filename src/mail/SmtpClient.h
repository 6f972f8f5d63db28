#pragma once

#include "mail/MailAccount.h"
#include "mail/MailBuilder.h"
#include "mail/SmtpProbe.h"
#include "mail/SmtpReply.h"
#include "mail/SmtpReplyParser.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>

class QSslSocket;

// The SMTP dialogue over one connection, in the calling thread: blocking calls bounded by deadlines, so the
// sender thread can run it step by step. Replies are read whole (multi-line, any packet split).
// Certificates are verified against the system's authorities plus the program's trusted certificates.
// Nothing sent for AUTH ever appears in an error text.
class SmtpClient
{
public:
    struct Options {
        int connectTimeoutMs = 10000;
        int replyTimeoutMs = 10000;
        // The reply to the end of the data may take long on a busy server (RFC 5321 4.5.3.2.6).
        int dataReplyTimeoutMs = 10 * 60 * 1000;
        // Trusted beside the system's authorities: a company's own authority or its server's own certificate.
        QList<QSslCertificate> trustedCertificates;
        QString localName; // EHLO name; empty: this machine's host name
    };
    // What failed in open(); the memo and message box texts are built from it.
    enum class Failure { None, Connect, TlsConnect, Auth, TlsAuth };
    enum class DataResult { Sent, Stopped, Error };

    explicit SmtpClient(Options options = defaultOptions());
    ~SmtpClient();
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    // The options of the program: trusted certificates from "SmtpTrust.pem" in the program home.
    static Options defaultOptions();
    // Letters, digits and "_" of the host name; "LocalHost" when nothing is left.
    static QString localHostName();

    // Connects, reads the greeting, says EHLO, secures the connection and logs in. With the SSL flag the
    // connection uses STARTTLS, or TLS from the first byte when a clear connection cannot be had (port 465
    // tries that first). Without it, a server that offers STARTTLS still gets it before a log-in.
    bool open(const MailAccount &account);
    Failure failure() const { return m_failure; }
    // The error text or the server's last reply behind the failure.
    QString failureDetail() const { return m_detail; }
    // "连接服务器失败：..." / "身份验证失败：..." as the memo shows it.
    QString failureMessage(const MailAccount &account) const;

    bool isConnected() const;
    bool isEncrypted() const;
    // Sends one command line and reads its reply. An invalid reply (code 0) means the connection failed or
    // timed out; error() says which, and the connection is dropped.
    SmtpReply command(const QByteArray &line);
    // After a 354: writes the text dot-stuffed in pieces of 8192 bytes; progress gets the offset reached,
    // stop is asked before every piece. Stopped and Error drop the connection without ending the data.
    DataResult sendData(const MailText &text, const std::function<void(qint64)> &progress = {},
                        const std::function<bool()> &stop = {});
    // Ends the data and reads the server's verdict on the mail.
    SmtpReply finishData();
    // "QUIT" without waiting for the reply, then closes.
    void quit();
    void abort();
    QString error() const { return m_error; }

    // The account editor's connection test, run on a thread of its own.
    static SmtpProbe::Result probe(const SmtpProbe::Request &request, const Options &options = defaultOptions());
    static void installProbeRunner();

    static constexpr qsizetype PieceSize = 8192;

private:
    bool connectClear(const MailAccount &account);
    bool connectImplicit(const MailAccount &account);
    bool greet();
    bool ehlo(SmtpReply *reply);
    bool startTls(const MailAccount &account);
    bool authenticate(const MailAccount &account, const SmtpReply &ehloReply, bool tls);
    bool writeAll(const char *data, qsizetype size, qsizetype keepQueued = 0);
    bool readReply(SmtpReply *reply, int timeoutMs);
    void newSocket(const MailAccount &account);
    void noDelay();
    void fail(Failure failure, const QString &detail);
    void drop(const QString &error);

    Options m_options;
    std::unique_ptr<QSslSocket> m_socket;
    SmtpReplyParser m_parser;
    Failure m_failure = Failure::None;
    QString m_detail;
    QString m_error;
    bool m_atLineStart = true;
    QByteArray m_tail; // the last two bytes of the data written
};
