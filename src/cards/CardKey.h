#pragma once

#include <QString>

// Key A of the card sectors: a setting (default the reader's factory key) kept sealed in "CardKey.ini" in
// the program home, never shown or logged.
namespace CardKey {
QString defaultKey();
// 12 hex digits; the default when nothing or nothing readable is stored.
QString keyA();
// False (with *error) unless key is 12 hex digits and could be sealed.
bool setKeyA(const QString &key, QString *error = nullptr);
} // namespace CardKey
