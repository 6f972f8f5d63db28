#pragma once

#include <QByteArray>
#include <QString>

// Secrets the program must reuse (mail account passwords, the card key) are kept encrypted with a random key
// that lives only in the program home ("secret.key", mode 0600), so neither the database nor its backups hold
// them in clear. AES-256-GCM; the purpose is authenticated too, so a sealed value cannot be moved to another use.
class SecretBox
{
public:
    // keyFile empty: "secret.key" in the program home.
    explicit SecretBox(const QString &keyFile = QString());

    QString keyFile() const { return m_keyFile; }

    // "enc1:" followed by Base64 of nonce, cipher text and tag. Creates the key file on first use.
    // Returns an empty text and sets *error when the key cannot be had or encryption fails.
    QString seal(const QString &plain, const QString &purpose, QString *error = nullptr) const;
    // The clear text of a sealed value. A value without the "enc1:" mark was stored before encryption
    // existed and comes back unchanged. Returns false (and sets *error) on a wrong key or damaged value.
    bool open(const QString &sealed, const QString &purpose, QString *plain, QString *error = nullptr) const;

    static bool isSealed(const QString &text);

private:
    bool loadKey(bool create, QByteArray *key, QString *error) const;

    QString m_keyFile;
};
