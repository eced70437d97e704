#!/usr/bin/env bash
# Builds the whole tree a second time with clang, warnings as errors, under
# AddressSanitizer and UndefinedBehaviorSanitizer, into build-fuzz: the fuzz
# targets (tools/run-fuzz.sh) and the test suites' second run
# (tools/run-tests.sh) use it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build-time tools run instrumented too; what they leave unfreed at exit is
# no finding.
export ASAN_OPTIONS="detect_leaks=0"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DVANTORA_BUILD_FUZZERS=ON -DVANTORA_WARNINGS_AS_ERRORS=ON
cmake --build build-fuzz -j "$(nproc)"
cmake --build build-fuzz --target fuzzers -j "$(nproc)"
