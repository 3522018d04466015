#!/usr/bin/env bash
# Builds the Windows host program and its tests with mingw-w64 and runs the
# tests under Wine in Xvfb, once at 96 dpi and once at 144 dpi. Exits
# non-zero when a test fails, or when the whole run takes more than a few
# minutes. The Wine prefix lives in the build folder: it is made once (about
# half a minute) and kept for later runs.
#   scripts/test-windows.sh [build|run]   only builds (and makes the prefix),
#                                         or only runs the tests (default: both)
set -euo pipefail
step=${1:-all}
case $step in build|run|all) ;; *) echo "test-windows.sh: build, run or nothing, not $step" >&2; exit 2 ;; esac
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win32

if [ "$step" != run ]; then
  cmake -S host/win32 -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" > /dev/null
  cmake --build "$build"
fi

export WINEPREFIX=$build/wineprefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"

cleanup() { wineserver -k 2> /dev/null || true; }
trap cleanup EXIT

# Everything that needs the display runs inside one Xvfb session.
inner=$(cat << 'INNER'
set -u
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1
  wineserver -w
}
# A prefix whose making was cut short is made again.
if [ ! -f "$WINEPREFIX/.made" ]; then
  rm -rf "$WINEPREFIX"
  wineboot -i > /dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.made"
fi
[ "$STEP" != build ] || exit 0
status=0
for dpi in 96 144; do
  echo "== Win32 host tests at $dpi dpi"
  set_dpi "$dpi"
  VELTO_EXPECT_DPI=$dpi wine "$BUILD/out/test_win32_host.exe" || status=1
  wineserver -w
done
set_dpi 96
exit $status
INNER
)
BUILD=$build STEP=$step timeout --kill-after=15 300 \
  xvfb-run -a -s "-screen 0 2400x1600x24" bash -c "$inner"
