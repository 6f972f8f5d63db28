#pragma once

#include <QString>
#include <QStringList>

// Pick lists kept as text files, one entry a line (GBK on disk, UTF-8 accepted when reading).
namespace ListFile {

// Non-empty, trimmed lines; an empty list when the file is missing.
QStringList read(const QString &path);
bool write(const QString &path, const QStringList &entries);
// Adds the entry when it is new; returns false only when the file cannot be written.
bool append(const QString &path, const QString &entry);

} // namespace ListFile
