// Each subsystem's command-line sub-commands are registered here.
namespace CliCommands {
void registerAll()
{
}
} // namespace CliCommands
