#include "app/CounterRefresh.h"

CounterRefresh &CounterRefresh::instance()
{
    static CounterRefresh hub;
    return hub;
}

// Emitting a signal is thread-safe; receivers connect with Qt::QueuedConnection (or AutoConnection from
// another thread), so the slot runs on the receiver's thread.
void CounterRefresh::request(Groups groups)
{
    emit instance().refreshRequested(int(groups));
}

void CounterRefresh::dataChanged()
{
    emit instance().dataChangedRequested();
}
