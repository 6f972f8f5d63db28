/*
 * Keeps one process-wide list of named jobs, each with optional callbacks; adding a name again
 * replaces the earlier job.
 */
#include "app/BackgroundJobs.h"

#include <QList>

namespace BackgroundJobs {
namespace {
QList<Job> &jobs()
{
    static QList<Job> list;
    return list;
}
} // namespace

void add(const Job &job)
{
    remove(job.name);
    jobs() << job;
}

void remove(const QString &name)
{
    jobs().removeIf([&](const Job &j) { return j.name == name; });
}

bool anyRunning(bool onlyAsking)
{
    for (const Job &j : jobs())
        if ((!onlyAsking || j.askBeforeStop) && j.running && j.running())
            return true;
    return false;
}

void stopAll()
{
    for (const Job &j : jobs())
        if (j.running && j.running() && j.stopAndWait)
            j.stopAndWait();
}

void clear()
{
    jobs().clear();
}

} // namespace BackgroundJobs
