#!/usr/bin/env bash
# Installs what is missing and builds the release tree build/: the program,
# the engine library and the module, the simulator, the gallery and the
# benchmarks, and the suites chosen with VELTO_SUITES (kept from the last
# configure; every suite in a new tree). Arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build build
