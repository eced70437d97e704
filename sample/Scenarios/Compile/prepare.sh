#!/bin/sh
# Makes a fresh work folder for the builds. The decrypted program source is
# read where the decrypt step put it and never copied: no plain copy of it
# lives anywhere the encrypt step does not put back.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compile"
rm -rf "$WORK" && mkdir -p "$WORK" || fail prepare setup "cannot create $WORK"
command -v cc > /dev/null || fail prepare compiler "no C compiler (cc) is installed"
[ -f "$(dirname "$0")/workload.c" ] || fail prepare source "workload.c is missing"
exit 0
