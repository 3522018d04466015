#!/usr/bin/env bash
# Builds the libFuzzer targets in a clang tree (ASan + UBSan) and runs them
# side by side, each for a bounded time from its committed seed corpus. They
# link the formats layer alone, so the tree compiles little else. Exits
# non-zero on any crash, sanitizer report, leak, time-out or out-of-memory
# input.
#   scripts/fuzz.sh [build|run]   only builds, or only runs what is built
#                                 (default: both)
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_BUILD_DIR build tree (default <repo>/build-fuzz)
#   FUZZ_TARGETS   space-separated subset of targets (default: all)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
step=${1:-all}
case $step in build|run|all) ;; *) echo "fuzz.sh: build, run or nothing, not $step" >&2; exit 2 ;; esac

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<< "$FUZZ_TARGETS"
else
  targets=()
  for src in "$root"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets" >&2
  exit 1
fi

if [ "$step" != run ]; then
  CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -G Ninja \
    -DVELTO_FUZZ=ON -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCH=OFF >/dev/null
  ninja -C "$build" "${targets[@]}"
fi
[ "$step" != build ] || exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local target=$1
  local seeds="$root/fuzz/corpus/$target"
  # New inputs go to the build tree, never into the committed seeds.
  local work="$build/fuzz/corpus/$target"
  local artifacts="$build/fuzz/artifacts/$target"
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  local corpora=("$work")
  [ -d "$seeds" ] && corpora+=("$seeds")
  "$build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${corpora[@]}" > "$build/fuzz/$target.log" 2>&1 || return 1
  ! compgen -G "$artifacts/*" > /dev/null
}

echo "== ${targets[*]}: ${seconds}s each, side by side"
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed+=("${targets[$i]}")
    echo "== ${targets[$i]} failed:" >&2
    tail -n 60 "$build/fuzz/${targets[$i]}.log" >&2
  else
    echo "== ${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/${targets[$i]}.log" || echo done)"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]} (inputs under $build/fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: no findings"
