#include "app/ui/WindowRegistry.h"

#include <QDialog>
#include <QHash>

namespace WindowRegistry {
namespace {
QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> map;
    return map;
}
Opener g_opener;
} // namespace

void add(const QString &name, Factory factory)
{
    factories().insert(name, std::move(factory));
}

bool has(const QString &name)
{
    return factories().contains(name);
}

QWidget *create(const QString &name, const QVariantMap &args, QWidget *parent)
{
    const auto it = factories().constFind(name);
    return it == factories().constEnd() ? nullptr : (*it)(parent, args);
}

int open(const QString &name, const QVariantMap &args, QWidget *parent)
{
    if (g_opener)
        return g_opener(name, args, parent);
    QWidget *w = create(name, args, parent);
    if (!w)
        return -1;
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        const int result = dialog->exec();
        delete dialog;
        return result;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->raise();
    w->activateWindow();
    return 0;
}

void setOpener(Opener opener)
{
    g_opener = std::move(opener);
}

void clear()
{
    factories().clear();
    g_opener = nullptr;
}

} // namespace WindowRegistry
