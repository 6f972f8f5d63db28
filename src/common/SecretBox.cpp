/*
 * Encrypts and decrypts short texts with AES-256-GCM under a 32-byte key kept in a file. seal
 * loads the key (creating the file if it is absent), draws a fresh 12-byte nonce, authenticates
 * the purpose as additional data and returns the mark plus Base64 of nonce, cipher text and
 * 16-byte tag. open reverses this but never creates a key, and passes values without the mark
 * through unchanged. Both go through loadKey, the only code that touches the key file.
 */
#include "common/SecretBox.h"

#include "common/AppHome.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QLatin1String Mark("enc1:");

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

SecretBox::SecretBox(const QString &keyFile)
    : m_keyFile(keyFile.isEmpty() ? AppHome::filePath(QStringLiteral("secret.key")) : keyFile)
{
}

bool SecretBox::isSealed(const QString &text)
{
    return text.startsWith(Mark);
}

bool SecretBox::loadKey(bool create, QByteArray *key, QString *error) const
{
    const QByteArray path = QFile::encodeName(m_keyFile);
    // If another process creates the file between this check and open, O_EXCL makes open fail, and
    // the code falls through to read that process's key instead of writing its own.
    if (create && !QFile::exists(m_keyFile)) {
        // O_EXCL: two copies starting at once must not each write a key of their own.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            QByteArray fresh(KeySize, '\0');
            bool ok = RAND_bytes(reinterpret_cast<unsigned char *>(fresh.data()), KeySize) == 1;
            ok = ok && ::write(fd, fresh.constData(), KeySize) == KeySize;
            // fsync runs even after a failed write, and the key counts as created only when both
            // the write and the flush to disk succeeded.
            ok = (::fsync(fd) == 0) && ok;
            ::close(fd);
            // The half-written file is removed so that a later call can try to create the key
            // again instead of finding a damaged one.
            if (!ok) {
                ::unlink(path.constData());
                setError(error, QStringLiteral("无法创建密钥文件：") + m_keyFile);
                return false;
            }
        }
    }
    QFile file(m_keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取密钥文件：") + m_keyFile);
        return false;
    }
    *key = file.read(KeySize + 1);
    if (key->size() != KeySize) {
        // Never replace a damaged key: every secret sealed with it would be lost for good.
        setError(error, QStringLiteral("密钥文件已损坏：") + m_keyFile);
        return false;
    }
    return true;
}

QString SecretBox::seal(const QString &plain, const QString &purpose, QString *error) const
{
    QByteArray key;
    if (!loadKey(true, &key, error))
        return QString();
    const QByteArray clear = plain.toUtf8();
    const QByteArray aad = purpose.toUtf8();
    // Layout of the result: nonce, then cipher text exactly as long as the UTF-8 text (GCM adds no
    // padding), then the tag; a 5-byte text gives 33 bytes, which is 44 Base64 characters.
    QByteArray out(NonceSize + clear.size() + TagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *cipher = nonce + NonceSize;
    if (RAND_bytes(nonce, NonceSize) != 1) {
        setError(error, QStringLiteral("无法生成随机数。"));
        return QString();
    }
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    // The IV length is set before the second init supplies key and nonce; the update with a null
    // output feeds the purpose as additional authenticated data only.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                 nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                                aad.size()) == 1 &&
              EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char *>(clear.constData()),
                                clear.size()) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + total) == 1;
    // The total check makes sure the cipher text filled exactly its slot, since the tag was
    // written directly after it.
    if (!ok || total != clear.size()) {
        setError(error, QStringLiteral("加密失败。"));
        return QString();
    }
    return Mark + QString::fromLatin1(out.toBase64());
}

bool SecretBox::open(const QString &sealed, const QString &purpose, QString *plain, QString *error) const
{
    if (!isSealed(sealed)) {
        *plain = sealed;
        return true;
    }
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(Mark.size()).toLatin1());
    // 28 bytes is the least a sealed value can hold: nonce and tag around an empty text.
    if (raw.size() < NonceSize + TagSize) {
        setError(error, QStringLiteral("加密数据已损坏。"));
        return false;
    }
    QByteArray key;
    // Opening never creates a key: a missing key file is reported as unreadable rather than
    // replaced.
    if (!loadKey(false, &key, error))
        return false;
    const QByteArray aad = purpose.toUtf8();
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const int cipherLen = raw.size() - NonceSize - TagSize;
    const auto *cipher = nonce + NonceSize;
    // A mutable copy, because the control call that sets the tag takes a non-const pointer.
    QByteArray tag = raw.right(TagSize);
    QByteArray clear(cipherLen, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                          aad.size()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(clear.data()), &len, cipher, cipherLen) == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1;
    // The tag set just before is checked here, so a wrong key, changed bytes or a different
    // purpose all fail at this step.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(clear.data()) + total, &len) == 1;
    if (!ok) {
        setError(error, QStringLiteral("无法解密：密钥不符或数据已损坏。"));
        return false;
    }
    *plain = QString::fromUtf8(clear);
    return true;
}
