#!/usr/bin/env bash
# Runs a real benchmark from the command line on the generated sample folder:
# installs what is missing, builds the program and the sample folder, and
# runs "Vantora 2012" under a private X server with every machine operation
# (reboot, power off, clock, input grab) only recorded. Prints where the
# results file is.
#
# Environment: PROJECT (default Demo), ITERATIONS (default 1), EXTRA_SWITCHES
# (default "-n -v": no retries, verbose log; signatures and hashes are
# checked, as in a real run; add -d for debug mode).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vantora_program sample_benchmark Haldrin haldrin-log vantora-sign

project="${PROJECT:-Demo}"
iterations="${ITERATIONS:-1}"
switches="${EXTRA_SWITCHES:--n -v}"
benchmark="$root/build/benchmark"

machine_log="$root/build/run-benchmark-machine.log"
: > "$machine_log"
state_home="$(mktemp -d)"
# Without a result browser the end of the run waits in a message box that no
# one can answer under the private X server: a stand-in that prints the
# results file takes its place for this run, unless one is installed.
browser="$root/build/bin/Vantora 2012 Result Browser"
cleanup() {
  rm -rf "$state_home"
  [ -z "${browser_stand_in:-}" ] || rm -f "$browser"
}
trap cleanup EXIT
if [ ! -e "$browser" ]; then
  printf '#!/bin/sh\necho "result browser started for: $*"\n' > "$browser"
  chmod 755 "$browser"
  browser_stand_in=1
fi
mkdir -p "$state_home/config" "$state_home/runtime"
chmod 700 "$state_home/runtime"
started="$(date +%s)"
# shellcheck disable=SC2086
env BENCHMARK_DIR="$benchmark" VANTORA_MACHINE_CONTROL="record:$machine_log" NO_AT_BRIDGE=1 \
    XDG_CONFIG_HOME="$state_home/config" XDG_RUNTIME_DIR="$state_home/runtime" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/build/bin/Vantora 2012" -p "$project" -i "$iterations" $switches

results="$(find "$benchmark/Results" -name "$project.fdr" -newermt "@$started" -print 2>/dev/null | sort | tail -n 1)"
if [ -z "$results" ]; then
  echo "no results file was written; see $benchmark/bin/applog.txt" >&2
  exit 1
fi
echo "results file: $results"
echo "application log: $(dirname "$results")/applog.txt"
echo "machine operations recorded in: $machine_log"
