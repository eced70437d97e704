#!/usr/bin/env bash
# Installs what is missing; first runs the README's run command as a new
# user does, in a build folder where nothing is built yet, and fails unless
# it completes with a valid, signed results file; then builds everything
# with all cores, warnings as errors, and runs every test through CTest (GUI
# tests start their own private X server); then builds the whole tree a
# second time with clang, warnings as errors, under the sanitizers, and runs
# each fuzz target for a few seconds on its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# Configured only: the run command builds just the program's targets into
# it, keeping the cached warnings-as-errors.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_WARNINGS_AS_ERRORS=ON
./tools/check-run-command.sh
cmake --build build -j "$(nproc)"
(cd build && ctest --output-on-failure -j "$(nproc)")
./tools/run-fuzz.sh "${FUZZ_SECONDS:-5}"
