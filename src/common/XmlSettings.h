#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The small settings files kept as GB2312 xml: <root><MyNode><key>value</key>...</MyNode></root>.
namespace XmlSettings {

using Values = QList<QPair<QString, QString>>;

// The children of MyNode, in file order; nothing when the file is missing, unreadable, or its root or
// first child is not the expected one.
std::optional<Values> read(const QString &path, const QString &rootName);
// Looks up one value of a read result; the default when absent.
QString value(const Values &values, const QString &key, const QString &defaultValue = QString());
// Rebuilds the whole file. Returns false when it cannot be written.
bool write(const QString &path, const QString &rootName, const Values &values);

} // namespace XmlSettings
