#pragma once

// The data shipped inside the program (city.xml, the carrier table, the festival lists) lives in a resource of the
// static common library, which the linker only keeps when it is registered once at run time.
namespace ShippedResources {

void ensureRegistered();

} // namespace ShippedResources
