#!/usr/bin/env bash
# Set-up, then start the game. Without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found, the autopilot plays the first three levels headless"
  exec build/src/app/citybus --headless --autoplay --levels 3 --report - "$@"
fi
exec build/src/app/citybus "$@"
