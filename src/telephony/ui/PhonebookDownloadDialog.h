#pragma once

#include <QString>

class QWidget;

// The main window's phonebook download, once the phone link is up: reads the storage ("SM" or "ME", quotes
// allowed) on a worker while a progress window counts the entries, and tells the user when the phone is busy
// or the read stopped before all entries were in. True when S_MobilePB holds the new copy.
bool downloadPhonebook(QWidget *parent, const QString &memory);
