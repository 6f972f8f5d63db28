/*
 * Loads Qt's own translation catalogues for Chinese (China) from Qt's translations directory and
 * installs each one that loads, parented to owner.
 */
#include "shell/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

bool install(QObject *owner)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char *name : {"qtbase", "qt"}) {
        auto *t = new QTranslator(owner);
        if (t->load(QLocale(QLocale::Chinese, QLocale::China), QLatin1String(name), QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(t)) {
            any = true;
        } else {
            // A translator that did not load or install is deleted rather than left as a child of
            // owner.
            delete t;
        }
    }
    // True when at least one of the two catalogues is active.
    return any;
}

} // namespace QtTranslations
