/*
 * A registration entry that adds no commands to the command table.
 */
#include "cli/CliCommands.h"

namespace CliCommands {
void registerCallsCommands()
{
}
} // namespace CliCommands
