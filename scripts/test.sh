#!/usr/bin/env bash
# Set-up, then every test suite. With --sanitize the suites run from an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build=build
[ "${1:-}" = "--sanitize" ] && build=build-asan
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
export LP_NUM_THREADS="${LP_NUM_THREADS:-$(nproc)}"
# The sanitized build plays the content tests several times slower: a longer limit per test.
# (CITYBUS_CONTENT_ROUND=short plays a short content round, for a sanitized build at -O0.)
timeout=600
[ "$build" = build-asan ] && timeout=3000
# ctest starts the longest tests first when it knows the times of an earlier run: they are kept
# outside the tree, beside ccache's cache, so a new clone schedules as well as the last one did.
costs=${XDG_CACHE_HOME:-$HOME/.cache}/citybus-ctest/$build.txt
here=$build/Testing/Temporary/CTestCostData.txt
if [ -f "$costs" ] && [ ! -f "$here" ]; then
  mkdir -p "$(dirname "$here")"
  cp "$costs" "$here"
fi
rc=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout "$timeout" || rc=$?
if [ -f "$here" ]; then
  mkdir -p "$(dirname "$costs")"
  cp "$here" "$costs.$$" && mv "$costs.$$" "$costs"
fi
exit "$rc"
