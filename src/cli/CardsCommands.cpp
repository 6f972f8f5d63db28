/*
 * The "card-key" and "card-value" commands. card-key stores a given card key or the default one
 * through CardKey and never prints the key. card-value turns money and uses into a 32-hex-digit
 * card value block or reads one back, using CardBlocks for both directions.
 */
#include "cli/CliCommands.h"

#include "cards/CardBlocks.h"
#include "cards/CardKey.h"
#include "common/Money.h"

namespace CliCommands {
namespace {

// The key is set or reset, never printed.
int cardKeyCommand(Context &c)
{
    const QString action = c.args.value(0);
    QString error;
    // "set" must be followed by exactly one value. Any other argument count falls through to the
    // usage message.
    if (action == QLatin1String("set") && c.args.size() == 2) {
        if (!CardKey::setKeyA(c.args.value(1), &error)) {
            c.err << error << '\n';
            return 1;
        }
        c.out << "card key stored\n";
        return 0;
    }
    if (action == QLatin1String("reset") && c.args.size() == 1) {
        // Resetting stores CardKey's default key through the same setter, so any error comes back
        // the same way.
        if (!CardKey::setKeyA(CardKey::defaultKey(), &error)) {
            c.err << error << '\n';
            return 1;
        }
        c.out << "card key reset to the default\n";
        return 0;
    }
    c.err << "用法：card-key set <12 hex digits> | card-key reset\n";
    return 1;
}

int cardValueCommand(Context &c)
{
    const QString arg = c.args.value(0);
    // Any 32-character argument is treated as a block to decode, never as an amount. It is
    // upper-cased before decoding.
    if (arg.size() == 32) {
        const auto fen = CardBlocks::moneyFen(arg.toUpper());
        const auto uses = CardBlocks::uses(arg.toUpper());
        if (!fen || !uses) {
            c.err << "不是金额数据块。\n";
            return 1;
        }
        c.out << "money " << Money::format(*fen) << " uses " << *uses << '\n';
        return 0;
    }
    const auto fen = Money::parse(arg);
    bool ok = true;
    // Uses default to "0" when not given. Extra arguments after the uses are ignored.
    const qint64 uses = c.args.value(1, QStringLiteral("0")).toLongLong(&ok);
    // A failure in the money, in the uses or in encodeValue itself leaves no block, and the usage
    // message is printed.
    const auto block = fen && ok ? CardBlocks::encodeValue(*fen, uses) : std::nullopt;
    if (!block) {
        c.err << "用法：card-value <money> [uses] | card-value <32 hex digits> (money and uses not below zero)\n";
        return 1;
    }
    c.out << *block << '\n';
    return 0;
}

} // namespace

void registerCardsCommands()
{
    // Registers both commands with the help text shown in the command list.
    add(QStringLiteral("card-key"), QStringLiteral("card-key set <12 hex digits> | reset: the member-card sector key"),
        cardKeyCommand);
    add(QStringLiteral("card-value"),
        QStringLiteral("card-value <money> [uses] | <32 hex digits>: encode or decode a card value block"),
        cardValueCommand);
}
} // namespace CliCommands
