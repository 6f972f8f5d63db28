/*
 * Keeps a remembered log-in as three lines: the user id, a base64 nonce and a base64 HMAC-SHA256
 * of that nonce. The MAC key is built from the id and the user's stored user_Pass, so both save
 * and valid reread S_User. Any change to that column, or removal of the row, makes valid fail.
 */
#include "app/RememberedLogin.h"

#include "common/AppHome.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include <openssl/crypto.h>

namespace RememberedLogin {
namespace {
struct Token {
    int userId = -1;
    QByteArray nonce;
    QByteArray mac;
};

// Returns an empty MAC on a database error or when the user is missing, and save and valid both
// treat that as failure.
QByteArray macFor(int userId, const QByteArray &nonce)
{
    QVariant secret;
    try {
        secret = Sql::scalar(QStringLiteral("SELECT user_Pass FROM S_User WHERE User_Id = ?"), {userId});
    } catch (const DbError &) {
        return {};
    }
    if (!secret.isValid()) // no such user
        return {};
    // The id leads the key, so the same stored password under another id gives another key.
    const QByteArray key = QByteArray::number(userId) + '\n' + secret.toString().toUtf8();
    return QMessageAuthenticationCode::hash(nonce, key, QCryptographicHash::Sha256);
}

Token read()
{
    Token t;
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
        return t;
    // At most 1024 bytes are read. With fewer than three lines, or a first line that is not a
    // number, userId stays -1.
    const QList<QByteArray> lines = f.read(1024).split('\n');
    if (lines.size() < 3)
        return t;
    bool ok = false;
    const int id = lines.at(0).trimmed().toInt(&ok);
    if (!ok)
        return t;
    t.userId = id;
    t.nonce = QByteArray::fromBase64(lines.at(1).trimmed());
    t.mac = QByteArray::fromBase64(lines.at(2).trimmed());
    return t;
}
} // namespace

QString filePath()
{
    return AppHome::filePath(QStringLiteral("login.token"));
}

bool save(int userId)
{
    QByteArray nonce(32, Qt::Uninitialized);
    // Eight 32-bit words fill exactly the 32 bytes of the nonce.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 8);
    const QByteArray mac = macFor(userId, nonce);
    if (mac.isEmpty())
        return false;
    QSaveFile f(filePath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Owner only, before any byte of the token is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QByteArray::number(userId) + '\n' + nonce.toBase64() + '\n' + mac.toBase64() + '\n');
    // QSaveFile writes to a temporary file and renames it over the target only on commit, so a
    // failed write leaves the previous token in place.
    if (!f.commit())
        return false;
    // Sets the owner-only mode again, this time on the final file after the rename.
    QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void forget()
{
    QFile::remove(filePath());
}

int rememberedUser()
{
    return read().userId;
}

bool valid(int userId)
{
    const Token t = read();
    // The nonce must be the 32 bytes that save writes, so a damaged base64 line fails here through
    // a wrong size or an empty MAC.
    if (t.userId < 0 || t.userId != userId || t.nonce.size() != 32 || t.mac.isEmpty())
        return false;
    const QByteArray expected = macFor(userId, t.nonce);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the check does not reveal
    // how much of the MAC matched.
    return !expected.isEmpty() && expected.size() == t.mac.size() &&
           CRYPTO_memcmp(expected.constData(), t.mac.constData(), size_t(expected.size())) == 0;
}

} // namespace RememberedLogin
