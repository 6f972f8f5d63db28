#pragma once

#include <QString>

// The signature a new mail starts with, from the mail setup (S_EmailSetup).
namespace MailSignature {

struct Setup {
    bool exists = false; // no row: the mail account is not set up yet
    QString html;        // empty when the signature is switched off
};
// Throws DbError.
Setup read();

} // namespace MailSignature
