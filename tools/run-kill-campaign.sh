#!/usr/bin/env bash
# A longer campaign of the whole-run kill test: builds, then kills the real
# benchmark program at POINTS random moments (default 25) of whole runs of a
# short plan, under a private X server, with every machine operation only
# recorded. The moments come from a random seed, printed first; SEED replays
# an earlier campaign. (The tests' own run uses a fixed list of seeds.)
#   ./tools/run-kill-campaign.sh [POINTS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target test_kill
export VANTORA_KILL_POINTS="${1:-25}"
seed="${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
export VANTORA_KILL_SEED="$seed"
echo "kill campaign of $VANTORA_KILL_POINTS points from seed $seed (replay: $0 $VANTORA_KILL_POINTS $seed)"
export VANTORA_MACHINE_CONTROL="record:$PWD/build/kill-campaign-machine.log"
export VANTORA_SOURCE_DIR="$PWD" VANTORA_BINARY_DIR="$PWD/build" NO_AT_BRIDGE=1 GDK_BACKEND=x11
unset windir
exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tests/test_kill
