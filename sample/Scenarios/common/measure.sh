# Shared by the workload scripts: sourced, never run on its own.
#
# A workload reports each timed operation as one MEASURE record and a failure
# as one ERROR record through the logging command, which the build puts next
# to the programs. Run times are recorded in milliseconds.

# The benchmark starts every script in its own program folder, where the
# command lies; the folder itself may be copied anywhere.
HALDRIN_LOG="$(pwd)/haldrin-log"
if [ ! -x "$HALDRIN_LOG" ]; then
  HALDRIN_LOG="$(command -v haldrin-log || echo haldrin-log)"
fi

WORK_ROOT="${BENCHMARK_DIR:?BENCHMARK_DIR is not set}/Work"

now_ms() {
  echo $(( $(date +%s%N) / 1000000 ))
}

# fail SCRIPT WHAT DETAIL: records why the script stops and ends it as a
# script error (status 255 with code 3000 in the record), which the controller
# documents and may retry from the last checkpoint. The harness shows the
# last ERROR record as "code (what) detail".
fail() {
  "$HALDRIN_LOG" ERROR "$1" 3000 "$2" "$3" || true
  exit 255
}

# measure SCRIPT OPID OPERATION COMMAND...: runs the command, records its
# wall time under OPID, and fails the script when the command fails.
measure() {
  _script="$1"; _opid="$2"; _op="$3"; shift 3
  _start=$(now_ms)
  "$@" || fail "$_script" "$_op" "command failed: $1"
  _end=$(now_ms)
  _elapsed=$(( _end - _start ))
  [ "$_elapsed" -gt 0 ] || _elapsed=1
  "$HALDRIN_LOG" MEASURE "$_script" "$_op" "$_opid" "$_elapsed" \
    || fail "$_script" "$_op" "cannot record the measurement"
}
