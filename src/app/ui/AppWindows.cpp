/*
 * Fills WindowRegistry with one factory per application-shell window, each keyed by a name string.
 * Each factory receives the parent widget and an argument map and returns a newly created window.
 * Only two of the factories read the map; the rest ignore it.
 */
#include "app/ui/AppWindows.h"

#include "app/ui/TFAutoBackup.h"
#include "app/ui/TFChangePass.h"
#include "app/ui/TFCnCal.h"
#include "app/ui/TFEditComapny.h"
#include "app/ui/TFEditUserRight.h"
#include "app/ui/TFLockMain.h"
#include "app/ui/TFManUserRight.h"
#include "app/ui/TFSelectBack.h"
#include "app/ui/TFabout.h"
#include "app/ui/WindowRegistry.h"

void registerAppWindows()
{
    WindowRegistry::add(QStringLiteral("TFChangePass"),
                        [](QWidget *parent, const QVariantMap &) { return new TFChangePass(parent); });
    WindowRegistry::add(QStringLiteral("TFManUserRight"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManUserRight(parent); });
    WindowRegistry::add(QStringLiteral("TFEditUserRight"), [](QWidget *parent, const QVariantMap &args) {
        // A missing "userId" argument yields -1, and that is the user id the editor receives.
        return new TFEditUserRight(args.value(QStringLiteral("userId"), -1).toInt(), parent);
    });
    // The calendar window is handed the whole argument map and reads its own keys from it.
    WindowRegistry::add(QStringLiteral("TFCnCal"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFCnCal(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditComapny"),
                        [](QWidget *parent, const QVariantMap &) { return new TFEditComapny(parent); });
    WindowRegistry::add(QStringLiteral("TFabout"),
                        [](QWidget *parent, const QVariantMap &) { return new TFabout(parent); });
    WindowRegistry::add(QStringLiteral("TFSelectBack"),
                        [](QWidget *parent, const QVariantMap &) { return new TFSelectBack(parent); });
    WindowRegistry::add(QStringLiteral("TFAutoBackup"),
                        [](QWidget *parent, const QVariantMap &) { return new TFAutoBackup(parent); });
    WindowRegistry::add(QStringLiteral("TFLockMain"),
                        [](QWidget *parent, const QVariantMap &) { return new TFLockMain(parent); });
}
