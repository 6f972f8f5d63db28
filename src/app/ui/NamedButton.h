#pragma once

#include <QPushButton>

// A button with its design name (tests and the key handling find it by name) that never becomes the dialog's
// default: Enter in a grid or a box must not press it.
inline QPushButton *namedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
