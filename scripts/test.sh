#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzzers, the
# Windows layer under Wine, DNS-SD against a real avahi-daemon in its own
# network namespace, the QtTest suites, and the same suites once more in a
# g++ build under AddressSanitizer and UBSan (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen

if [ -f scripts/fuzz.sh ]; then
  # Half a minute per target keeps the whole command within its budget on two cores.
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash scripts/fuzz.sh
fi
if [ -f scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi
if [ -f scripts/avahi-test.sh ]; then
  bash scripts/avahi-test.sh build
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"

# The suites again with the sanitizers: faults such as a use after free
# show in neither the release build nor the fuzzers. The first report ends
# the run.
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELTO_BUILD_BENCH=OFF -DVELTO_BUILD_GALLERY=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" > /dev/null
find build-asan -path '*_autogen/timestamp' -delete
cmake --build build-asan
# Leaks are checked too. Qt is built without frame pointers, so stacks are
# unwound the slow way (complete through Qt; the suites take about 30 s
# instead of 15 s on two cores): a leak inside Qt then still names the code
# of ours that caused it.
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
if [ -f scripts/avahi-test.sh ]; then
  bash scripts/avahi-test.sh build-asan
fi
