#!/usr/bin/env bash
# Installs what is missing and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
# In a tree built before, moc misses new Q_OBJECT files of a globbed folder
# unless each target's autogen step runs again.
find build -path '*_autogen/timestamp' -delete
cmake --build build
