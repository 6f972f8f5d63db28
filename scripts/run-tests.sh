#!/usr/bin/env bash
# Runs the whole suite. Services the tests need (the local SMTP server) are started by the tests themselves.
set -euo pipefail
BUILD_DIR=${1:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
