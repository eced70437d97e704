#!/bin/sh
# Builds the file tree that the compression workload packs: a few hundred text
# files of varied, compressible content, the same on every run.
. "$(dirname "$0")/../common/measure.sh"
WORK="$WORK_ROOT/Compress"
rm -rf "$WORK" && mkdir -p "$WORK/tree" || fail prepare setup "cannot create $WORK"
for d in 0 1 2 3 4 5 6 7; do
  mkdir "$WORK/tree/dir$d" || fail prepare setup "cannot create $WORK/tree/dir$d"
done
# The folder reaches awk through the environment, as data: awk's -v would
# read backslashes in it as escapes.
TREE_ROOT="$WORK/tree" awk 'BEGIN {
  root = ENVIRON["TREE_ROOT"];
  srand(2012);
  words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau";
  n = split(words, w, " ");
  for (d = 0; d < 8; d++) {
    dir = root "/dir" d;
    for (f = 0; f < 25; f++) {
      file = dir "/file" f ".txt";
      lines = 800 + int(rand() * 800);
      for (l = 0; l < lines; l++) {
        line = l ":";
        for (k = 0; k < 10; k++) line = line " " w[1 + int(rand() * n)] int(rand() * 1000);
        print line > file;
      }
      close(file);
    }
  }
}' || fail prepare generate "cannot write the file tree"
exit 0
