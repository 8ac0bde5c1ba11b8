#!/usr/bin/env python3
"""Kills the game with SIGKILL again and again on one data dir, at random moments and inside the
file calls of its saves, and checks after every kill that the saved state parses and that no
progress counter went backwards. Prints its figures; exit 1 when any check failed.

  kill_test.py --binary build/src/app/citybus --shim build/tests/reliability/libfault_shim.so \
               [--kills N] [--seed S] [--keep DIR]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from progress_check import counters, read_state, set_aside_files, went_backwards  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--kills", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-wait", type=float, default=2.5, help="longest run before a timed kill, seconds")
    ap.add_argument("--keep", help="use and keep this data dir")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = args.keep or tempfile.mkdtemp(prefix="citybus-kill-")
    data = os.path.abspath(os.path.join(work, "data"))
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0:detect_leaks=0"

    figures = dict(kills=0, timed=0, in_save=0, exited_first=0, unreadable=0, backwards=0, set_aside=0)
    failures = []
    last = counters({})
    started = time.time()
    for i in range(args.kills):
        run_env = dict(env)
        in_save = rng.random() < 0.5
        if in_save:
            # The nth file call on the data dir, of any kind: inside a save, or the read at start.
            run_env.update(LD_PRELOAD=os.path.abspath(args.shim), CITYBUS_FAULT_DIR=data,
                           CITYBUS_FAULT_KILL_AT=str(rng.randint(1, 24)))
        proc = subprocess.Popen([args.binary, "--headless", "--autoplay", "--data-dir", data],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=run_env)
        if in_save:
            try:
                proc.wait(timeout=6)
            except subprocess.TimeoutExpired:  # fewer file calls than n so far: kill it anyway
                proc.kill()
                proc.wait()
                in_save = False
        else:
            time.sleep(rng.uniform(0.02, args.max_wait))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        if proc.returncode == -signal.SIGKILL:
            figures["kills"] += 1
            figures["in_save" if in_save else "timed"] += 1
        else:
            figures["exited_first"] += 1
            if proc.returncode != 0:
                failures.append("run %d exited with code %d on its own" % (i + 1, proc.returncode))
        entries, problem = read_state(data)
        if entries is None:
            figures["unreadable"] += 1
            failures.append("after kill %d: unreadable state: %s" % (i + 1, problem))
            continue
        now = counters(entries)
        back = went_backwards(last, now)
        if back:
            figures["backwards"] += 1
            failures.append("after kill %d: %s went backwards (%s -> %s)" % (i + 1, ", ".join(back), last, now))
        last = now
        aside = set_aside_files(data)
        if aside:
            figures["set_aside"] = len(aside)
            failures.append("after kill %d: the game set aside %s" % (i + 1, aside))
            break

    # Without kills, or with nothing ever saved, the checks above looked at nothing.
    if figures["kills"] == 0:
        failures.append("no run was killed: every run ended before its kill")
    if not any(last.values()):
        failures.append("no progress counter was ever saved, so no kill was checked against one")

    # One clean start at the end must load without complaint.
    clean = subprocess.run([args.binary, "--headless", "--autoplay", "--levels", "1", "--data-dir", data],
                           capture_output=True, text=True, env=env, timeout=120)
    prefs_errors = [l for l in clean.stderr.splitlines() if "[error] prefs:" in l]
    if clean.returncode != 0 or prefs_errors:
        failures.append("the final clean run exited %d: %s" % (clean.returncode, prefs_errors[:3]))

    print("kill test: %d kills (%d at random moments, %d inside file calls), %d runs ended before their kill, "
          "%d unreadable states, %d states that went backwards, %d files set aside, final counters %s, %.1f s"
          % (figures["kills"], figures["timed"], figures["in_save"], figures["exited_first"], figures["unreadable"],
             figures["backwards"], figures["set_aside"], last, time.time() - started))
    for f in failures:
        print("FAIL:", f)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
