#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The connection test of the account editor: connect, greeting, STARTTLS or TLS from the start, AUTH LOGIN
// when the account needs it, then QUIT: the same steps the sender takes. The SMTP dialogue itself belongs to the mail
// sender, which installs the runner; the editor only asks for a test and shows the outcome.
namespace SmtpProbe {

struct Request {
    QString host;
    QString port;
    QString userName;
    QString password;
    bool ssl = false;
    bool needsAuth = true; // 需要身份验证: without it the test ends after the greeting (and STARTTLS for SSL)
};

struct Result {
    enum class Outcome { Passed, ConnectFailed, AuthFailed, TlsAuthFailed };
    Outcome outcome = Outcome::ConnectFailed;
    bool tlsConnect = false; // ConnectFailed: the failing attempt was the TLS-from-the-start one
    QString detail;          // the error text or the server's last reply
};

using Done = std::function<void(const Result &)>;
// Must not block: runs the test elsewhere and calls done on context's thread once, unless context is gone.
using Runner = std::function<void(const Request &request, QObject *context, Done done)>;

void setRunner(Runner runner); // an empty runner removes it
bool available();
// False when no runner is installed; otherwise the test is under way.
bool start(const Request &request, QObject *context, Done done);

// The message box text for a result.
QString message(const Request &request, const Result &result);
// The text shown when no runner is installed.
QString unavailableMessage();

} // namespace SmtpProbe
