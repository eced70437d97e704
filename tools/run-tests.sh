#!/usr/bin/env bash
# Installs what is missing; first runs the README's run command as a new
# user does, in a build folder where nothing is built yet, and fails unless
# it completes with a valid, signed results file; then builds everything
# with all cores, warnings as errors, and runs every test through CTest,
# each case a process of its own (GUI cases under their own X server);
# meanwhile builds the whole tree a second time with clang, warnings as
# errors, under AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# every test there again (the first report fails its case), and runs each
# fuzz target for a few seconds on its seeds, four at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
# Configured only: the run command builds just the program's targets into
# it, keeping the cached warnings-as-errors.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORA_WARNINGS_AS_ERRORS=ON
./tools/check-run-command.sh
cmake --build build -j "$(nproc)"
# The sanitizer tree is built while the first run of the tests goes on: the
# tests mostly wait on the programs they start. Its output is shown when it
# fails.
./tools/build-sanitizer-tree.sh > build/sanitizer-tree-build.log 2>&1 &
sanitizer_build=$!
tests_status=0
(cd build && ctest --output-on-failure -j "$(nproc)") || tests_status=$?
build_status=0
wait "$sanitizer_build" || build_status=$?
if [ "$build_status" -ne 0 ]; then
  tail -n 100 build/sanitizer-tree-build.log
  echo "the sanitizer tree did not build (build/sanitizer-tree-build.log)"
  exit "$build_status"
fi
[ "$tests_status" -eq 0 ] || exit "$tests_status"
(cd build-fuzz && ctest --output-on-failure -j "$(nproc)")
FUZZ_JOBS="${FUZZ_JOBS:-4}" ./tools/run-fuzz.sh "${FUZZ_SECONDS:-5}"
