#pragma once

#include "mail/MailEnvironment.h"

#include <QMutex>
#include <QString>

// Message identifiers in the form desktop mail clients write them:
// "00" XX HHHHHHHH "$" LLLLLLLL "$" IIIIIIII "@" host, where XX comes from a small counter kept for the
// whole run, H and L are the time as 100 ns ticks since 1601 and I the IPv4 address bytes in reverse.
// Also used as the content identifiers of inline images.
class MessageId
{
public:
    explicit MessageId(MailEnvironment env);

    QString next();
    int counter() const;

    // The process-wide generator, on this machine's environment.
    static MessageId &shared();

    static QString hostPart(const QString &hostName);
    static QString addressPart(const QString &ipv4);
    static quint64 fileTime(const QDateTime &time);

private:
    MailEnvironment m_env;
    int m_counter = 0;
    mutable QMutex m_mutex; // the composer and the sender thread both draw identifiers
};

// An identifier from the process-wide generator, without angle brackets.
QString MakeMessageId();
