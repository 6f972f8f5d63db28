/*
 * Lets the window registry build the planner window by name; any arguments passed are ignored.
 */
#include "planner/ui/PlannerWindows.h"

#include "app/ui/WindowRegistry.h"
#include "planner/ui/TFMySch.h"

void registerPlannerWindows()
{
    WindowRegistry::add(QStringLiteral("TFMySch"),
                        [](QWidget *parent, const QVariantMap &) { return new TFMySch(parent); });
}
