#!/bin/sh
# The measured part: packs the tree and compresses the archive three ways.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compress"
[ -d "$WORK/tree" ] || fail compress input "the file tree is missing"
cd "$WORK" || fail compress input "cannot enter $WORK"
rm -f tree.tar tree.tar.gz tree.tar.xz tree.tar.bz2
measure compress 1 pack tar -cf tree.tar tree
measure compress 2 gzip gzip -6 -k tree.tar
measure compress 3 bzip2 bzip2 -9 -k tree.tar
measure compress 4 xz xz -0 -T1 -k tree.tar
exit 0
