#!/usr/bin/env bash
# Fails on an #include in app/ that reaches a layer above its own, or on a
# direct network send above the link. The order is formats <- link <-
# controls <- storage <- color <- send, system <- pages <- shell;
# send and system stand side by side and may not include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# One pass over every include line: grep prints file:line:text.
grep -rnE '^\s*#\s*include "app/' app --include='*.h' --include='*.cpp' | awk '
  BEGIN {
    split("formats link controls storage color send system pages shell", names, " ")
    split("0 1 2 3 4 5 5 6 7", ranks, " ")
    for (i in names) rank[names[i]] = ranks[i]
  }
  {
    split($0, f, ":")
    file = f[1]; line = f[2]
    text = substr($0, length(file) + length(line) + 3)
    split(file, parts, "/"); from = parts[2]
    to = text; sub(/.*#include "app\//, "", to); sub(/\/.*/, "", to)
    if (!(from in rank) || !(to in rank)) {
      print file ":" line ": unknown layer in: " text; bad = 1
    } else if (rank[to] > rank[from] || (rank[to] == rank[from] && from != to)) {
      print file ":" line ": " from " may not include " to ": " text; bad = 1
    }
  }
  END { exit bad }' || status=1

if [ "$status" -ne 0 ]; then
  echo "Includes reach up a layer (see above)." >&2
fi

# Above the link, listeners are held by OscSubscription, which takes them
# off the registry when it goes.
if direct=$(grep -rnE '\b(un)?registerListener\(' app --include='*.h' --include='*.cpp' | grep -v '^app/link/'); then
  echo "$direct"
  echo "Only app/link calls registerListener/unregisterListener; use OscSubscription (see above)." >&2
  status=1
fi

# Above the link, the widget binding and the link's request helpers are the
# only ways out to the device.
if direct=$(grep -rn 'sendOscMessage' app --include='*.h' --include='*.cpp' | grep -v '^app/link/'); then
  echo "$direct"
  echo "Only app/link calls Network::sendOscMessage (see above)." >&2
  status=1
fi
# Above the link, a request goes through the device requests
# (app/link/device_requests.h), which keep the queue turn and the reply
# filters in one place.
if direct=$(grep -rn 'sendRequest(' app --include='*.h' --include='*.cpp' | grep -v '^app/link/'); then
  echo "$direct"
  echo "Only app/link calls sendRequest; use DeviceRequests (see above)." >&2
  status=1
fi

exit "$status"
