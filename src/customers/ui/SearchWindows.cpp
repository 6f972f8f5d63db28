/*
 * Registers four customer windows with WindowRegistry under their class names. Each is registered
 * as a factory that takes a parent and an argument map. The repeat-list and batch-edit windows get
 * their customer ids from the "customIds" list in the arguments.
 */
#include "SearchWindows.h"

#include "TFBatchEdit.h"
#include "TFRepeatList.h"
#include "TFSearchPerson.h"
#include "TFViewRepeat.h"

#include "app/ui/WindowRegistry.h"

namespace {

// Converts each entry of "customIds" to a 64-bit id. A missing key gives an empty list, because
// QVariant::toList of an invalid variant is empty. An entry that is not a number becomes 0.
QList<qint64> idsOf(const QVariantMap &args)
{
    QList<qint64> ids;
    for (const QVariant &v : args.value(QStringLiteral("customIds")).toList())
        ids << v.toLongLong();
    return ids;
}

} // namespace

void registerSearchWindows()
{
    WindowRegistry::add(QStringLiteral("TFSearchPerson"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFSearchPerson(args, parent); });
    WindowRegistry::add(QStringLiteral("TFViewRepeat"),
                        [](QWidget *parent, const QVariantMap &) { return new TFViewRepeat(parent); });
    WindowRegistry::add(QStringLiteral("TFRepeatList"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFRepeatList(idsOf(args), parent); });
    WindowRegistry::add(QStringLiteral("TFBatchEdit"),
                        [](QWidget *parent, const QVariantMap &args) { return new TFBatchEdit(idsOf(args), parent); });
}
