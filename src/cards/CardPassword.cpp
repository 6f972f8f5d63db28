/*
 * Turns a card password into its stored form, checks an entered one against a record, and saves it
 * on the customer.
 */
#include "CardPassword.h"

#include "common/GbkText.h"
#include "common/PasswordHash.h"
#include "data/DbError.h"
#include "data/Sql.h"

namespace CardPassword {

QString stored(const QString &password)
{
    const QString text = password.trimmed();
    return text.isEmpty() ? QString() : PasswordHash::hash(text);
}

bool verify(const QString &password, const QString &stored)
{
    const QString text = password.trimmed();
    // A record with no stored password accepts only an empty entry.
    if (stored.isEmpty())
        return text.isEmpty();
    if (PasswordHash::isHashed(stored))
        return PasswordHash::verify(text, stored);
    // Older records hold Base64 of the text's bytes, which may be UTF-8 or GBK, so both encodings
    // are tried.
    return QString::fromLatin1(text.toUtf8().toBase64()) == stored ||
           QString::fromLatin1(GbkText::toGbk(text).toBase64()) == stored;
}

bool save(qint64 customId, const QString &password, QString *error)
{
    try {
        const QString value = stored(password);
        if (Sql::run(QStringLiteral("UPDATE S_CustomInfo SET cardPass = ? WHERE CustomId = ?"),
                     {value.isEmpty() ? Sql::nullText() : QVariant(value), customId}) != 1)
            throw DbError(QStringLiteral("客户不存在。"));
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace CardPassword
