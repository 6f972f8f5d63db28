/*
 * Decides whether this copy is the first in a home. The lock file marks the owner, which listens
 * on a local server named from the home and the user. A later copy that cannot take the lock sends
 * "raise" to that server and reports false, and the owner emits raiseRequested when such a message
 * arrives.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

SingleInstance::SingleInstance(const QString &homeDir, QObject *parent)
    : QObject(parent)
    , m_lock(std::make_unique<QLockFile>(QDir(homeDir).filePath(QStringLiteral("tangyue-crm.lock"))))
{
    // The absolute home path and the uid are hashed, so two homes or two users get different
    // server names. Keeping 16 hex digits of the SHA-1 keeps the name short.
    const QByteArray key = QDir(homeDir).absolutePath().toUtf8() + '\n' + QByteArray::number(uint(getuid()));
    m_serverName = QStringLiteral("tangyue-crm-") +
                   QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
    // With a stale time of 0, only the holder's process being gone makes a lock stale, not its
    // age.
    m_lock->setStaleLockTime(0); // a lock whose process is gone is stale whatever its age
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    // tryLock(0) returns at once instead of waiting for the holder.
    if (!m_lock->tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    QLocalServer::removeServer(m_serverName); // left over by a copy that crashed
    // Only the same user can connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_serverName);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *s = m_server.nextPendingConnection()) {
        // Only the data of the first readyRead is checked, so the message must start with "raise"
        // in that chunk. The socket is closed after any read and deleted once it disconnects.
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (s->readAll().startsWith("raise"))
                emit raiseRequested();
            s->disconnectFromServer();
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
}
