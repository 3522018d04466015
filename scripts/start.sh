#!/usr/bin/env bash
# Installs what is missing, builds, and starts the controller beside the
# device simulator on 127.0.0.1:9000. Closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

build/out/velto-sim --port "${VELTO_SIM_PORT:-9000}" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb (set DISPLAY to use your own)."
  exec_prefix=(xvfb-run -a -s "-screen 0 1400x1000x24")
else
  exec_prefix=()
fi
"${exec_prefix[@]}" build/out/VELTO_Controller "$@"
