#pragma once

#include "mail/MailAccount.h"

#include <QList>
#include <QString>
#include <optional>

// The sender accounts (S_EmailSetup) and the global pause settings (StrDef2, StrDef3 of S_CompanyName).
// Passwords are sealed with SecretBox before they reach the database; rows written in clear by older copies
// are still read. Every function throws DbError on a database failure; save() throws std::runtime_error when
// the password cannot be sealed. A password that cannot be opened comes back empty, passwordReadable false.
namespace MailAccountStore {

// Default accounts ("是") first, then in the order they were added.
QList<MailAccount> all();
std::optional<MailAccount> find(int id);
bool isEmpty();
// The refusal (MailAddress::refusal) for a sender or reply address that holds a line break, another control or
// an angle bracket; empty when the address may be kept. A blank address is the editor's matter, not this one.
QString addressProblem(const QString &address);
// Inserts (id 0) or updates the account; sets account.id on insert. Throws std::invalid_argument with
// addressProblem()'s text, and writes nothing, when the sender or reply address is refused.
void save(MailAccount &account);
void remove(int id);

// The account whose signature the composers insert: the first row of the table.
std::optional<MailAccount> signatureAccount();

struct PauseSettings {
    QString afterMails; // StrDef2: mails after which all sending pauses; empty or 0: never
    QString minutes;    // StrDef3
};
PauseSettings pauseSettings();
void savePauseSettings(const PauseSettings &settings);

// What the password is sealed for (authenticated with the value).
inline QString passwordPurpose()
{
    return QStringLiteral("S_EmailSetup.UserPassword");
}

} // namespace MailAccountStore
