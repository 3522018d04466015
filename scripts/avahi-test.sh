#!/usr/bin/env bash
# Runs the DNS-SD test against a real avahi-daemon. The daemon and its own
# system bus run in a fresh network namespace that holds only loopback, in
# a private mount and PID namespace, so nothing leaves the machine and
# nothing outlives the run: when the test ends, fails or hangs past the
# time limit, every process in there goes with it and the namespace is
# deleted.
#
#   scripts/avahi-test.sh [build-dir]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
suite=link/discovery_avahi
limit=120

# The suite is an executable of its own, or one of several in the file of
# its folder's group, whose first argument names it.
test_bin="$build/tests/bin/test_link_discovery_avahi"
suite_arg=""
if [ ! -x "$test_bin" ]; then
  group=$(grep -l "{\"$suite\"," "$build"/tests/groups/*.cpp 2>/dev/null | head -n 1 || true)
  test_bin="$build/tests/bin/$(basename "${group:-none}" .cpp)"
  suite_arg="$suite"
fi
if [ ! -x "$test_bin" ]; then
  echo "avahi-test: the suite $suite is not built in $build" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo -n -- bash "$0" "$build"
fi
for tool in ip unshare dbus-daemon avahi-daemon avahi-publish; do
  command -v "$tool" >/dev/null || { echo "avahi-test: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

ns="velto-avahi-$$"
work="$(mktemp -d /tmp/velto-avahi.XXXXXX)"
runner=""
cleanup() {
  local pids
  [ -z "$runner" ] || kill -TERM "$runner" 2>/dev/null || true
  pids="$(ip netns pids "$ns" 2>/dev/null || true)"
  [ -z "$pids" ] || kill -9 $pids 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cat > "$work/avahi-daemon.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF

# Runs as PID 1 of its own PID namespace: when it exits, the kernel ends
# the bus, the daemon and any publisher left behind.
cat > "$work/inside.sh" <<'INSIDE'
set -euo pipefail
work="$1"; test_bin="$2"; suite_arg="${3:-}"
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
ip link set lo up
ip link set lo multicast on
dbus-daemon --system --fork
avahi-daemon -f "$work/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
  >"$work/avahi.log" 2>&1 &
for _ in $(seq 50); do
  if avahi-daemon -c 2>/dev/null; then break; fi
  sleep 0.2
done
avahi-daemon -c || { echo "avahi-test: the daemon did not start" >&2; cat "$work/avahi.log" >&2; exit 1; }
mkdir -p "$work/config"
set +e
VELTO_AVAHI_NAMESPACE=1 QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$test_bin" ${suite_arg:+"$suite_arg"}
rc=$?
set -e
[ "$rc" -eq 0 ] || { echo "avahi-test: daemon log:" >&2; cat "$work/avahi.log" >&2; }
exit "$rc"
INSIDE

ip netns add "$ns"
# In the background, so that a signal to this script is acted on at once.
timeout --kill-after=5 "$limit" \
  ip netns exec "$ns" unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
  bash "$work/inside.sh" "$work" "$test_bin" "$suite_arg" &
runner=$!
set +e
wait "$runner"
rc=$?
set -e
runner=""
[ "$rc" -ne 124 ] || echo "avahi-test: stopped after ${limit}s" >&2
exit "$rc"
