#pragma once

#include <QString>
#include <QStringList>

// The program home: database, settings files, Data, Record, TEMP and backups live here.
// Chosen by --home DIR, else TANGYUE_HOME, else ~/.local/share/tangyue-crm/.
namespace AppHome {

// Reads --home from the arguments (and removes it); falls back to the environment and the default.
QString resolve(QStringList *arguments = nullptr);
// Sets the home for this process and creates it with its sub folders. Returns false when it cannot.
bool setHome(const QString &dir);
// The home with a trailing separator ("getApplicationPath").
QString path();
QString filePath(const QString &name);
// A shipped file (city.xml, templates): the home's copy when present, else the built-in resource.
QString shippedFile(const QString &name);

} // namespace AppHome
