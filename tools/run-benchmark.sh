#!/usr/bin/env bash
# Runs a real benchmark from the command line on the generated sample folder:
# installs what is missing, builds the program and the sample folder, and
# runs "Vantora 2012" under a private X server with every machine operation
# (reboot, power off, clock, input grab) only recorded. When the program
# asks for a reboot, the script ends it as the reboot would and starts it
# again as the log-on entry does, so a run goes on (or ends) as it would on
# a real machine. Prints where the results file and the log are (each only
# when it exists), and the run's error when it failed. A state file of an
# earlier run in the folder makes the program take that run up instead of
# this command line; the script says so and names that run's results file.
#
# Environment: PROJECT (default Demo), ITERATIONS (default 1), EXTRA_SWITCHES
# (default "-n -v": no retries, verbose log; signatures and hashes are
# checked, as in a real run; add -d for debug mode).
# For running another folder or build: BENCHMARK (the benchmark folder,
# default build/benchmark), PROGRAM_DIR (the programs' folder, default
# build/bin), MACHINE_LOG (default build/run-benchmark-machine.log),
# NO_BUILD=1 (use what is built), RUN_TIMEOUT (seconds one start of the
# program may take, default 3600), MAX_STARTS (default 20).
#
# Nobody answers a message box under the private X server: the program runs
# unattended (VANTORA_UNATTENDED=1), so each box's caption and text go to
# the standard error output and count as answered at once.
#
# When RUN_TIMEOUT runs out, the program is asked to end (SIGTERM) and given
# END_WAIT seconds (default 30) while its X server still runs, so that it
# puts the run back as at a shutdown; the next run command resumes it.
#
# The program's configuration folder (XDG_CONFIG_HOME: the log-on entry, the
# registry and power settings) is one per benchmark folder, .run-command/config
# in it, so that the next run command finds the log-on entry of a run that
# this one kept, as the next log-on would; the user's own configuration is
# never touched.
#
# Exit status: 0 for a completed run, 2 for a run that ended with an error,
# 124 when RUN_TIMEOUT ran out; when no results file was written, the
# program's own status (255 for a refused command line), or 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
if [ "${NO_BUILD:-}" != 1 ]; then
  ./tools/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # The program's target brings everything a run loads or starts: the
  # libraries, the logging command and the sample folder.
  cmake --build build -j "$(nproc)" --target vantora_program
fi

project="${PROJECT:-Demo}"
iterations="${ITERATIONS:-1}"
switches="${EXTRA_SWITCHES:--n -v}"
benchmark="${BENCHMARK:-$root/build/benchmark}"
program_dir="${PROGRAM_DIR:-$root/build/bin}"
machine_log="${MACHINE_LOG:-$root/build/run-benchmark-machine.log}"
run_timeout="${RUN_TIMEOUT:-3600}"
end_wait="${END_WAIT:-30}"
max_starts="${MAX_STARTS:-20}"

: > "$machine_log"
# What lasts for this invocation only: the runtime folder (emptied as a
# reboot empties it), the program's process id and the start mark.
invocation="$(mktemp -d)"
running=""
cleanup() {
  [ -z "$running" ] || kill -KILL -- "-$running" 2>/dev/null || true
  rm -rf "$invocation"
}
trap cleanup EXIT
mkdir -p "$invocation/runtime"
program_pid_file="$invocation/program.pid"
chmod 700 "$invocation/runtime"
# The configuration folder outlives the invocation. A benchmark folder that
# the program refuses (not an absolute path, not there) keeps no run, and
# nothing is made in or beside it.
if [[ "$benchmark" == /* ]] && [ -d "$benchmark" ]; then
  session="$benchmark/.run-command"
  [ -e "$session" ] || [ -L "$session" ] || mkdir -m 700 "$session"
  # The script runs the log-on entry's Exec line: a folder that someone else
  # could write into could have it run anything.
  if [ -L "$session" ] || [ ! -d "$session" ] || [ ! -O "$session" ] ||
     [ -n "$(find "$session" -maxdepth 0 -perm /022)" ]; then
    echo "the run command's folder $session must be a folder of this user's that nobody else can write into" >&2
    exit 1
  fi
else
  session="$invocation"
fi
mkdir -p "$session/config"
export BENCHMARK_DIR="$benchmark" VANTORA_MACHINE_CONTROL="record:$machine_log" NO_AT_BRIDGE=1 VANTORA_UNATTENDED=1 \
       XDG_CONFIG_HOME="$session/config" XDG_RUNTIME_DIR="$invocation/runtime"
entry="$XDG_CONFIG_HOME/autostart/StartVantora.desktop"

# The words of the log-on entry's Exec line, one a line (NUL-separated), as
# a session reads them: the string value's escapes first, then the quoting.
exec_words() {
  local line value="" word="" quoted=0 in_word=0 i c
  line="$(sed -n 's/^Exec=//p' "$1" | head -n 1)"
  for ((i = 0; i < ${#line}; i++)); do
    c="${line:i:1}"
    if [ "$c" = "\\" ] && [ $((i + 1)) -lt ${#line} ]; then
      i=$((i + 1)); c="${line:i:1}"
      case "$c" in s) c=" " ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; esac
    fi
    value+="$c"
  done
  for ((i = 0; i < ${#value}; i++)); do
    c="${value:i:1}"
    if [ $quoted = 1 ]; then
      if [ "$c" = "\\" ]; then i=$((i + 1)); word+="${value:i:1}"
      elif [ "$c" = '"' ]; then quoted=0
      elif [ "$c" = "%" ] && [ "${value:i+1:1}" = "%" ]; then i=$((i + 1)); word+="%"
      else word+="$c"; fi
    elif [ "$c" = '"' ]; then quoted=1; in_word=1
    elif [ "$c" = " " ]; then
      [ $in_word = 0 ] || printf '%s\0' "$word"
      word=""; in_word=0
    elif [ "$c" = "%" ] && [ "${value:i+1:1}" = "%" ]; then i=$((i + 1)); word+="%"; in_word=1
    else word+="$c"; in_word=1; fi
  done
  [ $in_word = 0 ] || printf '%s\0' "$word"
}

# Starts the program (under a private X server, in a process group of its
# own) and waits until it ends or asks for a reboot or power-off; then the
# group goes, as the machine's shutdown would end it. Returns 0 when the
# program ended by itself, 3 after a reboot, 4 after a power-off, 124 when
# RUN_TIMEOUT ran out.
run_once() {
  local lines_before status=0 deadline program_pid
  lines_before="$(wc -l < "$machine_log")"
  deadline=$((SECONDS + run_timeout))
  rm -f "$program_pid_file"
  # -noreset: the X server signals xvfb-run each time it resets, which is
  # when its last client (the program) has gone. Arriving while xvfb-run
  # removes its folder, that signal makes the removal read as failed, and
  # xvfb-run ends with 5 instead of the program's status.
  # The program notes its process id first, so that RUN_TIMEOUT can ask it
  # alone to end while its display stays.
  # shellcheck disable=SC2016
  setsid xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    /bin/sh -c 'echo "$$" > "$0" && exec "$@"' "$program_pid_file" "$@" &
  running=$!
  while kill -0 "$running" 2>/dev/null; do
    if tail -n "+$((lines_before + 1))" "$machine_log" | grep -qE '^(reboot|poweroff)'; then
      kill -TERM -- "-$running" 2>/dev/null || true
      sleep 2
      kill -KILL -- "-$running" 2>/dev/null || true
      wait "$running" 2>/dev/null || true
      running=""
      tail -n "+$((lines_before + 1))" "$machine_log" | grep -q '^poweroff' && return 4
      return 3
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      # As a shutdown would: the program first, with its display, so that
      # it can put the run back; what still runs after END_WAIT goes.
      program_pid="$(cat "$program_pid_file" 2>/dev/null || true)"
      [ -z "$program_pid" ] || kill -TERM "$program_pid" 2>/dev/null || true
      deadline=$((SECONDS + end_wait))
      while kill -0 "$running" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 1; done
      kill -KILL -- "-$running" 2>/dev/null || true
      wait "$running" 2>/dev/null || true
      running=""
      return 124
    fi
    sleep 1
  done
  wait "$running" || status=$?
  running=""
  return "$status"
}

# Marks the start: a new run's results file is one written after it.
started_mark="$invocation/started"
touch "$started_mark"
# A state file left by an earlier run makes the program resume that run and
# ignore this command line; its results file is the one the state names.
state_file="$benchmark/bin/ctrstate.xml"
resumed=""
resumed_results=""
if [ -f "$state_file" ]; then
  resumed=1
  echo "an earlier run's state file is there, $state_file: the program takes that run up instead of this command line"
  resumed_results="$(xmllint --xpath "string(//*[local-name()='configdata']/*[local-name()='resultsfilename'])" \
                     "$state_file" 2>/dev/null || true)"
fi
# The run's results file. A resumed run's is the one its state names (in a
# run folder of Results/), even when it was written before this invocation
# (the run's last steps, or all of them, ran in an earlier one), once it was
# written now or the run is over (its state file gone). Otherwise the newest
# one written since the start, of the project named on the command line (any
# project's when the state named none). Names are compared as strings: a
# project name may hold [, %, non-ASCII letters or start with a dot.
newest_results() {
  local file found=""
  if [ -n "$resumed_results" ]; then
    if [ -f "$resumed_results" ] && [ "$(dirname "$(dirname "$resumed_results")")" -ef "$benchmark/Results" ] &&
       { [ "$resumed_results" -nt "$started_mark" ] || [ ! -e "$state_file" ]; }; then
      printf '%s' "$resumed_results"
    fi
    return 0
  fi
  shopt -s nullglob dotglob
  for file in "$benchmark/Results"/*/*.fdr; do
    if [ ! -f "$file" ] || [ ! "$file" -nt "$started_mark" ]; then continue; fi
    [ -n "$resumed" ] || [ "${file##*/}" = "$project.fdr" ] || continue
    if [ -z "$found" ] || [ "$file" -nt "$found" ]; then found="$file"; fi
  done
  shopt -u nullglob dotglob
  printf '%s' "$found"
}

status=0
# shellcheck disable=SC2086
run_once "$program_dir/Vantora 2012" -p "$project" -i "$iterations" $switches || status=$?
starts=1
while [ "$status" = 3 ] || [ "$status" = 4 ]; do
  if [ "$status" = 4 ]; then
    echo "the program powered the machine off; the run stops here" >&2
    break
  fi
  if [ ! -f "$entry" ]; then
    echo "the program asked for a reboot but left no log-on entry to start it again" >&2
    break
  fi
  if [ "$starts" -ge "$max_starts" ]; then
    echo "the program asked for a reboot $starts times; stopping" >&2
    break
  fi
  echo "reboot recorded: starting the program again as the log-on entry does"
  mapfile -d '' words < <(exec_words "$entry")
  status=0
  run_once "${words[@]}" || status=$?
  starts=$((starts + 1))
done
if [ "$status" = 124 ]; then
  echo "the program ended with status 124 after RUN_TIMEOUT" >&2
  # The log stays in the bin folder until the run ends; a run that ended
  # moved it into its results folder.
  log="$benchmark/bin/applog.txt"
  if [ ! -f "$log" ]; then
    results="$(newest_results)"
    log=""
    [ -z "$results" ] || [ ! -f "$(dirname "$results")/applog.txt" ] || log="$(dirname "$results")/applog.txt"
  fi
  [ -z "$log" ] || echo "application log: $log" >&2
  if [ -f "$benchmark/bin/ctrstate.xml" ]; then
    echo "the run was kept: the next run command resumes it" >&2
  fi
  exit 124
fi
[ "$status" = 0 ] || [ "$status" = 3 ] || [ "$status" = 4 ] || echo "the program ended with status $status" >&2

results="$(newest_results)"
if [ -z "$results" ]; then
  # The log stays in bin/ until a run's end moves it to the run's folder; a
  # refused command line writes none.
  if [ -f "$benchmark/bin/applog.txt" ]; then
    echo "no results file was written; see $benchmark/bin/applog.txt" >&2
  else
    echo "no results file was written" >&2
  fi
  # The program said why on the standard error output; its status ends the
  # script (255: the command line was refused).
  case "$status" in
    0 | 3 | 4) exit 1 ;;
    *) exit "$status" ;;
  esac
fi
[ -z "$resumed" ] || echo "the earlier run resumed instead of this command line"
echo "results file: $results"
if [ -f "$(dirname "$results")/applog.txt" ]; then
  echo "application log: $(dirname "$results")/applog.txt"
elif [ -f "$benchmark/bin/applog.txt" ]; then
  echo "application log: $benchmark/bin/applog.txt"
fi
echo "machine operations recorded in: $machine_log"
code="$(grep -o 'errorcode>[^<]*<' "$results" | head -n 1 | sed 's/^errorcode>//; s/<$//')"
if [ -n "$code" ] && [ "$code" != 0 ]; then
  text="$(grep -o 'errormessage>[^<]*<' "$results" | head -n 1 | sed 's/^errormessage>//; s/<$//')"
  echo "the run failed with error $code: $text"
  exit 2
fi
[ "$status" = 0 ] || exit 2
echo "the run completed"
