#pragma once

// TFSaveMoney {"customId", "cancelCard"}, TFCardPass {"customId"}, TFCardLogQuery {"customId"}, TFStatCard,
// TFInputCardSN {"receiver": the main window}; also starts watching the reader for swiped cards once the
// devices exist.
void registerCardsWindows();
