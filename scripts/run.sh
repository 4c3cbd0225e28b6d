#!/usr/bin/env bash
# Sets up the machine, builds the game (a release build of the program only) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTH_BUILD_TESTS=OFF -DTH_BUILD_BENCH=OFF \
  -DTH_UNITY=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Tarnhollow
exec "$BUILD_DIR/game/Tarnhollow" "$@"
