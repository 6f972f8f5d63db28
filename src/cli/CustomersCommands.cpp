#include "cli/CliCommands.h"

namespace CliCommands {
void registerCustomersCommands()
{
}
} // namespace CliCommands
