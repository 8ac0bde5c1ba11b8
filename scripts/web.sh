#!/usr/bin/env bash
# The browser build: installs what is missing, builds the libraries once per machine
# (scripts/web-deps.sh), builds the game with Emscripten into build-web/ and puts a folder that any
# static web server can serve in build-web/site/ (page, .js, .wasm, one asset package).
#   scripts/web.sh            build
#   scripts/web.sh --serve    build, then serve the site on http://127.0.0.1:8080/ (PORT=... to change)
#   scripts/web.sh --test     build (with the unit tests), run them under node, then the browser tests
#   scripts/web.sh --bench    build, then print load time and frame times in headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}

prefix=$(bash scripts/web-deps.sh | tail -n 1)
# shellcheck source=web-env.sh
source scripts/web-env.sh
# Compiles go through ccache, as the desktop build's do.
# shellcheck source=compile-cache.sh
source scripts/compile-cache.sh
jobs=$(nproc)
tests=OFF
[ "$mode" = "--test" ] && tests=ON

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCITYBUS_WEB_PREFIX="$prefix" \
  -DCITYBUS_TESTS=$tests -DCITYBUS_BENCH=OFF "${cache_args[@]}" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >/dev/null
cmake --build build-web -j "$jobs" 2>&1 | grep -E 'error|warning: [^u]' || true
[ -f build-web/src/app/citybus.wasm ] || { echo "web: the build failed" >&2; exit 1; }

site=build-web/site
rm -rf "$site"; mkdir -p "$site"
cp web/index.html "$site/"
cp build-web/src/app/citybus.js build-web/src/app/citybus.wasm build-web/src/app/citybus.data "$site/"
size() { printf '%s: %s KB, %s KB gzipped\n' "$1" $(( $(stat -c %s "$site/$1") / 1024 )) $(( $(gzip -9c "$site/$1" | wc -c) / 1024 )); }
for f in citybus.wasm citybus.js citybus.data; do size "$f"; done

case "$mode" in
  --serve)
    port=${PORT:-8080}
    echo "web: serving http://127.0.0.1:$port/ (Ctrl-C stops)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
    ;;
  --test)
    ( cd build-web && ctest -j "$jobs" --output-on-failure --timeout 600 )
    bash tests/web/run.sh "$site"
    ;;
  --bench)
    bash tests/web/run.sh "$site" --bench
    ;;
esac
