#include "app/ui/WindowRegistry.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace WindowRegistry {
namespace {
QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> map;
    return map;
}
Opener g_opener;

struct Listener {
    QPointer<QObject> context;
    OpenedListener fn;
};
QList<Listener> &listeners()
{
    static QList<Listener> list;
    return list;
}

void notifyOpened(const QString &name, QWidget *window)
{
    listeners().removeIf([](const Listener &l) { return l.context.isNull(); });
    const QList<Listener> now = listeners(); // a listener may open or add windows itself
    for (const Listener &l : now)
        if (l.context)
            l.fn(name, window);
}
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
    notifyOpened(name, w);
    // A dialog that marks itself "modeless" (a tool window that also picks dates) is shown like any window.
    if (auto *dialog = qobject_cast<QDialog *>(w); dialog && !dialog->property("modeless").toBool()) {
        // Modal to the window it was opened from, not to the whole program: the notices window and the planner,
        // windows of their own, stay usable while a list or an editor is open.
        if (parent && dialog->windowModality() == Qt::NonModal)
            dialog->setWindowModality(Qt::WindowModal);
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

void onOpened(QObject *context, OpenedListener listener)
{
    listeners().append({context, std::move(listener)});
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
