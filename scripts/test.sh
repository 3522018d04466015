#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzzers, the
# Windows layer under Wine, DNS-SD against a real avahi-daemon in its own
# network namespace, then the QtTest suites.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen

if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
if [ -f scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi
if [ -f scripts/avahi-test.sh ]; then
  bash scripts/avahi-test.sh build
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"
