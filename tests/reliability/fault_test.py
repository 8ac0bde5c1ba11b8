#!/usr/bin/env python3
"""Runs the game on a data dir whose file calls fail (an LD_PRELOAD shim), on a read-only, a
missing and an uncreatable data dir, and checks each outcome: the game plays its routes to the
end, the failure is logged, the exit code says whether the progress was saved, and the state on
disk is still readable and never older than before. Prints its figures; exit 1 on any failure.

  fault_test.py --binary build/src/app/citybus --shim build/tests/reliability/libfault_shim.so
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from progress_check import counters, read_state, set_aside_files  # noqa: E402

ROUTES = 2

# name, shim settings (None: no shim), data dir form, exit code, what the disk holds afterwards:
#   "saved" the run's progress was saved; "unchanged" prefs.json and its backup are byte for byte
#   as before the run; "none" no data dir could be made.
CASES = []
for op in ("write", "fsync", "rename", "link"):
    for err in ("EIO", "ENOSPC"):
        CASES.append(("%s fails once (%s)" % (op, err), dict(ops=op, errno=err, mode="once"), "seeded", 0, "saved"))
        CASES.append(("%s always fails (%s)" % (op, err), dict(ops=op, errno=err, mode="always"), "seeded", 3, "unchanged"))
for err in ("EIO", "ENOSPC"):
    # The first open on the data dir is the read of prefs.json at start: a read error, not damage.
    CASES.append(("open fails once (%s)" % err, dict(ops="open", errno=err, mode="once"), "seeded", 3, "unchanged"))
    CASES.append(("open always fails (%s)" % err, dict(ops="open", errno=err, mode="always"), "seeded", 3, "unchanged"))
CASES += [
    ("read of prefs.json fails (EIO)", dict(ops="read", errno="EIO", mode="always"), "seeded", 3, "unchanged"),
    ("read-only data dir", dict(ops="openw,rename,link,mkdir", errno="EROFS", mode="always"), "seeded", 3, "unchanged"),
    ("missing data dir", None, "missing", 0, "saved"),
    ("data dir cannot be created", None, "under-a-file", 3, "none"),
]


def run_game(binary, data, report, env):
    return subprocess.run([binary, "--headless", "--autoplay", "--levels", str(ROUTES), "--report", report,
                           "--data-dir", data], capture_output=True, text=True, env=env, timeout=300)


def snapshot(data):
    out = {}
    for name in ("prefs.json", "prefs.json.bak"):
        p = os.path.join(data, name)
        out[name] = open(p, "rb").read() if os.path.exists(p) else None
    return out


def one_case(case, args, root, base_env):
    name, shim, form, want_code, want_disk = case
    work = tempfile.mkdtemp(prefix="case-", dir=root)
    data = os.path.join(work, "data")
    problems = []
    if form == "seeded":
        seed = run_game(args.binary, data, os.path.join(work, "seed.jsonl"), base_env)
        if seed.returncode != 0:
            return name, 0, ["seeding the data dir exited %d" % seed.returncode]
        # A second seeding run, so prefs.json and a backup both exist.
        run_game(args.binary, data, os.path.join(work, "seed.jsonl"), base_env)
    elif form == "missing":
        data = os.path.join(work, "not", "yet", "data")
    elif form == "under-a-file":
        open(os.path.join(work, "file"), "w").write("a file where a directory should be")
        data = os.path.join(work, "file", "data")
    before = snapshot(data) if form == "seeded" else None
    before_counters = counters(read_state(data)[0] or {}) if form == "seeded" else None

    env = dict(base_env)
    log = os.path.join(work, "faults.log")
    if shim:
        env.update(LD_PRELOAD=os.path.abspath(args.shim), CITYBUS_FAULT_DIR=data, CITYBUS_FAULT_OPS=shim["ops"],
                   CITYBUS_FAULT_ERRNO=shim["errno"], CITYBUS_FAULT_MODE=shim["mode"], CITYBUS_FAULT_LOG=log)
    report = os.path.join(work, "report.jsonl")
    run = run_game(args.binary, data, report, env)
    injected = len(open(log).read().splitlines()) if os.path.exists(log) else 0

    if run.returncode != want_code:
        problems.append("exit code %d, expected %d; stderr: %s" % (run.returncode, want_code, run.stderr[-600:]))
    lines = open(report).read().splitlines() if os.path.exists(report) else []
    summary = json.loads(lines[-1]) if lines else {}
    if summary.get("event") != "summary" or summary.get("finished") != ROUTES:
        problems.append("the game did not play its %d routes to the end: %s" % (ROUTES, lines[-1:] or "no report"))
    if shim and injected == 0:
        problems.append("no fault was injected")
    if (shim or want_code) and "[error]" not in run.stderr:
        problems.append("the failure was not logged")
    if want_disk != "none":
        entries, problem = read_state(data)
        if entries is None:
            problems.append("unreadable state afterwards: " + problem)
        elif want_disk == "saved":
            now = counters(entries)
            floor = before_counters or counters({})
            if now["TotalPassed"] < floor["TotalPassed"] + ROUTES:
                problems.append("the run's progress was not saved: %s after %s" % (now, floor))
        if want_disk == "unchanged" and snapshot(data) != before:
            problems.append("prefs.json or its backup changed")
        if set_aside_files(data):
            problems.append("files were set aside: %s" % set_aside_files(data))
    return name, injected, problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--jobs", type=int, default=8)
    args = ap.parse_args()
    root = tempfile.mkdtemp(prefix="citybus-faults-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    failed = 0
    total_injected = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, injected, problems in pool.map(lambda c: one_case(c, args, root, env), CASES):
            total_injected += injected
            print("%-34s %4d faults injected  %s" % (name, injected, "ok" if not problems else "FAILED"))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    print("fault test: %d cases, %d failed, %d faults injected" % (len(CASES), failed, total_injected))
    shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
