/*
 * Builds the real environment for mail building: the program clock, Qt's global random generator,
 * the local host name and an IPv4 address.
 */
#include "mail/MailEnvironment.h"

#include "common/Clock.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>

namespace {

QString firstIpv4()
{
    // A non-loopback IPv4 address wins at once; the last loopback address seen is the fallback,
    // and the result is empty when the machine has no IPv4 address at all.
    QString loopback;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!a.isLoopback())
            return a.toString();
        loopback = a.toString();
    }
    return loopback;
}

} // namespace

MailEnvironment MailEnvironment::system()
{
    MailEnvironment env;
    env.clock = [] { return Clock::current().now(); };
    // A bound of 0 yields 0 instead of being passed to bounded().
    env.random = [](quint32 bound) { return bound ? QRandomGenerator::global()->bounded(bound) : 0u; };
    env.hostName = QHostInfo::localHostName();
    env.ipv4 = firstIpv4();
    return env;
}
