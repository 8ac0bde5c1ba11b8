"""Reading a data dir as the game's next start would, for the reliability scripts."""
import json
import os

# gameOpenCounter grows with every start that saved; the level counters stop once the levels are done.
COUNTERS = ("gameOpenCounter", "TotalPassed", "TotalFailed", "PassedLevels", "TruckLevelNum")


def read_state(data_dir):
    """The state the next start loads: prefs.json, else prefs.json.bak. Returns (entries, problem);
    entries is {} for a dir with no saved state yet, and None when the file that would load is
    unreadable (problem says why)."""
    for name in ("prefs.json", "prefs.json.bak"):
        path = os.path.join(data_dir, name)
        if not os.path.exists(path):
            continue
        try:
            with open(path, "rb") as f:
                doc = json.loads(f.read().decode("utf-8"))
        except (ValueError, UnicodeDecodeError) as e:
            return None, "%s: %s" % (name, e)
        if not isinstance(doc, dict) or doc.get("format") != "citybus-prefs" or doc.get("version") != 1:
            return None, "%s: not a citybus-prefs version 1 file" % name
        entries = doc.get("entries")
        if not isinstance(entries, dict):
            return None, "%s: no entries" % name
        return entries, None
    return {}, None


def counters(entries):
    return {k: entries.get(k, {}).get("int", 0) for k in COUNTERS}


def went_backwards(before, after):
    return [k for k in COUNTERS if after[k] < before[k]]


def set_aside_files(data_dir):
    return sorted(n for n in os.listdir(data_dir) if ".corrupt-" in n) if os.path.isdir(data_dir) else []
