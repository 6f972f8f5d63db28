#pragma once

// Every subsystem's core registers its dashboard counters here, at program start and in tests.
// Add one include and one call per subsystem core.
void registerCoreModules();
