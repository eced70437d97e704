#!/usr/bin/env bash
# Runs a real benchmark from the command line on the generated sample folder:
# installs what is missing, builds the program and the sample folder, and
# runs "Vantora 2012" under a private X server with every machine operation
# (reboot, power off, clock, input grab) only recorded. When the program
# asks for a reboot, the script ends it as the reboot would and starts it
# again as the log-on entry does, so a run goes on (or ends) as it would on
# a real machine. Prints where the results file and the log are (each only
# when it exists), and the run's error when it failed. A state file of an
# earlier run in the folder is taken up first: the script says what it kept
# and, afterwards, what became of that run (resumed instead of this command
# line, its end finished, recorded as lost) and names its results file.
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
# registry and power settings) is one per benchmark folder, below this user's
# own files: vantora-run-command/<SHA-256 of the benchmark folder's canonical
# path>/config in $XDG_STATE_HOME (default ~/.local/state), so that the next
# run command finds the log-on entry of a run that this one kept, as the next
# log-on would; the user's own configuration is never touched. The entry's
# Exec line runs as this user: it is run only while nobody else can have
# written it (see own_path below).
#
# The last line says how it ended. Exit status: 0 for a completed run, 2 for
# a run that ended with an error, was lost or was kept for the next run
# command, 124 when RUN_TIMEOUT ran out; when no results file was written,
# the program's own status (255 for a refused command line), or 1.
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
# Fails, saying why on its output, unless nobody but this user (and root)
# can change what the absolute path $1 leads to: no link on it, every folder
# on it root's or this user's and writable by nobody else, and from $2 on
# everything this user's own. A folder above $2
# may be writable by all when its sticky bit keeps others from renaming or
# removing what is not theirs, as /tmp's does.
own_path() {
  local path="$1" own="$2" uid prefix="" rest part step owner mode
  local -a steps=(/)
  uid="$(id -u)"
  rest="${path#/}"
  while [ -n "$rest" ]; do
    part="${rest%%/*}"
    if [ "$part" = "$rest" ]; then rest=""; else rest="${rest#*/}"; fi
    [ -n "$part" ] || continue
    prefix="$prefix/$part"
    steps+=("$prefix")
  done
  for step in "${steps[@]}"; do
    if [ -L "$step" ]; then echo "$step is a link"; return 1; fi
    if ! read -r owner mode < <(stat -c '%u %a' -- "$step" 2>/dev/null); then
      echo "$step is not there"
      return 1
    fi
    mode=$((8#$mode))
    if [ "$step" = "$own" ] || [[ "$step" == "$own"/* ]]; then
      if [ "$owner" != "$uid" ]; then echo "$step is not this user's"; return 1; fi
      if (( (mode & 8#022) != 0 )); then echo "others may write $step"; return 1; fi
    else
      if [ "$owner" != 0 ] && [ "$owner" != "$uid" ]; then echo "$step belongs to another user"; return 1; fi
      if (( (mode & 8#022) != 0 )) && { (( (mode & 8#1000) == 0 )) || [ ! -d "$step" ]; }; then
        echo "others may write $step"
        return 1
      fi
    fi
  done
}

# What the program writes (the log-on entry among it) is writable by nobody
# else, whatever the umask this script was started with.
umask "$(printf '%04o' $((8#$(umask) | 8#022)))"
# The configuration folder outlives the invocation. It lies below this
# user's own files, one for each benchmark folder, never in a folder someone
# else may write into: the script runs the log-on entry's Exec line. A
# benchmark folder that the program refuses (not an absolute path, not
# there) keeps no run.
if [[ "$benchmark" == /* ]] && [ -d "$benchmark" ]; then
  state_home="${XDG_STATE_HOME:-}"
  if [[ "$state_home" != /* ]]; then
    if [[ "${HOME:-}" != /* ]]; then
      echo "the run command keeps its files in \$XDG_STATE_HOME or \$HOME/.local/state: set HOME to this user's" \
           "home folder" >&2
      exit 1
    fi
    state_home="$HOME/.local/state"
  fi
  canonical="$(realpath -e -- "$benchmark")"
  key="$(printf '%s' "$canonical" | sha256sum)"
  key="${key%% *}"
  (umask 077 && mkdir -p -- "$state_home") 2>/dev/null || true
  state_home="$(realpath -e -- "$state_home" 2>/dev/null || printf '%s' "$state_home")"
  own_files="$state_home/vantora-run-command"
  session="$own_files/$key"
  # Each folder is made only once the one it goes into passed.
  for folder in "$state_home" "$own_files" "$session" "$session/config"; do
    [ -e "$folder" ] || [ -L "$folder" ] || (umask 077 && mkdir -- "$folder") 2>/dev/null || true
    if ! why="$(own_path "$folder" "$own_files")"; then
      echo "the run command keeps the log-on entry of this benchmark folder's runs in $session/config," \
           "which nobody but this user may be able to change, but $why" >&2
      exit 1
    fi
  done
  printf '%s\n' "$canonical" > "$session/benchmark-folder"
else
  own_files="$invocation"
  session="$invocation"
  mkdir -p "$session/config"
fi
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

# A value of the configuration data in the state file $2, "" when there is
# none: only to tell what the file keeps (the program checks its signature).
state_value() {
  xmllint --xpath "string(//*[local-name()='configdata']/*[local-name()='$1'])" "$2" 2>/dev/null || true
}

# The state file $1 keeps a run for the next start: one marked for resuming
# (its steps to go on with, or only its end to finish). Without the mark the
# next start finds no point to resume from and records the run as lost.
keeps_run() {
  [ -f "$1" ] && [ "$(state_value resume "$1")" = true ]
}

# As a shutdown would: the program first, with its display, so that it can
# put the run back and keep it; what still runs after END_WAIT goes.
end_program() {
  local program_pid deadline
  [ -n "$running" ] || return 0
  program_pid="$(cat "$program_pid_file" 2>/dev/null || true)"
  [ -z "$program_pid" ] || kill -TERM "$program_pid" 2>/dev/null || true
  deadline=$((SECONDS + end_wait))
  while kill -0 "$running" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 1; done
  kill -KILL -- "-$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
}

# Ctrl+C (or Ctrl+\, a hang-up, a kill) reaches this script, not the
# program, which runs in a session of its own: the program is ended as at a
# shutdown, so the run is kept for the next run command instead of lost.
interrupted() {
  trap '' INT QUIT HUP TERM
  end_program
  echo "the run command was ended by signal $1" >&2
  if keeps_run "$benchmark/bin/ctrstate.xml"; then
    echo "the run was kept: the next run command resumes it" >&2
  else
    echo "no run was kept: nothing is left to resume" >&2
  fi
  exit $((128 + $1))
}
trap 'interrupted 2' INT
trap 'interrupted 3' QUIT
trap 'interrupted 1' HUP
trap 'interrupted 15' TERM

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
      end_program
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
# A state file left by an earlier run is taken up first, whatever this
# command line asks: a run marked for resuming goes on instead of it, one
# whose end is due has it finished, one without a point to resume from is
# recorded as lost. A copy tells afterwards whether the first start took the
# run up.
state_file="$benchmark/bin/ctrstate.xml"
state_before="$invocation/state-before"
earlier=""
earlier_results=""
if [ -f "$state_file" ] && cp -- "$state_file" "$state_before" 2>/dev/null; then
  earlier_results="$(state_value resultsfilename "$state_before")"
  if [ "$(state_value resume "$state_before")" != true ]; then
    earlier=lost
    echo "an earlier run's state file is there, $state_file; it keeps no point to resume that run from"
  elif [ "$(state_value completedrun "$state_before")" = true ]; then
    earlier=end
    echo "an earlier run's state file is there, $state_file; it keeps a run whose end is still to be finished"
  else
    earlier=resume
    echo "an earlier run's state file is there, $state_file: the program takes that run up instead of this command line"
  fi
fi

# $1 is a results file in a run folder of Results/.
in_results() {
  [ -f "$1" ] && [ "$(dirname "$(dirname "$1")")" -ef "$benchmark/Results" ]
}

# The earlier run's results file once that run ended or went on at this
# invocation: written since the start, or its state file gone.
earlier_results_now() {
  if [ -n "$earlier_results" ] && in_results "$earlier_results" &&
     { [ "$earlier_results" -nt "$started_mark" ] || [ ! -e "$state_file" ]; }; then
    printf '%s' "$earlier_results"
  fi
}

# The run's results file. A resumed run's is the one its state names (in a
# run folder of Results/), even when it was written before this invocation
# (the run's last steps, or all of them, ran in an earlier one), once it was
# written now or the run is over (its state file gone). Otherwise the newest
# one written since the start, of the project named on the command line (any
# project's when a resumed run's state named none), other than the earlier
# run's. Names are compared as strings: a project name may hold [, %,
# non-ASCII letters or start with a dot.
newest_results() {
  local file found=""
  if [ -n "$resumed" ] && [ -n "$earlier_results" ]; then
    earlier_results_now
    return 0
  fi
  shopt -s nullglob dotglob
  for file in "$benchmark/Results"/*/*.fdr; do
    if [ ! -f "$file" ] || [ ! "$file" -nt "$started_mark" ]; then continue; fi
    if [ -n "$earlier_results" ] && [ "$file" -ef "$earlier_results" ]; then continue; fi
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
  if [ ! -e "$entry" ] && [ ! -L "$entry" ]; then
    echo "the program asked for a reboot but left no log-on entry to start it again" >&2
    break
  fi
  if [ "$starts" -ge "$max_starts" ]; then
    echo "the program asked for a reboot $starts times; stopping" >&2
    break
  fi
  # Checked right before it is read: from here on nobody else can change it.
  if ! why="$(own_path "$entry" "$own_files")" || [ ! -f "$entry" ]; then
    echo "the log-on entry $entry is not run: it must be a file that nobody but this user can change," \
         "but ${why:-it is no file}" >&2
    break
  fi
  echo "reboot recorded: starting the program again as the log-on entry does"
  mapfile -d '' words < <(exec_words "$entry")
  status=0
  run_once "${words[@]}" || status=$?
  starts=$((starts + 1))
done
# The earlier run resumed only when the first start took it up: that start
# saves its state again before the run goes on (or the run's end removes
# it); a start that refused the state left it as it was.
resumed=""
if [ "$earlier" = resume ] && { [ ! -e "$state_file" ] || ! cmp -s -- "$state_before" "$state_file"; }; then
  resumed=1
fi
kept=""
keeps_run "$state_file" && kept=1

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
  if [ -n "$kept" ]; then
    echo "the run was kept: the next run command resumes it" >&2
  else
    echo "no run was kept: nothing is left to resume" >&2
  fi
  exit 124
fi
[ "$status" = 0 ] || [ "$status" = 3 ] || [ "$status" = 4 ] || echo "the program ended with status $status" >&2

# The run's log: in its results folder once its end moved it there, in bin/
# until then.
print_log() {
  if [ -n "$1" ] && [ -f "$(dirname "$1")/applog.txt" ]; then
    echo "application log: $(dirname "$1")/applog.txt"
  elif [ -f "$benchmark/bin/applog.txt" ]; then
    echo "application log: $benchmark/bin/applog.txt"
  fi
}

results="$(newest_results)"
# The earlier run, not resumed, ended at this invocation (its end finished,
# or recorded as lost) and no run of this command line followed it.
earlier_ended=""
if [ -z "$results" ] && [ -z "$resumed" ] && [ -n "$earlier" ]; then
  results="$(earlier_results_now)"
  [ -z "$results" ] || earlier_ended=1
fi
if [ -z "$results" ]; then
  # The log stays in bin/ until a run's end moves it to the run's folder; a
  # refused command line writes none.
  if [ -f "$benchmark/bin/applog.txt" ]; then
    echo "no results file was written; see $benchmark/bin/applog.txt" >&2
  else
    echo "no results file was written" >&2
  fi
  if [ -n "$kept" ] && [ -n "$earlier" ] && [ -z "$resumed" ]; then
    echo "the earlier run was kept as it was: the next run command takes it up again once what the program" \
         "named is mended, or remove $state_file to give it up" >&2
  elif [ -n "$kept" ]; then
    echo "the run was kept: the next run command resumes it" >&2
  fi
  # The program said why on the standard error output; its status ends the
  # script (255: the command line was refused).
  case "$status" in
    0 | 3 | 4) exit 1 ;;
    *) exit "$status" ;;
  esac
fi
subject="the run"
[ -z "$earlier_ended" ] || subject="the earlier run"
code="$(grep -o 'errorcode>[^<]*<' "$results" | head -n 1 | sed 's/^errorcode>//; s/<$//')"
# An earlier run with no point to resume from is recorded as lost; one whose
# results were final already only has its end finished.
recorded_lost=""
[ -z "$earlier_ended" ] || [ "$earlier" != lost ] || [ -z "$code" ] || [ "$code" = 0 ] || recorded_lost=1
if [ -n "$resumed" ]; then
  echo "the earlier run resumed instead of this command line"
elif [ -n "$recorded_lost" ]; then
  echo "the earlier run could not resume, and this command line was not run"
elif [ -n "$earlier_ended" ]; then
  echo "the earlier run's end was finished, and this command line was not run"
elif [ -n "$earlier" ] && [ -n "$(earlier_results_now)" ]; then
  echo "the earlier run ended first; its results file: $(earlier_results_now)"
fi

valid="$(xmllint --xpath "string(/*[local-name()='results']/*[local-name()='data']/*[local-name()='valid'])" \
         "$results" 2>/dev/null || true)"
if [ "$valid" != true ]; then
  # Not final: the program ended before the run's end.
  echo "unfinished results file: $results"
  print_log "$results"
  echo "machine operations recorded in: $machine_log"
  if [ -n "$kept" ]; then
    echo "$subject was kept: the next run command resumes it from its last good save"
  else
    echo "$subject was lost: nothing is left to resume it from; the next start of the program records it as lost" \
         "in its results file"
  fi
  exit 2
fi
echo "results file: $results"
print_log "$results"
echo "machine operations recorded in: $machine_log"
if [ -n "$code" ] && [ "$code" != 0 ]; then
  text="$(grep -o 'errormessage>[^<]*<' "$results" | head -n 1 | sed 's/^errormessage>//; s/<$//')"
  if [ -n "$recorded_lost" ]; then
    echo "the earlier run was recorded as lost with error $code: $text"
  else
    echo "$subject failed with error $code: $text"
  fi
  exit 2
fi
if [ "$status" != 0 ]; then
  if [ -n "$kept" ]; then
    echo "$subject's results are complete, and its end was kept: the next run command finishes it"
  else
    echo "$subject's results are complete, but the program ended with status $status"
  fi
  exit 2
fi
echo "$subject completed"
