/*
 * A blocking SMTP client over one QSslSocket, driven with waitFor calls rather than signals. open
 * connects in clear, over implicit TLS or by STARTTLS, then greets, sends EHLO and authenticates;
 * sendData streams the message pieces with dot-stuffing; finishData ends the data and waits for
 * the verdict; quit closes the session. Failures in open leave a Failure kind and detail for
 * failureMessage, while m_error holds the latest transport error text. probe runs open on a
 * throwaway client, and installProbeRunner runs each probe on its own thread.
 */
#include "mail/SmtpClient.h"

#include "common/AppHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <cstring>

namespace {

QString sslErrorsText(const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &e : errors)
        texts << e.errorString();
    return texts.join(QStringLiteral("；"));
}

} // namespace

SmtpClient::SmtpClient(Options options)
    : m_options(std::move(options))
{
}

SmtpClient::~SmtpClient()
{
    abort();
}

SmtpClient::Options SmtpClient::defaultOptions()
{
    Options o;
    // A missing or unreadable file simply adds no certificates; newSocket appends these to the
    // system CA list.
    QFile trust(AppHome::filePath(QStringLiteral("SmtpTrust.pem")));
    if (trust.open(QIODevice::ReadOnly))
        o.trustedCertificates = QSslCertificate::fromData(trust.readAll(), QSsl::Pem);
    return o;
}

QString SmtpClient::localHostName()
{
    QString name;
    // Keeps ASCII letters, digits and underscore only; a name with none of them becomes
    // "LocalHost".
    for (QChar c : QHostInfo::localHostName())
        if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_'))
            name += c;
    return name.isEmpty() ? QStringLiteral("LocalHost") : name;
}

void SmtpClient::newSocket(const MailAccount &account)
{
    // Any previous socket and buffered reply bytes are discarded before the new connection starts.
    abort();
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = cfg.caCertificates();
    cas += m_options.trustedCertificates;
    cfg.setCaCertificates(cas);
    cfg.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(cfg);
    // With VerifyPeer, the certificate must chain to a known CA and match the trimmed host name.
    m_socket->setPeerVerifyName(account.smtpHost.trimmed());
    m_parser.clear();
    m_error.clear();
}

// Every write here is followed by a wait for the reply; the end-of-data line comes right after the data, and Nagle
// would hold it back until the server's delayed acknowledgement, some 40 ms a mail.
void SmtpClient::noDelay()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void SmtpClient::fail(Failure failure, const QString &detail)
{
    // Records why open failed, for failureMessage and probe; unlike drop it leaves the socket
    // alone.
    m_failure = failure;
    m_detail = detail;
}

void SmtpClient::drop(const QString &error)
{
    // Keeps the object but kills the connection, so later writes see isConnected false.
    m_error = error;
    if (m_socket)
        m_socket->abort();
}

void SmtpClient::abort()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_parser.clear();
}

bool SmtpClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SmtpClient::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

// keepQueued lets the caller return while up to that many bytes are still buffered; sendData
// passes 4 pieces so the next piece can be written while earlier ones drain. The drain deadline is
// six reply timeouts.
bool SmtpClient::writeAll(const char *data, qsizetype size, qsizetype keepQueued)
{
    if (!isConnected()) {
        m_error = QStringLiteral("连接已断开");
        return false;
    }
    if (m_socket->write(data, size) != size) {
        drop(m_socket->errorString());
        return false;
    }
    QDeadlineTimer deadline(m_options.replyTimeoutMs * 6);
    while (m_socket->bytesToWrite() > keepQueued) {
        if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
            // A wait that timed out or failed still counts as success when the queue has drained
            // below the limit meanwhile.
            if (m_socket->bytesToWrite() <= keepQueued)
                break;
            drop(isConnected() ? QStringLiteral("发送数据超时") : m_socket->errorString());
            return false;
        }
    }
    return true;
}

bool SmtpClient::readReply(SmtpReply *reply, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A reply already parsed is served before more input is read, so several replies buffered
        // from one read are returned in turn.
        if (m_parser.hasReply()) {
            *reply = m_parser.takeReply();
            return true;
        }
        if (m_parser.hasError()) {
            drop(m_parser.error());
            return false;
        }
        if (!m_socket) {
            m_error = QStringLiteral("连接已断开");
            return false;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_parser.feed(m_socket->readAll());
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_error = QStringLiteral("服务器断开了连接");
            return false;
        }
        if (deadline.hasExpired()) {
            drop(QStringLiteral("等待服务器应答超时"));
            return false;
        }
        // Never a negative value, which would mean waiting without limit.
        if (!m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_socket->bytesAvailable() > 0)
                continue;
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                m_error =
                    m_socket->error() == QAbstractSocket::RemoteHostClosedError || m_socket->errorString().isEmpty()
                        ? QStringLiteral("服务器断开了连接")
                        : m_socket->errorString();
                return false;
            }
            if (deadline.hasExpired()) {
                drop(QStringLiteral("等待服务器应答超时"));
                return false;
            }
        }
    }
}

SmtpReply SmtpClient::command(const QByteArray &line)
{
    SmtpReply reply;
    const QByteArray out = line + "\r\n";
    // Any write or read failure yields a default SmtpReply; callers then take the text from
    // m_error.
    if (!writeAll(out.constData(), out.size()) || !readReply(&reply, m_options.replyTimeoutMs))
        return SmtpReply();
    return reply;
}

bool SmtpClient::greet()
{
    SmtpReply reply;
    if (!readReply(&reply, m_options.replyTimeoutMs)) {
        m_detail = m_error;
        return false;
    }
    // The server's opening banner must be 220.
    if (reply.code != 220) {
        m_detail = reply.text();
        return false;
    }
    return true;
}

bool SmtpClient::ehlo(SmtpReply *reply)
{
    const QString name = m_options.localName.isEmpty() ? localHostName() : m_options.localName;
    *reply = command("EHLO " + name.toLatin1());
    return reply->code == 250;
}

bool SmtpClient::connectClear(const MailAccount &account)
{
    newSocket(account);
    // IPv4 only; toUShort turns a non-numeric port into 0, and the connect then fails.
    m_socket->connectToHost(account.smtpHost.trimmed(), account.port.trimmed().toUShort(), QIODevice::ReadWrite,
                            QAbstractSocket::IPv4Protocol);
    // The socket's error text becomes the detail, and the socket is destroyed.
    if (!m_socket->waitForConnected(m_options.connectTimeoutMs)) {
        m_detail = m_socket->errorString();
        abort();
        return false;
    }
    noDelay();
    if (!greet()) {
        abort();
        return false;
    }
    return true;
}

bool SmtpClient::connectImplicit(const MailAccount &account)
{
    newSocket(account);
    m_socket->connectToHostEncrypted(account.smtpHost.trimmed(), account.port.trimmed().toUShort(),
                                     QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    // Certificate problems are reported with their handshake errors; other failures use the
    // socket's error text.
    if (!m_socket->waitForEncrypted(m_options.connectTimeoutMs)) {
        const QList<QSslError> errors = m_socket->sslHandshakeErrors();
        m_detail =
            errors.isEmpty() ? m_socket->errorString() : QStringLiteral("证书验证失败：") + sslErrorsText(errors);
        abort();
        return false;
    }
    noDelay();
    if (!greet()) {
        abort();
        return false;
    }
    return true;
}

bool SmtpClient::startTls(const MailAccount &account)
{
    Q_UNUSED(account);
    const SmtpReply reply = command("STARTTLS");
    if (reply.code != 220) {
        m_detail = reply.isValid() ? reply.text() : m_error;
        return false;
    }
    // Whatever came before the handshake must not be read as a reply inside the secured session.
    m_parser.clear();
    m_socket->startClientEncryption();
    // On success the caller must send EHLO again, because the server's capabilities before TLS no
    // longer count.
    if (!m_socket->waitForEncrypted(m_options.connectTimeoutMs)) {
        const QList<QSslError> errors = m_socket->sslHandshakeErrors();
        m_detail =
            errors.isEmpty() ? m_socket->errorString() : QStringLiteral("证书验证失败：") + sslErrorsText(errors);
        return false;
    }
    return true;
}

bool SmtpClient::authenticate(const MailAccount &account, const SmtpReply &ehloReply, bool tls)
{
    const Failure kind = tls ? Failure::TlsAuth : Failure::Auth;
    auto refused = [&](const SmtpReply &reply) {
        fail(kind, reply.isValid() ? reply.text() : m_error);
        return false;
    };
    const QList<QByteArray> mechs = ehloReply.keywordParameters("AUTH");
    // PLAIN is used only when the server lists it and not LOGIN; otherwise LOGIN is tried, even
    // when no AUTH keyword was offered. Example: user "a" with password "b" gives the token
    // "\0a\0b", which encodes to "AGEAYg==".
    if (!mechs.contains("LOGIN") && mechs.contains("PLAIN")) {
        const QByteArray token = QByteArray(1, '\0') + account.userName.toUtf8() + '\0' + account.password.toUtf8();
        const SmtpReply r = command("AUTH PLAIN " + token.toBase64());
        return r.code == 235 ? true : refused(r);
    }
    SmtpReply r = command("AUTH LOGIN");
    if (r.code != 334)
        return refused(r);
    r = command(account.userName.toUtf8().toBase64());
    if (r.code != 334)
        return refused(r);
    r = command(account.password.toUtf8().toBase64());
    if (r.code != 235)
        return refused(r);
    return true;
}

bool SmtpClient::open(const MailAccount &account)
{
    // Clears all results of an earlier open on this object.
    m_failure = Failure::None;
    m_detail.clear();
    m_error.clear();
    m_atLineStart = true;
    m_tail.clear();

    bool implicit = false;
    if (!account.ssl) {
        if (!connectClear(account)) {
            fail(Failure::Connect, m_detail);
            return false;
        }
    } else {
        // An implicit-TLS port stays silent to a clear client, so the well-known one is tried that way first.
        const bool tlsFirst = account.port.trimmed() == QLatin1String("465");
        if (tlsFirst) {
            implicit = connectImplicit(account);
            if (!implicit && !connectClear(account)) {
                fail(Failure::TlsConnect, m_detail);
                return false;
            }
        } else if (!connectClear(account)) {
            if (!connectImplicit(account)) {
                fail(Failure::TlsConnect, m_detail);
                return false;
            }
            implicit = true;
        }
    }

    auto failAndQuit = [&](Failure kind, const QString &detail) {
        fail(kind, detail);
        quit();
        return false;
    };

    SmtpReply hello;
    if (!ehlo(&hello))
        return failAndQuit(implicit ? Failure::TlsAuth : Failure::Auth, hello.isValid() ? hello.text() : m_error);

    // Besides SSL accounts, an account needing authentication upgrades whenever the server offers
    // STARTTLS, so credentials are not sent in clear if that can be avoided.
    const bool needsTls = !implicit && (account.ssl || (account.needsAuth && hello.hasKeyword("STARTTLS")));
    if (needsTls) {
        if (!hello.hasKeyword("STARTTLS"))
            return failAndQuit(Failure::TlsAuth, QStringLiteral("服务器不支持STARTTLS安全连接"));
        if (!startTls(account))
            return failAndQuit(Failure::TlsAuth, m_detail);
        // EHLO is repeated inside TLS, and that reply's AUTH list is the one authenticate reads.
        if (!ehlo(&hello))
            return failAndQuit(Failure::TlsAuth, hello.isValid() ? hello.text() : m_error);
    }
    // authenticate has already recorded its failure, so only the session is closed here.
    if (account.needsAuth && !authenticate(account, hello, needsTls || implicit)) {
        quit();
        return false;
    }
    return true;
}

QString SmtpClient::failureMessage(const MailAccount &account) const
{
    switch (m_failure) {
    case Failure::None:
        return QString();
    case Failure::Connect:
        return QStringLiteral("连接服务器失败：") + account.smtpHost + QStringLiteral("端口:") + account.port +
               QStringLiteral("。错误信息：") + m_detail;
    case Failure::TlsConnect:
        return QStringLiteral("连接服务器失败：") + account.smtpHost + QStringLiteral("端口:") + account.port +
               QStringLiteral(",SSL连接。错误信息：") + m_detail;
    case Failure::Auth:
        return QStringLiteral("身份验证失败：") + m_detail;
    case Failure::TlsAuth:
        return QStringLiteral("SSL身份验证失败：") + m_detail;
    }
    return QString();
}

SmtpClient::DataResult SmtpClient::sendData(const MailText &text, const std::function<void(qint64)> &progress,
                                            const std::function<bool()> &stop)
{
    m_atLineStart = true;
    m_tail.clear();
    qint64 offset = 0;
    QByteArray stuffed;
    for (const QByteArray &piece : text.pieces) {
        for (qsizetype at = 0; at < piece.size(); at += PieceSize) {
            // Checked before each slice; the connection is aborted because a DATA transfer cannot
            // be cancelled half-way.
            if (stop && stop()) {
                abort();
                return DataResult::Stopped;
            }
            const qsizetype n = qMin(PieceSize, piece.size() - at);
            const char *p = piece.constData() + at;
            // Lines that begin with "." get a second one (RFC 5321 4.5.2); most pieces need no copy.
            bool needsStuffing = m_atLineStart && n > 0 && p[0] == '.';
            // Looks for a newline followed by "." inside the slice; a newline that is the slice's
            // last byte is handled through m_atLineStart on the next slice.
            for (const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(n))); nl && !needsStuffing;
                 nl = static_cast<const char *>(std::memchr(nl + 1, '\n', size_t(p + n - nl - 1))))
                needsStuffing = nl + 1 < p + n && nl[1] == '.';
            bool ok;
            if (needsStuffing) {
                stuffed.clear();
                for (qsizetype i = 0; i < n; ++i) {
                    if (m_atLineStart && p[i] == '.')
                        stuffed += '.';
                    stuffed += p[i];
                    m_atLineStart = p[i] == '\n';
                }
                ok = writeAll(stuffed.constData(), stuffed.size(), 4 * PieceSize);
            } else {
                ok = writeAll(p, n, 4 * PieceSize);
                // n is at least 1 here, because a slice is only produced while bytes remain.
                m_atLineStart = p[n - 1] == '\n';
            }
            if (!ok)
                return DataResult::Error;
            // Keeps the last two unstuffed bytes across slices. Example: tail "x\r" followed by a
            // one-byte slice "\n" gives "\r\n".
            m_tail = (m_tail + QByteArray(p + n - qMin<qsizetype>(2, n), qMin<qsizetype>(2, n))).right(2);
            // Progress counts message bytes, not the added stuffing dots.
            offset += n;
            if (progress)
                progress(offset);
        }
    }
    return DataResult::Sent;
}

SmtpReply SmtpClient::finishData()
{
    // If the data already ended with CR LF only ".\r\n" is sent; otherwise a CR LF is added first
    // so the dot starts its own line.
    const QByteArray end = m_tail == "\r\n" ? QByteArray(".\r\n") : QByteArray("\r\n.\r\n");
    SmtpReply reply;
    if (!writeAll(end.constData(), end.size()) || !readReply(&reply, m_options.dataReplyTimeoutMs))
        return SmtpReply();
    return reply;
}

void SmtpClient::quit()
{
    // Best effort: QUIT's reply is never read, and each wait is capped at one second.
    if (isConnected()) {
        static const QByteArray q("QUIT\r\n");
        m_socket->write(q);
        m_socket->waitForBytesWritten(1000);
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    abort();
}

SmtpProbe::Result SmtpClient::probe(const SmtpProbe::Request &request, const Options &options)
{
    MailAccount account;
    account.smtpHost = request.host;
    account.port = request.port;
    account.userName = request.userName;
    account.password = request.password;
    account.ssl = request.ssl;
    account.needsAuth = request.needsAuth;
    SmtpClient client(options);
    SmtpProbe::Result result;
    if (client.open(account)) {
        result.outcome = SmtpProbe::Result::Outcome::Passed;
        client.quit();
        return result;
    }
    result.detail = client.failureDetail();
    switch (client.failure()) {
    // A TLS connect failure sets the tlsConnect flag and then reports the same outcome as a plain
    // connect failure.
    case Failure::TlsConnect:
        result.tlsConnect = true;
        [[fallthrough]];
    case Failure::None:
    case Failure::Connect:
        result.outcome = SmtpProbe::Result::Outcome::ConnectFailed;
        break;
    case Failure::Auth:
        result.outcome = SmtpProbe::Result::Outcome::AuthFailed;
        break;
    case Failure::TlsAuth:
        result.outcome = SmtpProbe::Result::Outcome::TlsAuthFailed;
        break;
    }
    return result;
}

void SmtpClient::installProbeRunner()
{
    // The context is unused; each probe gets a fresh QThread that deletes itself once finished,
    // and the result returns by a queued call on the application object.
    SmtpProbe::setRunner([](const SmtpProbe::Request &request, QObject *context, SmtpProbe::Done done) {
        const Options options = defaultOptions();
        Q_UNUSED(context);
        QThread *thread = QThread::create([request, options, done]() {
            const SmtpProbe::Result result = probe(request, options);
            // The editor may be gone by now; done is delivered on the application's thread and guards itself.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [result, done]() { done(result); }, Qt::QueuedConnection);
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    });
}
