#!/bin/sh
# The measured part: orders the records by number, by key with duplicates
# removed, and totals them per region.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Sort"
cd "$WORK" || fail sort input "cannot enter $WORK"
[ -f records.tsv ] || fail sort input "records.tsv is missing"
export LC_ALL=C
measure sort 1 numeric sort --parallel=1 -S 256M -n -k1,1 -o by-number.tsv records.tsv
measure sort 2 unique-keys sort --parallel=1 -S 256M -u -t "$(printf '\t')" -k3,3 -o by-key.tsv records.tsv
measure sort 3 totals sh -c "awk -F '\t' '{ sum[\$2] += \$1; n[\$2]++ } END { for (r in sum) printf \"%s\t%d\t%d\n\", r, n[r], sum[r] }' records.tsv | sort > totals.tsv"
exit 0
