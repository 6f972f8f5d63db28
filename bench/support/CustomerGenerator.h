#pragma once

#include <QString>

// Fills a fresh program home with a database of `customers` customers spread over `categories`
// categories (a two-level tree), in one transaction with one prepared insert. Returns the home.
namespace CustomerGenerator {
void generate(const QString &home, int customers, int categories);
}
