#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for FUZZ_SECONDS (default 600) over its corpus.
set -euo pipefail
SECONDS_EACH=${FUZZ_SECONDS:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCRM_FUZZ=ON -DCRM_BUILD_TESTS=OFF -DCRM_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    mkdir -p "fuzz/corpus/$name" "build-fuzz/corpus-$name"
    echo "== $name for ${SECONDS_EACH}s"
    "build-fuzz/fuzz/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
        "build-fuzz/corpus-$name" "fuzz/corpus/$name"
done
