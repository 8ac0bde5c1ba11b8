#!/bin/sh
# Frame times of the driving scene as ratios measured side by side, so that a busy machine's load
# cancels out: High over Medium, Medium over the floor frame (every pixel shaded once by the lit
# shader), Medium pinned to two cores over Medium on all of them, and High's peak memory.
#
#   scripts/bench_frames.sh [-n ROUNDS] [-f FRAMES] [BINARY]
#
# Each round runs, one after another: Medium, High, Medium on cores 0 and 1 (taskset,
# LP_NUM_THREADS=2), and Medium on those two cores with the automatic render scale
# (--render-scale auto), each `--frame-stats` over FRAMES (default 600) frames of the
# autopilot's drive at 1280 x 720 with a fixed frame time, so every run draws the same frames.
# Prints each run's medians and then the median of each ratio over the rounds (default 3).
# The AUTO ratio is not the fixed-scale one: it buys frame time with sharpness (the scale it
# ended at is printed), so both are reported. Last, the same ratios for the floor frame each run
# also times: what High's additions and two cores do to a frame that is one lit layer over the
# view and nothing else (High's smoothing costs a fixed time, so its ratio is the larger the
# cheaper the frame; on two cores even this frame is almost all the rasteriser's parallel work).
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

# run NAME QUALITY SCALE [PREFIX...]: prints "scene_ms floor_ms peak_kb end_scale"
run() {
  name=$1 quality=$2 scale=$3
  shift 3
  rm -rf "$tmp/data"
  "$@" /usr/bin/time -f '%M' -o "$tmp/mem" "$bin" --scene Day_Scene --autoplay --fixed-dt 0.0166667 --frames "$frames" \
    --frame-stats --quality "$quality" --render-scale "$scale" --data-dir "$tmp/data" >"$tmp/out" 2>/dev/null || true
  scene=$(sed -n 's/^frames [0-9]* median \([0-9.]*\) ms.*/\1/p' "$tmp/out" | head -n 1)
  floor=$(sed -n 's/^floor frame: frames [0-9]* median \([0-9.]*\) ms.*/\1/p' "$tmp/out")
  ended=$(sed -n 's/^render scale auto: \([0-9.]*\) at the last frame.*/\1/p' "$tmp/out")
  [ -n "$scene" ] || { echo "no frame stats from $name:" >&2; cat "$tmp/out" >&2; exit 1; }
  echo "$scene ${floor:-0} $(cat "$tmp/mem") ${ended:-$scale}"
}

i=1
while [ "$i" -le "$rounds" ]; do
  set -- $(run medium 1 1); m=$1 mf=$2
  set -- $(run high 2 1); h=$1 hf=$2 hmem=$3
  set -- $(run medium-2-cores 1 1 env LP_NUM_THREADS=2 taskset -c 0,1); m2=$1 mf2=$2
  # A binary older than the automatic scale refuses --render-scale auto: that row is left out.
  auto=$(run medium-2-cores-auto 1 auto env LP_NUM_THREADS=2 taskset -c 0,1 2>/dev/null) || auto="0 0 0 0"
  set -- $auto; ma=$1 sa=$4
  echo "round $i: Medium $m ms (floor $mf ms), High $h ms (peak $((hmem / 1024)) MB), Medium on 2 cores $m2 ms," \
    "with AUTO $ma ms (scale $sa at the end)"
  awk -v m="$m" -v mf="$mf" -v h="$h" -v m2="$m2" -v mem="$hmem" -v ma="$ma" -v sa="$sa" -v hf="$hf" -v mf2="$mf2" \
    'BEGIN { printf "%.3f %.3f %.3f %.1f %.3f %s %.3f %.3f\n", h / m, (mf > 0 ? m / mf : 0), m2 / m, mem / 1024, ma / m, sa,
             (mf > 0 ? hf / mf : 0), (mf > 0 ? mf2 / mf : 0) }' >>"$tmp/ratios"
  i=$((i + 1))
done
awk '{ hm[NR] = $1; mf[NR] = $2; c2[NR] = $3; mem[NR] = $4; ca[NR] = $5; sa[NR] = $6; fh[NR] = $7; f2[NR] = $8 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END {
    n = NR
    printf "median over %d rounds: High / Medium %.2f, Medium / floor %.2f, Medium 2 cores / all %.2f, High peak %.0f MB\n",
      n, median(hm, n), median(mf, n), median(c2, n), median(mem, n)
    printf "Medium 2 cores with AUTO / Medium all cores at 100 %%: %.2f (AUTO ended at scale %.2f: sharpness traded for frame time)\n",
      median(ca, n), median(sa, n)
    printf "the floor frame itself (one lit layer, nothing else): High / Medium %.2f, 2 cores / all %.2f\n",
      median(fh, n), median(f2, n) }' "$tmp/ratios"
