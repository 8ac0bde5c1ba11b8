#!/usr/bin/env bash
# Set-up, then start the game. Without a display it runs headless: the autopilot plays into a
# throw-away data directory, so the player's own saved progress is never touched.
#   CITYBUS_BIN     the binary to run (default build/src/app/citybus)
#   CITYBUS_NO_SETUP=1  skips the package check and the build
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${CITYBUS_NO_SETUP:-}" = 1 ] || scripts/setup.sh
bin=${CITYBUS_BIN:-build/src/app/citybus}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found, the autopilot plays the first three levels headless"
  data=$(mktemp -d "${TMPDIR:-/tmp}/citybus-play.XXXXXX")
  trap 'rm -rf "$data"' EXIT
  rc=0
  "$bin" --headless --autoplay --levels 3 --report - --data-dir "$data" "$@" || rc=$?
  exit "$rc"
fi
exec "$bin" "$@"
