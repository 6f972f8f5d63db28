#pragma once

// Every subsystem's core registers its dashboard counters and its hooks for other subsystems here, at program
// start and in tests.
// Add one include and one call per subsystem core.
void registerCoreModules();
