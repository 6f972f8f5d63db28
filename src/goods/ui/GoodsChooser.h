#pragma once

#include <QVariantMap>
#include <optional>

class QWidget;

// The bill windows choose a goods or a supplier through the catalogue and the supplier list in chooser mode,
// modal to the bill. Nothing when the user cancelled or the window is not registered.
// args as "TFManGoodsLib" takes them (GoodsWindows.h); "chooser" is set here.
std::optional<qint64> chooseGoods(QWidget *owner, const QVariantMap &args = {});
std::optional<qint64> chooseProvider(QWidget *owner);
