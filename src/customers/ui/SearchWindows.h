#pragma once

// The customer search, duplicate and batch-edit windows.
void registerSearchWindows();
