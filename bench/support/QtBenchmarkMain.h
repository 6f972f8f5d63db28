#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// main() for a benchmark that needs a Qt application object (database drivers, event loops).
#define CRM_QT_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
