/*
 * Registers a factory with WindowRegistry under each customer window's name. Each factory receives
 * the parent and an argument map and returns a new window. Most factories either pass the whole
 * map on or ignore it; TFEditType and TFCustomHistory read single keys from it. The names are the
 * keys that WindowRegistry lookups use, so a string changed here must also change wherever that
 * window is opened by name.
 */
#include "CustomersWindows.h"

#include "TFBatchBirth.h"
#include "TFCompanyUser.h"
#include "TFCustomHistory.h"
#include "TFDefaultArea.h"
#include "TFEditHis.h"
#include "TFEditPerson.h"
#include "TFEditSNotice.h"
#include "TFEditSRemark.h"
#include "TFEditType.h"
#include "TFManContact.h"
#include "TFManPerson.h"
#include "TFManType.h"
#include "TFMyDefSetup.h"
#include "TFSaveAsNode.h"
#include "TFSearchCompany.h"
#include "TFSearchHistory.h"
#include "TFselectNode.h"

#include "app/ui/WindowRegistry.h"

void registerCustomersWindows()
{
    // The whole map goes to the editor, which reads its own keys from it.
    WindowRegistry::add(QStringLiteral("TFEditPerson"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditPerson(args, parent); });
    // Windows whose factory ignores the map take no arguments; any keys passed to them are
    // dropped.
    WindowRegistry::add(QStringLiteral("TFManPerson"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManPerson(parent); });
    WindowRegistry::add(QStringLiteral("TFBatchBirth"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFBatchBirth(args, parent); });
    WindowRegistry::add(QStringLiteral("TFManContact"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManContact(parent); });
    WindowRegistry::add(QStringLiteral("TFManType"),
                        [](QWidget *parent, const QVariantMap &) { return new TFManType(parent); });
    WindowRegistry::add(QStringLiteral("TFEditType"), [](QWidget *parent, const QVariantMap &args) {
        // A missing typeId converts to 0, which is what the editor receives when adding.
        return new TFEditType(args.value(QStringLiteral("typeId")).toLongLong(), parent);
    });
    WindowRegistry::add(QStringLiteral("TFSaveAsNode"),
                        [](QWidget *parent, const QVariantMap &) { return new TFSaveAsNode(parent); });
    WindowRegistry::add(QStringLiteral("TFselectNode"),
                        [](QWidget *parent, const QVariantMap &) { return new TFselectNode(parent); });
    WindowRegistry::add(QStringLiteral("TFEditHis"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditHis(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditSNotice"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditSNotice(args, parent); });
    WindowRegistry::add(QStringLiteral("TFEditSRemark"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFEditSRemark(args, parent); });
    WindowRegistry::add(QStringLiteral("TFCustomHistory"), [](QWidget *parent, const QVariantMap &args) {
        auto *w = new TFCustomHistory(parent);
        // The customer is selected only when customId is present; without it, the window opens
        // with nothing chosen here.
        if (args.contains(QStringLiteral("customId")))
            w->selectCustomer(args.value(QStringLiteral("customId")).toLongLong());
        return w;
    });
    WindowRegistry::add(QStringLiteral("TFSearchHistory"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSearchHistory(args, parent); });
    WindowRegistry::add(QStringLiteral("TFMyDefSetup"),
                        [](QWidget *parent, const QVariantMap &) { return new TFMyDefSetup(parent); });
    WindowRegistry::add(QStringLiteral("TFDefaultArea"),
                        [](QWidget *parent, const QVariantMap &) { return new TFDefaultArea(parent); });
    WindowRegistry::add(QStringLiteral("TFSearchCompany"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSearchCompany(args, parent); });
    WindowRegistry::add(QStringLiteral("TFCompanyUser"),
                        [](QWidget *parent, const QVariantMap &) { return new TFCompanyUser(parent); });
}
