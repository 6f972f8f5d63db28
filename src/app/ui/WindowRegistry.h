#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

// Windows open each other by name through here, so that no subsystem's windows depend on another's and
// tests can replace what opening a window does. Names are the window class names ("TFEditPerson").
namespace WindowRegistry {

// Builds the window; args carry what the opener hands over (ids, modes).
using Factory = std::function<QWidget *(QWidget *parent, const QVariantMap &args)>;
// Replaces the whole opening step (tests): returns what open() returns.
using Opener = std::function<int(const QString &name, const QVariantMap &args, QWidget *parent)>;

void add(const QString &name, Factory factory);
bool has(const QString &name);

// Opens the window. A QDialog runs modally and its result is returned (QDialog::Accepted when it saved
// something), unless it has the property "modeless" set; any other widget is shown and 0 returned. -1 when no
// such window is registered.
int open(const QString &name, const QVariantMap &args = {}, QWidget *parent = nullptr);
// Builds the window without showing it (for windows that live on, such as the status windows).
QWidget *create(const QString &name, const QVariantMap &args = {}, QWidget *parent = nullptr);

// Told of every window open() builds, just before it shows or runs (the notices window steps aside).
using OpenedListener = std::function<void(const QString &name, QWidget *window)>;
// Listens for as long as context lives.
void onOpened(QObject *context, OpenedListener listener);

void setOpener(Opener opener); // an empty opener restores the normal one
void clear();                  // tests

} // namespace WindowRegistry
