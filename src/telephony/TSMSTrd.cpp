/*
 * Runs one SmsSender send run per TSMSTrd, and a mutex-guarded pointer records which thread's run
 * is in progress so stopRunning() and anyRunning() can reach it from any thread.
 */
#include "telephony/TSMSTrd.h"

#include "data/Db.h"

#include <QMutex>

namespace {

QMutex g_mutex;
TSMSTrd *g_running = nullptr;

} // namespace

TSMSTrd::TSMSTrd(DeviceHub &hub, const SmsSender::Settings &settings, Clock *clock, QObject *parent)
    : QThread(parent)
    , m_sender(hub, clock)
    , m_settings(settings)
{
}

TSMSTrd::~TSMSTrd()
{
    requestStop();
    wait();
}

// Clears the global only if it still points here, since a later run may have registered itself
// meanwhile, then closes this thread's database connection.
void TSMSTrd::run()
{
    {
        QMutexLocker lock(&g_mutex);
        g_running = this;
    }
    m_result = m_sender.run(m_settings);
    {
        QMutexLocker lock(&g_mutex);
        if (g_running == this)
            g_running = nullptr;
    }
    Db::closeConnection();
}

bool TSMSTrd::stopRunning()
{
    QMutexLocker lock(&g_mutex);
    if (!g_running)
        return false;
    g_running->requestStop();
    return true;
}

bool TSMSTrd::anyRunning()
{
    QMutexLocker lock(&g_mutex);
    return g_running != nullptr;
}
