#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the layer check, the
# fuzzers, the Windows layer under Wine, every suite in one g++ build under
# AddressSanitizer and UBSan (build-asan/), DNS-SD against a real
# avahi-daemon in its own network namespace, and the few suites that need
# the shipped program in the release build (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

# Every suite with the sanitizers: faults such as a use after free show in
# neither the release build nor the fuzzers. -O1 keeps the suites about as
# fast as an optimised build (the suites' own files compile at -O0, see
# tests/CMakeLists.txt); the first report ends the run.
sanitize="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
# Built whole, the trees compile more files to a compiler run than a
# developer's tree does: each inline function and template is then compiled
# (and instrumented, and optimised) fewer times. That is a fifth to a third
# of the layers' compile; a larger run only costs a change more to rebuild.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELTO_BUILD_BENCH=OFF -DVELTO_BUILD_GALLERY=OFF -DVELTO_SUITES=all -DVELTO_SUITE_GROUPS=ON \
  -DVELTO_UNITY_BATCH_SIZE=32 -DVELTO_SUITE_GROUP_SIZE=32 \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" > /dev/null
# The release tree builds only the suites that start the shipped program;
# every other suite runs under the sanitizers.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_SUITES=shipped -DVELTO_SUITE_GROUPS=ON \
  -DVELTO_UNITY_BATCH_SIZE=64 > /dev/null

logs=$(mktemp -d)
# Each phase reports its wall and CPU time (its own and its children's).
phase() {
  local name=$1 status=0
  shift
  local TIMEFORMAT="-- $name: %0R s wall, %0U s user, %0S s system"
  time "$@" || status=$?
  echo "-- $name: ended ${SECONDS} s into the test command" >&2
  return "$status"
}
# Nothing started here outlives the command, whichever way it ends.
trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$logs"' EXIT

# The release tree builds at the lowest priority from the start: it takes
# what the sanitizer build leaves idle (its serial steps and links), and the
# machine once that build is done.
phase "release tree" nice -n 19 cmake --build build > "$logs/release" 2>&1 &
release=$!
# The fuzz and Windows trees are small: they build from the start too, at a
# priority between the two, so that they are ready when the sanitizer tree
# is. The fuzzers and the Windows tests then run beside its suites (much of
# their time is spent waiting on sockets and timers): the fuzzers half a
# minute each and all side by side.
fuzz_and_windows() {
  local status=0
  phase "fuzz tree" nice -n 5 bash scripts/fuzz.sh build || return 1
  phase "Windows tree" nice -n 5 bash scripts/test-windows.sh build || return 1
  while [ ! -e "$logs/sanitizer-tree-built" ]; do sleep 1; done
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} phase "fuzzers" nice -n 10 bash scripts/fuzz.sh run > "$logs/fuzzers" 2>&1 &
  phase "Windows under Wine" bash scripts/test-windows.sh run || status=1
  wait $! || status=1
  cat "$logs/fuzzers"
  return "$status"
}
fuzz_and_windows > "$logs/other" 2>&1 &
other=$!

# The sanitizer tree comes first, as its suites are the longest phase.
phase "sanitizer tree" cmake --build build-asan
touch "$logs/sanitizer-tree-built"

# Leaks are checked too. Allocation stacks are recorded the fast way (frame
# pointers), which is several times quicker for suites that allocate much;
# since Qt is built without frame pointers such a stack may stop inside Qt,
# so the suites that failed run once more with complete stacks (unwound the
# slow way), and a leak inside Qt then still names the code of ours that
# caused it.
sanitized_suites() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  if ! ctest --test-dir build-asan --output-on-failure -j "$(nproc)"; then
    ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" \
      ctest --test-dir build-asan --rerun-failed --output-on-failure || true
    return 1
  fi
}
phase "suites under the sanitizers" sanitized_suites > "$logs/suites" 2>&1 &
suites=$!

status=0
phase "DNS-SD" bash scripts/avahi-test.sh build-asan > "$logs/dns-sd" 2>&1 || status=1
echo "== DNS-SD"
cat "$logs/dns-sd"
wait "$release" || status=1
echo "== release tree"
cat "$logs/release"
if [ "$status" -eq 0 ]; then
  phase "shipped suites" ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1
fi
wait "$other" || status=1
echo "== fuzzers, Windows"
cat "$logs/other"
wait "$suites" || status=1
echo "== suites under the sanitizers"
cat "$logs/suites"
exit "$status"
