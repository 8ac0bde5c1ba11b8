#!/bin/sh
# Frame times of the driving scene as ratios measured side by side, so that a busy machine's load
# cancels out: High over Medium, Medium over the floor frame (every pixel shaded once by the lit
# shader), Medium pinned to two cores over Medium on all of them, and High's peak memory.
#
#   scripts/bench_frames.sh [-n ROUNDS] [-f FRAMES] [BINARY]
#
# Each round runs, one after another: Medium, High, and Medium on cores 0 and 1
# (taskset, LP_NUM_THREADS=2), each `--frame-stats` over FRAMES (default 600) frames of the
# autopilot's drive at 1280 x 720 with a fixed frame time, so every run draws the same frames.
# Prints each run's medians and then the median of each ratio over the rounds (default 3).
set -eu
rounds=3
frames=600
while getopts n:f: opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    f) frames=$OPTARG ;;
    *) echo "usage: $0 [-n ROUNDS] [-f FRAMES] [BINARY]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/src/app/citybus}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# run NAME QUALITY [PREFIX...]: prints "scene_ms floor_ms peak_kb"
run() {
  name=$1 quality=$2
  shift 2
  rm -rf "$tmp/data"
  "$@" /usr/bin/time -f '%M' -o "$tmp/mem" "$bin" --scene Day_Scene --autoplay --fixed-dt 0.0166667 --frames "$frames" \
    --frame-stats --quality "$quality" --data-dir "$tmp/data" >"$tmp/out" 2>/dev/null || true
  scene=$(sed -n 's/^frames [0-9]* median \([0-9.]*\) ms.*/\1/p' "$tmp/out" | head -n 1)
  floor=$(sed -n 's/^floor frame: frames [0-9]* median \([0-9.]*\) ms.*/\1/p' "$tmp/out")
  [ -n "$scene" ] || { echo "no frame stats from $name:" >&2; cat "$tmp/out" >&2; exit 1; }
  echo "$scene ${floor:-0} $(cat "$tmp/mem")"
}

i=1
while [ "$i" -le "$rounds" ]; do
  set -- $(run medium 1); m=$1 mf=$2
  set -- $(run high 2); h=$1 hmem=$3
  set -- $(run medium-2-cores 1 env LP_NUM_THREADS=2 taskset -c 0,1); m2=$1
  echo "round $i: Medium $m ms (floor $mf ms), High $h ms (peak $((hmem / 1024)) MB), Medium on 2 cores $m2 ms"
  awk -v m="$m" -v mf="$mf" -v h="$h" -v m2="$m2" -v mem="$hmem" \
    'BEGIN { printf "%.3f %.3f %.3f %.1f\n", h / m, (mf > 0 ? m / mf : 0), m2 / m, mem / 1024 }' >>"$tmp/ratios"
  i=$((i + 1))
done
awk '{ hm[NR] = $1; mf[NR] = $2; c2[NR] = $3; mem[NR] = $4 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END {
    n = NR
    printf "median over %d rounds: High / Medium %.2f, Medium / floor %.2f, Medium 2 cores / all %.2f, High peak %.0f MB\n",
      n, median(hm, n), median(mf, n), median(c2, n), median(mem, n) }' "$tmp/ratios"
