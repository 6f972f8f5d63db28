#include "cli/CliCommands.h"

namespace CliCommands {
void registerTelephonyCommands()
{
}
} // namespace CliCommands
