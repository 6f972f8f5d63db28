/*
 * Turns a typed article number, name or scanned barcode into one goods id. It falls back to the
 * goods chooser when the catalogue lookup gives several matches or only partial matches, and it
 * shows the user a warning or a database error on failure; every failing path returns nullopt.
 */
#include "GoodsLineFinder.h"

#include "GoodsChooser.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsLineLookup.h"

namespace GoodsLineFinder {

namespace {

QVariantList idList(const QList<qint64> &ids)
{
    QVariantList out;
    for (qint64 id : ids)
        out << id;
    return out;
}

} // namespace

std::optional<qint64> find(QWidget *owner, const QString &text, bool nameCell)
{
    using namespace GoodsLineLookup;
    const QString t = text.trimmed();
    const Field field = fieldFor(t, nameCell);
    // Blank text ends the lookup without any message.
    if (t.isEmpty())
        return std::nullopt;
    try {
        const QList<qint64> ids = exact(field, t);
        if (ids.size() == 1)
            return ids.first();
        // With several exact matches, the chooser lists exactly those ids; with none, it opens
        // only when a contains search finds something, and then with the text already in that
        // field's search box.
        std::optional<qint64> chosen;
        if (ids.size() > 1)
            chosen = chooseGoods(owner, {{QStringLiteral("ids"), idList(ids)}});
        else if (containsCount(field, t) > 0)
            chosen = chooseGoods(owner, {{chooserBox(field), t}});
        if (chosen)
            return chosen;
        // Reached also when the user cancelled the chooser, so a cancelled choice still shows the
        // missing-goods text.
        Prompt::warning(missingText(field));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    return std::nullopt;
}

std::optional<qint64> findBarcode(QWidget *owner, const QString &code)
{
    try {
        QList<qint64> ids;
        for (const GoodsCatalogue::Found &f : GoodsCatalogue::findByBarcode(code))
            ids << f.id;
        if (ids.size() == 1)
            return ids.first();
        if (ids.size() > 1) {
            if (const auto chosen = chooseGoods(owner, {{QStringLiteral("ids"), idList(ids)}}))
                return chosen;
            return std::nullopt; // the user looked at the goods and chose none
        }
        // Only when no goods has this barcode; unlike find(), cancelling the chooser here gives no
        // warning.
        Prompt::warning(QStringLiteral("该商品不存在！"));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    return std::nullopt;
}

} // namespace GoodsLineFinder
