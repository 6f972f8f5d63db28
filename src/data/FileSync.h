#pragma once

#include <QString>

// Durable file moves for the restore and its recovery: a rename is only safe to build on once the renamed file's
// content and the folder entry that names it are on disk.
namespace FileSync {

// fsync of a file's content (opened read-only, which is enough on Linux).
bool syncFile(const QString &path);
// fsync of a folder, so that renames and new entries in it survive a power cut.
bool syncFolder(const QString &path);
// Atomically puts from in place of to (replacing a file that is there) and syncs the folder of to.
bool replace(const QString &from, const QString &to);
// Atomically renames a file or folder; fails when to exists as a non-empty folder or a folder meets a file.
bool move(const QString &from, const QString &to);
// Removes a folder with its content without following links; a link itself is removed. True when nothing is
// left at path.
bool removeTree(const QString &path);

} // namespace FileSync
