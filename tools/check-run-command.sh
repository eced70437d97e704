#!/usr/bin/env bash
# Runs the README's run command, ./tools/run-benchmark.sh, exactly as the
# README says, and fails unless it says "the run completed", ends with
# status 0, and the results file it names carries a valid signature and
# reads against the results schema. The run command builds into build/,
# where its output is kept as run-command.out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
output="$build/run-command.out"
mkdir -p "$build"
status=0
./tools/run-benchmark.sh 2>&1 | tee "$output" || status=$?
fail() {
  echo "check-run-command: $*" >&2
  exit 1
}
[ "$status" = 0 ] || fail "the run command ended with status $status"
[ "$(tail -n 1 "$output")" = "the run completed" ] || fail "the run command's last line is not \"the run completed\""
results="$(sed -n 's/^results file: //p' "$output" | tail -n 1)"
[ -n "$results" ] && [ -f "$results" ] || fail "the run command named no results file"
BENCHMARK_DIR="$PWD/$build/benchmark" "$build/tools/vantora-sign" check "$results" /results/data \
  || fail "the results file's signature is not valid: $results"
xmllint --noout --schema sample/Config/Schema/Results.xsd "$results" \
  || fail "the results file does not read against the results schema: $results"
echo "check-run-command: the run command completed with a valid results file"
