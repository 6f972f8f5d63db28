#pragma once

#include "AtLines.h"

#include <QString>
#include <QStringList>

// The outcome of one AtCommand.
struct AtReply {
    enum class Status {
        Ok,      // ended by "OK"
        Error,   // ended by ERROR, +CME ERROR, +CMS ERROR, NO CARRIER, BUSY, NO ANSWER or NO DIALTONE
        Timeout, // neither came within the time limit
        Refused, // the phone is held by another exchange sequence (message says which)
        NotOpen  // the line is not open
    };

    Status status = Status::Timeout;
    AtLines::Final final = AtLines::Final::None;
    QStringList lines; // the reply's lines without the echo, unsolicited lines and the final line
    QString finalLine; // "OK", "+CMS ERROR: 500", ...
    QString message;   // why a command was refused or not sent

    bool ok() const { return status == Status::Ok; }
    // The reply as the device sent it, one line each, final line included.
    QString text() const
    {
        QStringList all = lines;
        if (!finalLine.isEmpty())
            all.append(finalLine);
        return all.join(QStringLiteral("\r\n"));
    }
    // The first reply line starting with prefix ("+CSCA:"), or an empty string.
    QString lineStartingWith(const QString &prefix) const
    {
        for (const QString &l : lines)
            if (l.startsWith(prefix, Qt::CaseInsensitive))
                return l;
        return {};
    }

    static AtReply failed(Status status, const QString &message)
    {
        AtReply r;
        r.status = status;
        r.message = message;
        return r;
    }
};
