#pragma once

#include <QString>

// Fills a fresh program home with a database of `customers` customers spread over `categories`
// categories (a two-level tree), in one transaction with one prepared insert. Returns the home.
namespace CustomerGenerator {
void generate(const QString &home, int customers, int categories);
// The benchmarks' shared database: generated in a temporary home on the first call, reused after.
void generateOnce(int customers, int categories);
} // namespace CustomerGenerator
