#!/bin/sh
# Headless speed: game seconds per wall second of the autopilot playing the authored levels.
#
#   scripts/bench_headless.sh [-n RUNS] [-l LEVELS] [BINARY ...]
#
# Each binary (default: build/src/app/citybus) plays --levels LEVELS (default 20) headless, RUNS
# times (default 5), the binaries taking turns so that a busy machine slows them alike. Prints
# every run and then, per binary, the median and best game seconds per wall second, and per
# second of CPU time (user + system, which a busy machine disturbs less). Every run of one binary
# must play the same game seconds (the frames are fixed), or the script says so.
set -eu
runs=5
levels=20
while getopts n:l: opt; do
  case $opt in
    n) runs=$OPTARG ;;
    l) levels=$OPTARG ;;
    *) echo "usage: $0 [-n RUNS] [-l LEVELS] [BINARY ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build/src/app/citybus"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

i=0
while [ $i -lt "$runs" ]; do
  b=0
  for bin in "$@"; do
    rm -rf "$tmp/data"
    line=$(/usr/bin/time -f '%U %S' -o "$tmp/cpu" "$bin" --headless --autoplay --levels "$levels" --data-dir "$tmp/data" \
             --report - 2>/dev/null | tail -n 1)
    rate=$(printf '%s' "$line" | sed -n 's/.*"gameSecondsPerWallSecond":\([0-9.]*\).*/\1/p')
    game=$(printf '%s' "$line" | sed -n 's/.*"gameSeconds":\([0-9.]*\).*/\1/p')
    [ -n "$rate" ] || { echo "no summary from $bin: $line" >&2; exit 1; }
    cpu=$(awk -v g="$game" '{ printf "%.0f", g / ($1 + $2) }' "$tmp/cpu")
    echo "run $((i + 1)) $bin: $game game s, $rate game s per wall s, $cpu per CPU s"
    echo "$rate" >>"$tmp/rates.$b"
    echo "$cpu" >>"$tmp/cpus.$b"
    echo "$game" >>"$tmp/games.$b"
    b=$((b + 1))
  done
  i=$((i + 1))
done

b=0
for bin in "$@"; do
  [ "$(sort -u "$tmp/games.$b" | wc -l)" -eq 1 ] || echo "warning: $bin played different game times: $(sort -u "$tmp/games.$b" | tr '\n' ' ')"
  sort -n "$tmp/rates.$b" | awk -v bin="$bin" '{ r[NR] = $1 } END {
    m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "%s: median %.0f, best %.0f game s per wall s over %d runs\n", bin, m, r[NR], NR }'
  sort -n "$tmp/cpus.$b" | awk -v bin="$bin" '{ r[NR] = $1 } END {
    m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "%s: median %.0f, best %.0f game s per CPU s\n", bin, m, r[NR] }'
  b=$((b + 1))
done
