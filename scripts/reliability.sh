#!/usr/bin/env bash
# The long rounds of the reliability suite, with their figures: thousands of SIGKILLs on one data
# dir, every disk-fault case, and each fuzz target for a while.
#   scripts/reliability.sh [--kills N] [--fuzz-seconds S] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=2000
fuzz_seconds=300
build=build
while (($#)); do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --fuzz-seconds) fuzz_seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--kills N] [--fuzz-seconds S] [--build DIR]" >&2; exit 2 ;;
  esac
done
cmake --build "$build" -j "$(nproc)" --target citybus fault_shim >/dev/null
game="$build/src/app/citybus"
shim="$build/tests/reliability/libfault_shim.so"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
status=0
python3 tests/reliability/kill_test.py --binary "$game" --shim "$shim" --kills "$kills" --seed "$RANDOM" || status=1
python3 tests/reliability/fault_test.py --binary "$game" --shim "$shim" || status=1
scripts/fuzz.sh --seconds "$fuzz_seconds" --seed "$RANDOM" || status=1
exit $status
