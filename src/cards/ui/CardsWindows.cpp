/*
 * Registers the card windows with WindowRegistry under their class names, each factory building
 * its window from the argument map. The card resources are initialised before any window can be
 * created, and the swipe watcher is installed last.
 */
#include "CardsWindows.h"

#include "CardSwipeWatcher.h"
#include "TFCardLogQuery.h"
#include "TFCardPass.h"
#include "TFInputCardSN.h"
#include "TFSaveMoney.h"
#include "TFStatCard.h"
#include "app/ui/WindowRegistry.h"

void registerCardsWindows()
{
    Q_INIT_RESOURCE(cards);
    WindowRegistry::add(QStringLiteral("TFSaveMoney"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSaveMoney(args, parent); });
    WindowRegistry::add(QStringLiteral("TFCardPass"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFCardPass(args, parent); });
    WindowRegistry::add(QStringLiteral("TFCardLogQuery"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFCardLogQuery(args, parent); });
    WindowRegistry::add(QStringLiteral("TFStatCard"),
                        [](QWidget *parent, const QVariantMap &) { return new TFStatCard(parent); });
    // The receiver comes from the argument map as a QObject pointer and is null when the key is
    // missing.
    WindowRegistry::add(QStringLiteral("TFInputCardSN"), [](QWidget *parent, const QVariantMap &args) {
        return new TFInputCardSN(args.value(QStringLiteral("receiver")).value<QObject *>(), parent);
    });
    CardSwipeWatcher::install();
}
