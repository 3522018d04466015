#!/usr/bin/env bash
# Fails on an #include in app/ that reaches a layer above its own, or on a
# direct network send above the link. The order is formats <- link <-
# controls <- storage <- color <- send, system <- pages <- shell;
# send and system stand side by side and may not include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    formats) echo 0 ;; link) echo 1 ;; controls) echo 2 ;; storage) echo 3 ;; color) echo 4 ;;
    send|system) echo 5 ;; pages) echo 6 ;; shell) echo 7 ;; *) echo -1 ;;
  esac
}

status=0
while IFS=: read -r file line text; do
  from=$(echo "$file" | cut -d/ -f2)
  to=$(echo "$text" | sed -E 's/.*#include "app\/([a-z_]+)\/.*/\1/')
  rf=$(rank "$from"); rt=$(rank "$to")
  if [ "$rf" -lt 0 ] || [ "$rt" -lt 0 ]; then
    echo "$file:$line: unknown layer in: $text"; status=1
  elif [ "$rt" -gt "$rf" ] || { [ "$rt" -eq "$rf" ] && [ "$from" != "$to" ]; }; then
    echo "$file:$line: $from may not include $to: $text"; status=1
  fi
done < <(grep -rnE '^\s*#\s*include "app/' app --include='*.h' --include='*.cpp' || true)

if [ "$status" -ne 0 ]; then
  echo "Includes reach up a layer (see above)." >&2
fi

# Above the link, the widget binding and the link's request helpers are the
# only ways out to the device.
if direct=$(grep -rn 'sendOscMessage' app --include='*.h' --include='*.cpp' | grep -v '^app/link/'); then
  echo "$direct"
  echo "Only app/link calls Network::sendOscMessage (see above)." >&2
  status=1
fi
exit "$status"
