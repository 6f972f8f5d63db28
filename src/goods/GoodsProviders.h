#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The suppliers (S_GoodsProvider). A supplier is kept by id; the purchase bills name it by GProviderID.
namespace GoodsProviders {

struct Provider {
    qint64 id = 0;
    // Text columns by their column name (GProviderNo, GProviderName, GTel ...); only known columns are written.
    QMap<QString, QString> fields;
    QString value(const QString &column) const { return fields.value(column); }
};

enum class RemoveResult { Removed, HasPurchases, Missing };

// The editable text columns, in table order.
const QStringList &columns();
QList<Provider> all(); // ordered by GProviderNo
std::optional<Provider> byId(qint64 id);
// id 0 inserts; returns the id. Throws DbError (the window shows "无法保存供应商信息。\n\r\n\r保存出错。").
qint64 save(const Provider &provider);
RemoveResult remove(qint64 id);
QString removeRefusal(RemoveResult result);

} // namespace GoodsProviders
