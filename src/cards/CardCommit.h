#pragma once

#include "cards/CardLedger.h"

#include <QString>
#include <functional>
#include <optional>

class CardReader;

// Writes a change to the card and then to the customer and the log. When the database refuses it after
// the card took it, the card gets its old value back; only when that fails too does the operator have to
// correct the record by hand.
namespace CardCommit {

struct Result {
    bool ok = false;
    QString error; // the text to show when not ok
};

// oldValue: the value block the card held before (written back on a failed save). info: written first.
// alongside: further writes that belong to the same change (a sales bill's deduction fields); they run in the
// transaction that records the change, so that both commit or neither does. It throws DbError to refuse.
Result apply(CardReader &reader, const CardLedger::Change &change, const QString &oldValue,
             const std::optional<QString> &info = std::nullopt, const std::function<void()> &alongside = {});

} // namespace CardCommit
