/*
 * Declares the single start-up call that registers every subsystem's windows.
 */
#pragma once

void registerAllWindows();
