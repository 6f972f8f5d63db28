#pragma once

#include "mail/SmtpReply.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Turns the bytes a server sends into complete replies (RFC 5321 4.2): "ddd-text" lines continue a reply,
// "ddd text" or "ddd" ends it. Bytes may arrive in any split; a reply is complete only with its last line.
class SmtpReplyParser
{
public:
    // Longest line accepted; the RFC allows 512 octets, servers are given some slack.
    static constexpr qsizetype MaxLine = 8192;

    void feed(const QByteArray &bytes);
    bool hasReply() const { return !m_ready.isEmpty(); }
    SmtpReply takeReply();
    // Set once a line broke the syntax; the connection cannot be trusted to stay in step after that.
    bool hasError() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    void clear();

private:
    void parseLine(const QByteArray &line);

    QByteArray m_buffer;
    SmtpReply m_partial;
    QList<SmtpReply> m_ready;
    QString m_error;
};
