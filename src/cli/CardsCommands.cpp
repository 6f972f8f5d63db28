#include "cli/CliCommands.h"

namespace CliCommands {
void registerCardsCommands()
{
}
} // namespace CliCommands
