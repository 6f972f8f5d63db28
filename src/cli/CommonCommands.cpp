#include "cli/CliCommands.h"

namespace CliCommands {
void registerCommonCommands()
{
}
} // namespace CliCommands
