#!/usr/bin/env bash
# Serves the built site on a free loopback port and runs the browser tests against it.
#   tests/web/run.sh SITE_DIR [--bench]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "$1" && pwd)
native=${CITYBUS_NATIVE:-$here/../../build/src/app/citybus}
[ -x "$native" ] || { echo "web tests: no desktop binary at $native (scripts/setup.sh builds it)" >&2; exit 1; }
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
cd "$here"
export CITYBUS_SITE_URL="http://127.0.0.1:$port/" CITYBUS_NATIVE="$native"
if [ "${2:-}" = "--bench" ]; then
  node bench.js
else
  node --test browser_test.js
fi
