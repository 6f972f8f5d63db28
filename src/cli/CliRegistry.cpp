// Each subsystem's command-line sub-commands, registered from its own file in this folder.
namespace CliCommands {
void registerCommonCommands();
void registerTelephonyCommands();
void registerPhonebookCommands();
void registerSmsCommands();
void registerReceivedSmsCommands();
void registerMailCommands();
void registerCardsCommands();
void registerCustomersCommands();
void registerCallsCommands();
void registerPlannerCommands();
void registerGoodsCommands();
void registerSalesCommands();
void registerBackupCommands();
void registerBackupMailCommands();

// Called by run after the core commands are registered; each function below adds its subsystem's
// commands through add, which stores them by name in one shared map, so a later registration under
// an existing name replaces the earlier one.
void registerAll()
{
    registerCommonCommands();
    registerTelephonyCommands();
    registerPhonebookCommands();
    registerSmsCommands();
    registerReceivedSmsCommands();
    registerMailCommands();
    registerCardsCommands();
    registerCustomersCommands();
    registerCallsCommands();
    registerPlannerCommands();
    registerGoodsCommands();
    registerSalesCommands();
    registerBackupCommands();
    registerBackupMailCommands();
}
} // namespace CliCommands
