#!/usr/bin/env bash
# Installs what is missing, builds, and starts the controller beside the
# device simulator on 127.0.0.1:9000. Closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
# Only what it starts (the program builds its module); scripts/build.sh
# builds the rest of the tree.
cmake --build build --target VELTO_Controller velto-sim

port="${VELTO_SIM_PORT:-9000}"
build/out/velto-sim --port "$port" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT

# A settings folder of its own whose recent endpoint is the simulator, so the
# controller finds it at once and your own settings stay untouched.
export XDG_CONFIG_HOME="$PWD/build/demo-config"
mkdir -p "$XDG_CONFIG_HOME/VELTO"
endpoint=127.0.0.1
[ "$port" = 9000 ] || endpoint="127.0.0.1:$port"
printf '[General]\nrecent_endpoints=%s\n' "$endpoint" > "$XDG_CONFIG_HOME/VELTO/VELTO Controller.conf"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb (set DISPLAY to use your own)."
  exec_prefix=(xvfb-run -a -s "-screen 0 1400x1000x24")
else
  exec_prefix=()
fi
"${exec_prefix[@]}" build/out/VELTO_Controller "$@"
