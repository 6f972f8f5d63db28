#pragma once

#include <QString>
#include <memory>

class CardReader;

// The program's card reader as the windows use it: the reader on the device hub's card line, the
// card-busy flag that keeps swipes out while a card window works, and the readiness texts.
namespace CardDesk {
std::unique_ptr<CardReader> reader();
void setCardBusy(bool on);
bool isCardBusy();
// Empty when the line is open and the start-up done; otherwise the text to show.
QString notReadyText();
// A card window opens: detection stops. Returns notReadyText().
QString beginSession();
// It closes: detection restarts when the line is open.
void endSession();
} // namespace CardDesk
