#pragma once

#include <QString>
#include <QStringList>

// The one rule for addresses that go into the SMTP envelope or a header. An address comes from the queue,
// an account or a customer record, so it is outside text: a line break in it would end the command it is
// written into and start another one ("RCPT TO:<a@x>\r\nDATA\r\n..."), and a bracket would end the address
// and add parameters. Such an address is refused as a whole, never repaired.
namespace MailAddress {

// Characters no address may hold: controls (C0, DEL, C1), the Unicode line and paragraph separators, and the
// angle brackets that enclose an address.
bool isForbiddenChar(QChar c);
// Not blank, and free of forbidden characters (checked before any trimming).
bool isSafe(const QString &address);
// The addresses of a ";"-separated list, trimmed, empty pieces dropped.
QStringList split(const QString &list);
// The first address of the ";"-separated lists that is not safe, untrimmed; empty when all are.
QString firstUnsafe(const QStringList &lists);
// The address with every forbidden character shown as an escape ("\r", "\n", "\x00", "\u2028"), for messages.
QString visible(const QString &address);
// The refusal text for an address that is not safe.
QString refusal(const QString &address);

} // namespace MailAddress
