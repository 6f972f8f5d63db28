#include "cli/CliCommands.h"

namespace CliCommands {
void registerMailCommands()
{
}
} // namespace CliCommands
