#pragma once

#include <QString>
#include <QStringList>

// The program home: database, settings files, Data, Record, TEMP and backups live here.
// Chosen by --home DIR, else TANGYUE_HOME, else ~/.local/share/tangyue-crm/.
namespace AppHome {

// Reads --home from the arguments (and removes it); falls back to the environment and the default.
// An empty result means --home was given without a directory.
QString resolve(QStringList *arguments = nullptr);
// Chooses the home for this process without creating it: it is made when something first needs it.
// The command-line tool calls it before any command runs, so that every path derives from --home.
void choose(const QString &dir);
// Sets the home for this process and creates it with its sub folders. Returns false when it cannot.
bool setHome(const QString &dir);
// The home with a trailing separator ("getApplicationPath").
QString path();
QString filePath(const QString &name);
// A shipped file (city.xml, templates): the home's copy when present, else the built-in resource.
QString shippedFile(const QString &name);

// Creates dir (and missing parents) when it does not exist; the folder made for it is readable by this
// user only, whatever the umask. An existing folder is left as the user set it.
bool makePrivateDir(const QString &dir);
// Creates an empty file that only this user may read and write, whatever the umask. Fails when it exists.
bool createPrivateFile(const QString &path);
// Makes an existing file readable and writable by this user only.
bool makePrivate(const QString &path);

} // namespace AppHome
