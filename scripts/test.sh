#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Vorn and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B out -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build out -j "$(nproc)"
# A test that hangs fails after five minutes instead of stalling the run.
ctest --test-dir out --output-on-failure --timeout 300 -j "$(nproc)"
