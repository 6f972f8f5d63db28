/*
 * Installs the shell's startCallHandling hook. On its first run it creates the one
 * IncomingCallService on the hub's phone and caller-ID channels, routes its memo and test lines to
 * the hub, adds the pop-up windows side, and starts the index catch-up. Later runs do nothing
 * while the service exists.
 */
#include "CallsWindows.h"

#include "IncomingCallPopups.h"
#include "app/ComSettings.h"

#include "app/ShellServices.h"
#include "calls/IncomingCallService.h"
#include "telephony/DeviceHub.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// A QPointer, so it reads nullptr once the service is destroyed.
QPointer<IncomingCallService> g_service;
} // namespace

IncomingCallService *incomingCallService()
{
    return g_service;
}

void registerCallsWindows()
{
    ShellServices::instance().startCallHandling = [] {
        if (g_service)
            return;
        DeviceHub &hub = DeviceHub::instance();
        g_service = new IncomingCallService(hub.phone(), hub.callerId(), QCoreApplication::instance());
        g_service->setWebSearchSite(ComSettings::webSearchSiteSetting());
        QObject::connect(g_service, &IncomingCallService::memo, &hub, &DeviceHub::emitLog);
        QObject::connect(g_service, &IncomingCallService::testLine, &hub, &DeviceHub::showTestLine);
        new IncomingCallPopups(g_service, g_service);
        g_service->startIndexCatchUp();
    };
}
