#!/bin/sh
# Checks that every archive unpacks to the original, then removes the work folder.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compress"
cd "$WORK" || fail check input "cannot enter $WORK"
want=$(sha1sum < tree.tar) || fail check archive "tree.tar is missing"
for packed in "gzip -dc tree.tar.gz" "bzip2 -dc tree.tar.bz2" "xz -dc tree.tar.xz"; do
  got=$($packed | sha1sum) || fail check unpack "$packed failed"
  [ "$got" = "$want" ] || fail check unpack "$packed gives other bytes"
done
cd / && rm -rf "$WORK"
exit 0
