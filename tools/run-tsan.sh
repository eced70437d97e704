#!/usr/bin/env bash
# Builds the suites that run threads (harness, controller, server, common)
# with clang under ThreadSanitizer into build-tsan and runs their cases
# through CTest; the first report fails its case.
#   ./tools/run-tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
suites=(test_common test_harness test_controller test_server)
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DVANTORA_THREAD_SANITIZER=ON -DVANTORA_WARNINGS_AS_ERRORS=ON -DVANTORA_BUILD_BENCH=OFF
cmake --build build-tsan -j "$(nproc)" --target "${suites[@]}"
pattern="^($(IFS='|'; echo "${suites[*]}"))\\."
(cd build-tsan && ctest --output-on-failure -j "$(nproc)" -R "$pattern")
