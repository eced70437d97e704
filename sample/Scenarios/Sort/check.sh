#!/bin/sh
# Checks the order and the counts of the results, then removes the work folder.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Sort"
cd "$WORK" || fail check input "cannot enter $WORK"
export LC_ALL=C
sort -c -n -k1,1 by-number.tsv 2> /dev/null || fail check order "by-number.tsv is not in order"
[ "$(wc -l < by-number.tsv)" -eq "$(wc -l < records.tsv)" ] || fail check count "records were lost"
[ "$(wc -l < totals.tsv)" -eq 5 ] || fail check totals "totals.tsv does not hold five regions"
cd / && rm -rf "$WORK"
exit 0
