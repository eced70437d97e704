#!/usr/bin/env bash
# Installs what is missing, builds everything with all cores, warnings as
# errors, and runs every test through CTest, each case a process of its own
# (GUI cases under their own X server); then builds the whole tree a second
# time with clang, warnings as errors, under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test there again (the first report
# fails its case), and runs each fuzz target for a few seconds on its seeds,
# four at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$(nproc)"
(cd build && ctest --output-on-failure -j "$(nproc)")
./tools/build-sanitizer-tree.sh
(cd build-fuzz && ctest --output-on-failure -j "$(nproc)")
FUZZ_JOBS="${FUZZ_JOBS:-4}" ./tools/run-fuzz.sh "${FUZZ_SECONDS:-5}"
