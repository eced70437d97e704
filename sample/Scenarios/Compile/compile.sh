#!/bin/sh
# The measured part: builds the program without and with optimisation, in
# several variants each, then runs the optimised build. The source is
# compiled where the decrypt step put it; only the builds go to the work
# folder.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compile"
SOURCE="$(cd "$(dirname "$0")" && pwd)/workload.c"
[ -f "$SOURCE" ] || fail compile input "workload.c is missing"
cd "$WORK" || fail compile input "cannot enter $WORK"

build_variants() {
  level="$1"
  for scale in 1 2 3 4 5 6 7 8 9 10 11 12; do
    cc "$level" -DSCALE=$scale -o "workload$level-$scale" "$SOURCE" || return 1
  done
}

measure compile 1 build-debug build_variants -O0
measure compile 2 build-optimised build_variants -O2
measure compile 3 run sh -c "./workload-O2-8 > run-O2.txt"
exit 0
