#!/usr/bin/env bash
# Set-up, then every test suite. With --sanitize the suites run from an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build=build
[ "${1:-}" = "--sanitize" ] && build=build-asan
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
export LP_NUM_THREADS="${LP_NUM_THREADS:-$(nproc)}"
# The sanitized Debug build plays the content tests several times slower: a longer limit per test.
timeout=600
[ "$build" = build-asan ] && timeout=3000
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout "$timeout"
