#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzzers and the
# Windows layer under Wine where their scripts exist, then the QtTest suites.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen

if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
if [ -f scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"
