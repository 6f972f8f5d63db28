#include "cli/CliCommands.h"

namespace CliCommands {
void registerSmsCommands()
{
}
} // namespace CliCommands
