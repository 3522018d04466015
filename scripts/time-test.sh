#!/usr/bin/env bash
# Times the test command from a clean clone of this checkout's HEAD, and
# prints what each phase cost in CPU seconds (from the build trees' ninja
# logs) and what the trees leave on disk.
#
#   scripts/time-test.sh [clone-dir]        (default /tmp/velto-time-test)
#   VELTO_TIME_CORES=0,1 scripts/time-test.sh   runs on those cores only
#
# For figures that mean anything the machine must be otherwise idle; on a
# shared machine compare the CPU seconds, not the wall time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
clone="${1:-/tmp/velto-time-test}"
rm -rf "$clone"
git clone -q "$root" "$clone"
cd "$clone"

pin=()
[ -z "${VELTO_TIME_CORES:-}" ] || pin=(taskset -c "$VELTO_TIME_CORES")
# CTest's cost data and GNU time's summary go to files beside the clone.
start=$(date +%s)
status=0
/usr/bin/time -f '%e s wall, %U s user, %S s system' -o "$clone.time" \
  "${pin[@]}" bash scripts/test.sh > "$clone.log" 2>&1 || status=$?
end=$(date +%s)

echo "test command: exit $status, $((end - start)) s; $(cat "$clone.time")"
echo "log: $clone.log"
# Each ninja log line: start ms, end ms, mtime, output, hash.
for tree in build build-asan build-fuzz build-win32; do
  [ -f "$tree/.ninja_log" ] || continue
  awk -v tree="$tree" '!/^#/ { sum += ($2 - $1) / 1000; n++ }
    END { printf "%-12s %5d steps, %8.1f CPU s (compile and link)\n", tree, n, sum }' "$tree/.ninja_log"
done
for tree in build build-asan; do
  cost="$tree/Testing/Temporary/CTestCostData.txt"
  [ -f "$cost" ] || continue
  awk -v tree="$tree" 'NF == 3 { sum += $3; n++ }
    END { printf "%-12s %5d suites, %8.1f s summed over suites (ctest)\n", tree, n, sum }' "$cost"
done
du -sh build build-asan build-fuzz build-win32 2>/dev/null || true
du -sh . 2>/dev/null
exit "$status"
