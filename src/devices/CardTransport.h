#pragma once

#include <QByteArray>
#include <QString>

// One framed exchange with the card reader: the frame is hex text; replyLength 0 only writes it.
class CardTransport
{
public:
    struct Reply {
        bool ok = false;
        QString error;    // the reader's status text, "超时", ...
        QByteArray bytes; // the reply frame, length byte first
    };
    virtual ~CardTransport() = default;
    virtual Reply transact(const QByteArray &frameHex, int replyLength) = 0;
};
