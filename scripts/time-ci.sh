#!/usr/bin/env bash
# Times .ci/run as CI meets it: a fresh clone of the committed HEAD in a new
# temporary folder, an empty compiler cache, pinned to the given cores.
#   scripts/time-ci.sh          on cores 0 and 1
#   scripts/time-ci.sh 2-7      on the cores taskset names that way
#   scripts/time-ci.sh all      on every core
# Prints each stage's times, nproc inside the run, the load once a minute and
# the CPU of the whole (user + sys); the log and the clone stay in the
# printed folder (remove it when done). KEEP=0 removes it at the end.
set -euo pipefail
cores=${1:-0,1}
src=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$src" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/ralvek-ci.XXXXXX")
git clone -q --no-checkout "$src" "$work/ralvek"
git -C "$work/ralvek" checkout -q --detach "$commit"
export CCACHE_DIR=$work/ccache
mkdir -p "$CCACHE_DIR"
pin=()
[ "$cores" != all ] && pin=(taskset -c "$cores")
log=$work/ci.log
echo "commit $commit, cores $cores, in $work"
echo "start $(date -u +%H:%M:%S) UTC; uptime:$(uptime)"
# The load once a minute while it runs.
( while sleep 60; do echo "$(date -u +%H:%M:%S) load $(cut -d' ' -f1-3 /proc/loadavg)"; done ) > "$work/load.log" &
sampler=$!
status=0
/usr/bin/time -f "== CPU of the whole: %U s user + %S s sys, %e s wall" \
  "${pin[@]}" env CI=true bash "$work/ralvek/.ci/run" > "$log" 2>&1 || status=$?
kill $sampler 2>/dev/null || true
echo "end $(date -u +%H:%M:%S) UTC; uptime:$(uptime)"
echo "nproc inside the run: $("${pin[@]}" nproc)"
grep -E '^(== |   load|nproc|time: |No type)' "$log" || true
tail -1 "$log"
echo "load samples:"; cat "$work/load.log"
echo "cache: $(CCACHE_DIR=$CCACHE_DIR ccache -s | grep -i 'cache size' || true)"
if [ $status -ne 0 ]; then
  echo ".ci/run FAILED ($status); see $log"
else
  echo ".ci/run passed"
fi
[ "${KEEP:-1}" = 0 ] && rm -rf "$work"
exit $status
