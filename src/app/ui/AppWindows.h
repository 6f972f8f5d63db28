#pragma once

// Registers the application shell's windows with WindowRegistry.
void registerAppWindows();
