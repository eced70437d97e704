#!/bin/sh
# Checks that the optimised and unoptimised builds compute the same result,
# then removes the work folder.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compile"
cd "$WORK" || fail check input "cannot enter $WORK"
debug=$(./workload-O0-8) || fail check run "the unoptimised build failed"
optimised=$(cat run-O2.txt) || fail check run "no result of the optimised build"
[ -n "$debug" ] && [ "$debug" = "$optimised" ] || fail check result "the builds disagree"
cd / && rm -rf "$WORK"
exit 0
