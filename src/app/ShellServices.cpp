/*
 * Holds the one process-wide ShellServices, created on first use. Its callbacks stay empty until
 * the subsystems fill them in.
 */
#include "app/ShellServices.h"

ShellServices &ShellServices::instance()
{
    static ShellServices services;
    return services;
}
