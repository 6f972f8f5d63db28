#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// What a built mail takes from the machine it is built on. Tests replace every part.
struct MailEnvironment {
    // Local time with its offset from UTC.
    std::function<QDateTime()> clock;
    // A random integer 0 .. bound-1.
    std::function<quint32(quint32 bound)> random;
    QString hostName;
    // Dotted IPv4 address of this machine; empty when it has none.
    QString ipv4;

    static MailEnvironment system();
};
