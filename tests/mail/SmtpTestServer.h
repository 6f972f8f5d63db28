#pragma once

// A local SMTP server (smtp_server.py on Debian's aiosmtpd) run by the test itself, and a scripted peer for
// exact reply framing. Header-only: included by the mail tests.

#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

struct SmtpServerConfig {
    QString mode = QStringLiteral("plain"); // plain, starttls, implicit
    bool selfSigned = false;                // the server shows a certificate no authority signed
    QStringList users;                      // "user:password"
    QString excludeMechs;                   // "LOGIN"
    QStringList refuseRcpt;
    bool discard = false;
    int dieAfter = -1; // the server ends itself at the next MAIL once it has accepted this many messages
};

class SmtpTestServer
{
public:
    using Config = SmtpServerConfig;

    static QString dataFile(const QString &name)
    {
        return TestHome::sourceDir() + QStringLiteral("/tests/data/smtp/") + name;
    }
    static QList<QSslCertificate> certificates(const QString &name)
    {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(f.readAll()) : QList<QSslCertificate>();
    }

    explicit SmtpTestServer(const Config &config = Config())
    {
        QStringList args{TestHome::sourceDir() + QStringLiteral("/tests/mail/smtp_server.py"), QStringLiteral("--mode"),
                         config.mode, QStringLiteral("--out"), m_dir.path()};
        const QString stem = config.selfSigned ? QStringLiteral("selfsigned") : QStringLiteral("server");
        args << QStringLiteral("--cert") << dataFile(stem + QStringLiteral(".pem")) << QStringLiteral("--key")
             << dataFile(stem + QStringLiteral(".key"));
        for (const QString &u : config.users)
            args << QStringLiteral("--auth") << u;
        if (!config.excludeMechs.isEmpty())
            args << QStringLiteral("--mechs") << config.excludeMechs;
        for (const QString &r : config.refuseRcpt)
            args << QStringLiteral("--refuse-rcpt") << r;
        if (config.discard)
            args << QStringLiteral("--discard");
        if (config.dieAfter >= 0)
            args << QStringLiteral("--die-after") << QString::number(config.dieAfter);
        m_process.setStandardErrorFile(QDir(m_dir.path()).filePath(QStringLiteral("server.err")));
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        QDeadlineTimer deadline(15000);
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(int(deadline.remainingTime())))
            out += m_process.readAllStandardOutput();
        if (out.startsWith("PORT "))
            m_port = quint16(out.mid(5).trimmed().toUInt());
    }
    ~SmtpTestServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    QByteArray message(int n) const { return read(QStringLiteral("%1.eml").arg(n)); }
    QJsonObject envelope(int n) const
    {
        return QJsonDocument::fromJson(read(QStringLiteral("%1.json").arg(n))).object();
    }
    int messageCount() const
    {
        return int(QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    }
    // Holds back the k-th reply the server gives from now on (to any client) until release(); the events
    // then show "HELD <connection> <reply>".
    void holdReply(int k) { control(QByteArray("hold ") + QByteArray::number(k) + '\n'); }
    void release() { control("release\n"); }
    QStringList events() const
    {
        return QString::fromUtf8(read(QStringLiteral("events.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void control(const QByteArray &line)
    {
        m_process.write(line);
        m_process.waitForBytesWritten(5000);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(QDir(m_dir.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// A peer that answers each client line with a scripted reply, sent in the given chunks, one write per chunk
// with a short gap so that each arrives as a packet of its own. Runs on a thread of its own because the
// client under test blocks.
class ScriptedSmtpPeer
{
public:
    struct Step {
        QByteArray expectPrefix;  // empty: send before reading (the greeting)
        QList<QByteArray> chunks; // empty: send nothing (the peer goes silent)
    };

    explicit ScriptedSmtpPeer(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_thread.reset(QThread::create([this] { serve(); }));
        m_thread->start();
        m_ready.acquire();
    }
    ~ScriptedSmtpPeer() { m_thread->wait(20000); }

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // The lines the client sent, in order (after the peer ended).
    QList<QByteArray> received()
    {
        m_thread->wait(20000);
        return m_lines;
    }

private:
    void serve()
    {
        // The server and its socket live on this thread only.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        QByteArray buffer;
        for (const Step &step : m_steps) {
            if (!step.expectPrefix.isEmpty()) {
                while (!buffer.contains('\n')) {
                    if (!s->waitForReadyRead(5000))
                        return;
                    buffer += s->readAll();
                }
                const qsizetype nl = buffer.indexOf('\n');
                m_lines << buffer.left(nl).trimmed();
                buffer.remove(0, nl + 1);
            }
            for (const QByteArray &chunk : step.chunks) {
                s->write(chunk);
                s->waitForBytesWritten(2000);
                QThread::msleep(15);
            }
        }
        // Let the client read the last reply and say what it says before closing.
        while (s->waitForReadyRead(1500)) {
            buffer += s->readAll();
        }
        for (const QByteArray &l : buffer.split('\n'))
            if (!l.trimmed().isEmpty())
                m_lines << l.trimmed();
    }

    QList<Step> m_steps;
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    QList<QByteArray> m_lines;
};
