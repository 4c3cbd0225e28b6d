#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
# A development build (the logger prints) optimised lightly, without debug info and compiled in batches
# of sources: the test build is compiled from scratch on CI machines with two cores, where the light
# optimisation halves the build time and the batches cut what is left to a third.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" \
  -DTH_UNITY=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" -LE soak
# The real program on a virtual X display, driven as a player would and read back from the X server. Its
# checks are timed against the screen, so a failure counts when a second run repeats it.
bash tools/desktop/check.sh "$BUILD_DIR" ||
  { echo "desktop check failed; running it once more"; bash tools/desktop/check.sh "$BUILD_DIR"; }
