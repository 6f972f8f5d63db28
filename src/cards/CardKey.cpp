/*
 * Reads and writes the card sector key A, kept sealed in an ini file, falling back to the built-in
 * default whenever the stored value is missing or unusable.
 */
#include "CardKey.h"

#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/SecretBox.h"

#include <QRegularExpression>

namespace CardKey {

namespace {
// The same purpose text is passed to seal and to open, so a value sealed for another purpose does
// not open as this key.
const QString Purpose = QStringLiteral("card-key-a");
// Exactly twelve hex digits: "$" alone would also let a trailing newline through into the sealed key.
bool isKey(const QString &key)
{
    static const QRegularExpression hex12(QStringLiteral("\\A[0-9A-Fa-f]{12}\\z"));
    return hex12.match(key).hasMatch();
}
IniFile file()
{
    return IniFile(AppHome::filePath(QStringLiteral("CardKey.ini")));
}
} // namespace

QString defaultKey()
{
    return QStringLiteral("5A3C9E1B7D20");
}

QString keyA()
{
    const QString sealed = file().readString(QStringLiteral("Reader"), QStringLiteral("KeyA"));
    QString plain;
    // Missing, not sealed, failing to open, or not twelve hex digits: each case gives the default
    // rather than an error.
    if (sealed.isEmpty() || !SecretBox::isSealed(sealed) || !SecretBox().open(sealed, Purpose, &plain) || !isKey(plain))
        return defaultKey();
    return plain.toUpper();
}

bool setKeyA(const QString &key, QString *error)
{
    if (!isKey(key)) {
        if (error)
            *error = QStringLiteral("密钥必须是12位十六进制数字。");
        return false;
    }
    // An empty sealed text means sealing failed; the seal's own message is left in *error.
    const QString sealed = SecretBox().seal(key.toUpper(), Purpose, error);
    if (sealed.isEmpty())
        return false;
    IniFile ini = file();
    if (!ini.writeString(QStringLiteral("Reader"), QStringLiteral("KeyA"), sealed)) {
        if (error)
            *error = QStringLiteral("无法保存设置。");
        return false;
    }
    return true;
}

} // namespace CardKey
