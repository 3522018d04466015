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
# fast as an optimised build; the first report ends the run.
sanitize="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELTO_BUILD_BENCH=OFF -DVELTO_BUILD_GALLERY=OFF -DVELTO_SUITES=all \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" > /dev/null
# The release tree builds only the suites that start the shipped program;
# every other suite runs under the sanitizers.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_SUITES=shipped > /dev/null

# The sanitizer tree is built first, as its suites are the longest phase.
cmake --build build-asan

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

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

# While the suites run (much of their time is spent waiting on sockets and
# timers), the rest is built and run at a lower priority beside them.
the_rest() {
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
  # Half a minute per target, all targets side by side.
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash scripts/fuzz.sh
  bash scripts/test-windows.sh
}

sanitized_suites > "$logs/suites" 2>&1 &
suites=$!
status=0
nice -n 10 bash -c "set -euo pipefail; $(declare -f the_rest); the_rest" > "$logs/rest" 2>&1 || status=$?
echo "== release tree, fuzzers, Windows"
cat "$logs/rest"
wait "$suites" || status=1
echo "== suites under the sanitizers"
cat "$logs/suites"
[ "$status" -eq 0 ] || exit 1
bash scripts/avahi-test.sh build-asan
