#pragma once

#include <QString>

// The card password asked at a sale: stored as a salted hash (the log-in password helper), never as its
// text. Records from before hold Base64 of the text; those still verify.
namespace CardPassword {
// The stored form of a new password; an empty (after trimming) password stays empty: none.
QString stored(const QString &password);
bool verify(const QString &password, const QString &stored);
// Stores the hash on the customer; false with *error (the engine's message).
bool save(qint64 customId, const QString &password, QString *error = nullptr);
} // namespace CardPassword
