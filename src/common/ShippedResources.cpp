#include "common/ShippedResources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerShippedResource()
{
    Q_INIT_RESOURCE(shipped);
}

namespace ShippedResources {

void ensureRegistered()
{
    static std::once_flag once;
    std::call_once(once, registerShippedResource);
}

} // namespace ShippedResources
