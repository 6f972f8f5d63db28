/*
 * Turns a password into its stored text and checks a password against it. hash draws a fresh salt,
 * derive runs PBKDF2-HMAC-SHA256 over the UTF-8 password, and verify splits the stored text back
 * into salt and key, derives again and compares in constant time.
 */
#include "common/PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace PasswordHash {
namespace {
const QLatin1String kPrefix("$p1$");
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 12; // 16 base64 characters
constexpr int kKeyBytes = 18;  // 24 base64 characters
// The stored text is 45 characters: prefix, salt, the '$' at index 20, then key. 12 and 18 bytes
// are multiples of three, so their base64 carries no padding.
constexpr int kStoredLength = 4 + 16 + 1 + 24;

QByteArray derive(const QString &password, const QByteArray &salt)
{
    const QByteArray pw = password.toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), kIterations, EVP_sha256(), kKeyBytes,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp takes the same time wherever the bytes differ; the size check comes first
    // because it needs equal lengths.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
} // namespace

QString hash(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Three 32-bit words fill the 12 salt bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1) {
        // The system generator is seeded from the kernel too; only used should OpenSSL's fail.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    }
    return kPrefix + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt).toBase64());
}

bool isHashed(const QString &stored)
{
    return stored.size() == kStoredLength && stored.startsWith(kPrefix) && stored.at(20) == QLatin1Char('$');
}

bool verify(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    if (!isHashed(stored)) {
        // Clear text from an older database; compare digests so the time does not depend on the content.
        return sameBytes(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256),
                         QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256));
    }
    const QByteArray salt = QByteArray::fromBase64(stored.mid(4, 16).toLatin1());
    const QByteArray key = QByteArray::fromBase64(stored.mid(21).toLatin1());
    // Text of the right shape but with broken base64 decodes to the wrong size and fails here.
    if (salt.size() != kSaltBytes || key.size() != kKeyBytes)
        return false;
    return sameBytes(derive(password, salt), key);
}

} // namespace PasswordHash
