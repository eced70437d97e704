#!/bin/sh
# Copies the decrypted program source into a fresh work folder.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compile"
rm -rf "$WORK" && mkdir -p "$WORK" || fail prepare setup "cannot create $WORK"
command -v cc > /dev/null || fail prepare compiler "no C compiler (cc) is installed"
cp "$(dirname "$0")/workload.c" "$WORK/workload.c" || fail prepare source "cannot copy workload.c"
exit 0
