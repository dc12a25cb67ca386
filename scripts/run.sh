#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Vorn and starts it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B out -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build out -j "$(nproc)"
out/bin/vorn examples/blinker/Blinker.lumo
