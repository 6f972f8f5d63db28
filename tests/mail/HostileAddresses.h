#pragma once

// Recipient lists that try to break out of "RCPT TO:<...>" or out of a header: line breaks that start a
// command of their own, brackets that end the address and add parameters, and the other controls a server
// or a mail reader may take as a line end. Used by the queue and the sender tests alike.

#include <QList>
#include <QString>

struct HostileAddress {
    const char *name;
    QString sendTo;
    QString cc;
};

inline QList<HostileAddress> hostileAddresses()
{
    const QString ok = QStringLiteral("ok@example.com");
    return {
        {"CR LF then a whole forged mail",
         QStringLiteral("c@example.com>\r\nDATA\r\nSubject: forged\r\n\r\nforged\r\n.\r\nMAIL FROM:<x@example.com"),
         {}},
        {"LF alone starts a command", QStringLiteral("c@example.com\nRCPT TO:<evil@example.com"), {}},
        {"CR alone", QStringLiteral("c@example.com\rRCPT TO:<evil@example.com"), {}},
        {"trailing CR LF", QStringLiteral("c@example.com\r\n"), {}},
        {"closing bracket adds parameters", QStringLiteral("c@example.com> NOTIFY=NEVER"), {}},
        {"opening bracket", QStringLiteral("<c@example.com"), {}},
        {"NUL", QStringLiteral("c@example.com") + QChar(0) + QStringLiteral("x"), {}},
        {"tab", QStringLiteral("c@exa\tmple.com"), {}},
        {"DEL", QStringLiteral("c@example.com") + QChar(0x7f), {}},
        {"next line (C1)", QStringLiteral("c@example.com") + QChar(0x85) + QStringLiteral("DATA"), {}},
        {"line separator", QStringLiteral("c@example.com") + QChar(0x2028) + QStringLiteral("DATA"), {}},
        {"paragraph separator", QStringLiteral("c@example.com") + QChar(0x2029), {}},
        {"second of a list", ok + QStringLiteral(";evil@example.com>\r\nRSET"), {}},
        {"in the copy list", ok, QStringLiteral("cc@example.com\r\nRCPT TO:<evil@example.com>")},
    };
}
