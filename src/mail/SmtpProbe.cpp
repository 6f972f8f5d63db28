/*
 * Holds the one installed probe runner behind a mutex, hands each test request to it, and turns
 * results into message box texts. start() copies the runner under the lock and calls the copy
 * after unlocking, so a runner that calls setRunner or available() does not block on the mutex,
 * and replacing the runner does not affect a test already started.
 */
#include "mail/SmtpProbe.h"

#include <QMutex>
#include <QPointer>

namespace SmtpProbe {
namespace {
QMutex g_mutex;
Runner g_runner;
} // namespace

void setRunner(Runner runner)
{
    QMutexLocker lock(&g_mutex);
    g_runner = std::move(runner);
}

bool available()
{
    QMutexLocker lock(&g_mutex);
    return bool(g_runner);
}

bool start(const Request &request, QObject *context, Done done)
{
    Runner runner;
    {
        QMutexLocker lock(&g_mutex);
        runner = g_runner;
    }
    if (!runner)
        return false;
    QPointer<QObject> guard(context);
    // The QPointer is checked when done is called, so a result for a destroyed context is dropped
    // instead of reaching it.
    runner(request, context, [guard, done = std::move(done)](const Result &result) {
        if (guard)
            done(result);
    });
    return true;
}

QString message(const Request &request, const Result &result)
{
    switch (result.outcome) {
    case Result::Outcome::Passed:
        return QStringLiteral("身份验证通过。");
    case Result::Outcome::ConnectFailed:
        return QStringLiteral("连接服务器失败：") + request.host + QStringLiteral("端口:") + request.port +
               (result.tlsConnect ? QStringLiteral(",SSL连接。") : QString()) + QStringLiteral("\n\r\n\r错误信息：") +
               result.detail;
    case Result::Outcome::AuthFailed:
        return QStringLiteral("身份验证失败：\r\n") + result.detail;
    case Result::Outcome::TlsAuthFailed:
        return QStringLiteral("SSL身份验证失败：\r\n") + result.detail;
    }
    return QString();
}

QString unavailableMessage()
{
    return QStringLiteral("本程序尚未装入邮件发送模块，暂时无法测试连接。\r\n账户设置可以先保存，测试结果保持不变。");
}

} // namespace SmtpProbe
