/*
 * Opens a registered window in chooser mode as a window-modal dialog and reads the chosen id from
 * a dialog property once the user accepts it. Goods and suppliers differ only in the window name,
 * the arguments and the property read.
 */
#include "goods/ui/GoodsChooser.h"

#include "app/ui/WindowRegistry.h"

#include <QDialog>
#include <memory>

namespace {

std::optional<qint64> choose(const QString &window, QVariantMap args, const char *property, QWidget *owner)
{
    args.insert(QStringLiteral("chooser"), true);
    // The dialog is owned here and deleted on return; a created window that is not a QDialog gives
    // nullopt just as an unregistered name does.
    std::unique_ptr<QDialog> dialog(qobject_cast<QDialog *>(WindowRegistry::create(window, args, owner)));
    if (!dialog)
        return std::nullopt;
    dialog->setWindowModality(Qt::WindowModal);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // A dialog accepted without the property set also yields nullopt.
    const QVariant chosen = dialog->property(property);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.toLongLong();
}

} // namespace

std::optional<qint64> chooseGoods(QWidget *owner, const QVariantMap &args)
{
    return choose(QStringLiteral("TFManGoodsLib"), args, "chosenGoodsId", owner);
}

std::optional<qint64> chooseProvider(QWidget *owner)
{
    return choose(QStringLiteral("TFManProvider"), {}, "chosenProviderId", owner);
}
