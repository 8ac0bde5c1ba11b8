#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each one, printing executions and
# findings per target. CI runs a short round through ctest; run longer rounds by hand:
#   scripts/fuzz.sh [--seconds N] [--build DIR] [--no-build] [--fresh] [--seed N] [TARGET...]
# --fresh starts from the seeds alone instead of the corpus kept in DIR/corpus (CI uses it with a
# fixed --seed, so a short round explores the same inputs every time).
# TARGETs: fuzz_prefs fuzz_cipher fuzz_scene (default all). Exit 1 when any target found something;
# the inputs are kept under DIR/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=60
build=build-fuzz
do_build=1
fresh=0
seed=0
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --fresh) fresh=1; shift ;;
    --seed) seed=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((${#targets[@]})) || targets=(fuzz_prefs fuzz_cipher fuzz_scene)

if ((do_build)); then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S tests/fuzz -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

# Seeds too large to keep in the repository: deep nesting and long inputs of each kind.
make_seeds() {
  local dir=$1 kind=$2
  python3 - "$dir" "$kind" <<'PY'
import sys, os
d, kind = sys.argv[1], sys.argv[2]
def put(name, text):
    with open(os.path.join(d, name), "wb") as f:
        f.write(text.encode("utf-8", "surrogateescape") if isinstance(text, str) else text)
head = '{"format": "citybus-prefs", "version": 1, "entries": {"a": '
if kind == "prefs":
    put("gen_deep", head + '{"int": ' + "[" * 80000 + "]" * 80000 + "}}}")
    put("gen_long", head + '{"string": "' + "x" * 300000 + '"}}}')
    put("gen_many", head[:-6] + ", ".join('"k%d": {"int": %d}' % (i, i) for i in range(5000)) + "}}")
elif kind == "cipher":
    put("gen_long", "\x00" + "-".join(["AB"] * 40000))
    put("gen_piece", "\x00" + "F" * 100000)
elif kind == "scene":
    put("gen_deep", '{"objects": [' + '{"children": [' * 20000 + "]}" * 20000 + "]}")
    put("gen_wide", '{"objects": [' + ", ".join('{"id": "o%d", "components": [{"type": "Probe", "number": %d}]}' % (i, i) for i in range(3000)) + "]}")
PY
}

status=0
printf '%-12s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
  kind=${t#fuzz_}
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  if ((fresh)); then
    corpus="$build/fresh-corpus/$t"
    rm -rf "$corpus"
  fi
  mkdir -p "$corpus" "$findings"
  cp -n "$root/tests/fuzz/seeds/$kind"/* "$corpus"/ 2>/dev/null || true
  make_seeds "$corpus" "$kind"
  # One log per run: CI's short round may run while a long one is going on the same build.
  mkdir -p "$build/logs"
  log="$build/logs/$t.$$.log"
  set +e
  ASAN_OPTIONS=detect_leaks=1 "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=400000 -artifact_prefix="$findings/" -print_final_stats=1 -seed="$seed" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$findings" -type f | wc -l)
  printf '%-12s %12s %9s\n' "$t" "${runs:-0}" "$found"
  if ((rc != 0 || found != 0)); then
    status=1
    echo "$t: exit $rc; see $log and $findings" >&2
    tail -30 "$log" >&2
  fi
done
exit $status
