#!/bin/sh
# Writes the data file that the sort workload orders: records of a number, a
# word and a key, the same on every run.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Sort"
rm -rf "$WORK" && mkdir -p "$WORK" || fail prepare setup "cannot create $WORK"
awk 'BEGIN {
  srand(42);
  split("north south east west centre", region, " ");
  for (i = 0; i < 3000000; i++)
    printf "%d\t%s\tk%06d\n", int(rand() * 100000000), region[1 + int(rand() * 5)], int(rand() * 400000);
}' > "$WORK/records.tsv" || fail prepare generate "cannot write records.tsv"
exit 0
