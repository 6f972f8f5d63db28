#pragma once

// Registers the mail windows (TFManEmailAcount, TFEmailSetup) with WindowRegistry.
void registerMailWindows();
