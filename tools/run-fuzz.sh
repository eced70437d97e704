#!/usr/bin/env bash
# Builds the whole tree with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, into build-fuzz
# (tools/build-sanitizer-tree.sh), then runs
# every fuzz target for SECONDS seconds (default 60) from its seed corpus.
# New inputs are kept in build-fuzz/fuzz/corpus/<target>, so a later run
# continues from them; a crash leaves its input in build-fuzz/fuzz/artifacts
# and ends the script with a failure.
# FUZZ_JOBS=<n> runs n targets at a time.
#   ./tools/run-fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
./tools/install-deps.sh
./tools/build-sanitizer-tree.sh

fuzz="$PWD/build-fuzz/fuzz"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < "$fuzz/fuzzers.txt"
# Each target once, in the order first named: two runs of one target would
# share its corpus, log and status file.
declare -A named=()
unique=()
for target in "${targets[@]}"; do
  [ -n "$target" ] && [ -z "${named[$target]:-}" ] || continue
  named[$target]=1
  unique+=("$target")
done
targets=("${unique[@]}")
mkdir -p "$fuzz/artifacts" "$fuzz/tmp"
# Each target's private benchmark folder; one left by a crash stays here.
export TMPDIR="$fuzz/tmp"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# FUZZ_JOBS targets run at a time (default one), each for its own time.
jobs_max="${FUZZ_JOBS:-1}"
run_target() {
  local target="$1" status=0
  "$fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$fuzz/artifacts/$target-" \
      "$fuzz/corpus/$target" "$fuzz/seeds/$target" > "$fuzz/$target.log" 2>&1 || status=$?
  echo "$status" > "$fuzz/$target.status"
}
for target in "${targets[@]}"; do
  mkdir -p "$fuzz/corpus/$target"
  rm -f "$fuzz/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "== $target for ${seconds}s"
  run_target "$target" &
done
wait
failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "$fuzz/$target.status" 2>/dev/null)" != 0 ]; then
    echo "== $target failed"
    tail -n 60 "$fuzz/$target.log"
    failed+=("$target")
  else
    echo "== $target"
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$fuzz/$target.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $fuzz/artifacts)"
  exit 1
fi
echo "every fuzz target ran ${seconds}s without a finding"
