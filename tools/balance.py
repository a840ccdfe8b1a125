#!/usr/bin/env python3
"""The difficulty ramp, measured: the playtest bot plays every story level and every survival
scene over seeds 1-20 at each skill, and this prints one table per level and the targets.

Targets (a casual player should meet a gentle first chapter and bosses that are a fight, not a
wall; a novice should still get through):
  casual  levels 1-5 at most 0.2 deaths on average; each chapter ramps, measured in hearts lost
          (deaths are too rare early on to rank levels): its last three levels cost at least as
          many hearts as its first two, and its boss level is its hardest (within a quarter heart);
          every boss level (5, 10, 15, 20) at most 1.5 deaths on average
  novice  every level cleared, within three lives on average (at most 2 deaths)
  survival: casual lives at least 60 s in its first life in each survival scene (on average);
          expert survives 3 minutes with the score rising in every 30 s, on most seeds

Usage: tools/balance.py [--autogun PATH] [--jobs N] [--seeds N] [--levels 1-20] [--json FILE]
A report, not a test: it exits 0 whatever the figures are, 1 only when the runs themselves fail.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

STORY = list(range(1, 21))
SURVIVAL = [21, 22, 23]
BOSSES = {5, 10, 15, 20}


def run(autogun, content, scenes, seed, skill, minutes):
    cmd = [autogun, "playtest", *["Level%d" % n for n in scenes], "--seed", str(seed), "--skill", skill,
           "--minutes", str(minutes)]
    if content:
        cmd += ["--content", content]
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode not in (0, 1):
        raise RuntimeError("%s: exit %d: %s" % (" ".join(cmd), p.returncode, p.stderr.strip()))
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]


def mean(xs):
    return sum(xs) / len(xs) if xs else float("nan")


def parse_levels(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--autogun", default=os.path.join(here, "..", "build", "release", "autogun"))
    ap.add_argument("--content", default="", help="content folder (default: the build's)")
    ap.add_argument("--jobs", type=int, default=3, help="playtest processes at once (default 3)")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--levels", default="1-23", help="levels to play, e.g. 1-5,21 (default 1-23)")
    ap.add_argument("--json", help="also write every run's line to this file")
    a = ap.parse_args(argv)
    levels = parse_levels(a.levels)
    story = [n for n in levels if n in STORY]
    survival = [n for n in levels if n in SURVIVAL]
    seeds = range(1, a.seeds + 1)

    jobs = []
    for seed in seeds:
        for skill in ("novice", "casual"):
            if story:
                jobs.append((story, seed, skill, 10))
        for n in survival:
            jobs.append(([n], seed, "casual", 1.5))
            jobs.append(([n], seed, "expert", 3.1))
    lines = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        futures = [pool.submit(run, a.autogun, a.content, *j) for j in jobs]
        for f in futures:
            lines += f.result()
    if a.json:
        with open(a.json, "w") as f:
            for line in lines:
                f.write(json.dumps(line) + "\n")

    by = {}
    for line in lines:
        by.setdefault((line["index"], line["skill"]), []).append(line)

    ok_all = True
    print("Story levels, seeds 1-%d: deaths on average (cleared runs / runs), and casual's hearts lost on average" % a.seeds)
    print("%-6s %-5s %16s %16s %7s  %s" % ("level", "", "novice", "casual", "hearts", "targets"))
    casual = {}
    hearts = {}
    for n in story:
        cells, notes = [], []
        for skill in ("novice", "casual"):
            runs = by.get((n, skill), [])
            d = mean([r["deaths"] for r in runs])
            cleared = sum(1 for r in runs if r["cleared"])
            cells.append("%5.2f (%2d/%2d)" % (d, cleared, len(runs)))
            if skill == "novice" and (d > 2.0 or cleared < len(runs)):
                notes.append("novice over three lives" if d > 2.0 else "novice did not clear every run")
            if skill == "casual":
                casual[n] = d
                hearts[n] = mean([r["heartsLost"] for r in runs])
                if cleared < len(runs):
                    notes.append("casual did not clear every run")
                if n <= 5 and d > 0.2:
                    notes.append("casual over 0.2")
                if n in BOSSES and d > 1.5:
                    notes.append("boss over 1.5")
        ok_all = ok_all and not notes
        print("%-6d %-5s %16s %16s %7.2f  %s" % (n, "boss" if n in BOSSES else "", cells[0], cells[1], hearts[n],
                                                ", ".join(notes) or "ok"))
    for ch in range(4):
        members = [n for n in range(ch * 5 + 1, ch * 5 + 6) if n in casual]
        if len(members) < 2:
            continue
        head, tail = members[:2], members[2:]
        ramp = mean([hearts[m] for m in tail]) >= mean([hearts[m] for m in head]) and (
            members[-1] not in BOSSES or hearts[members[-1]] >= max(hearts[m] for m in members) - 0.25)
        ok_all = ok_all and ramp
        print("chapter %d (levels %d-%d), casual hearts lost: %s  %s" % (ch + 1, members[0], members[-1],
              " -> ".join("%.2f" % hearts[m] for m in members), "ramps" if ramp else "does not ramp"))

    if survival:
        print()
        print("Survival, seeds 1-%d: casual's first life; expert's first life and its run score every 30 s" % a.seeds)
        print("(the mean over the runs still alive at that mark)")
        for n in survival:
            c = by.get((n, "casual"), [])
            e = by.get((n, "expert"), [])
            life = mean([r["firstLife"] for r in c])
            casual60 = sum(1 for r in c if r["firstLife"] >= 60.0)
            scores = [r["scores"] for r in e]
            marks = [mean([s[k] for s in scores if len(s) > k]) for k in range(6)]
            full = sum(1 for r in e if r["firstLife"] >= 180.0 - 1e-6)
            rising = sum(1 for s in scores if len(s) >= 6 and all(b > a for a, b in zip(s, s[1:])))
            notes = []
            if life < 60.0:
                notes.append("casual under 60 s")
            # The expert's target: on most seeds it lives the 3 minutes and scores in every 30 s.
            if rising * 2 <= len(e):
                notes.append("expert's score rises for 3 min in only %d/%d runs" % (rising, len(e)))
            ok_all = ok_all and not notes
            print("Level%d  casual %5.1f s (60 s in %d/%d)   expert %5.1f s, 3 min in %d/%d, rising in %d/%d: %s  %s" % (
                n, life, casual60, len(c), mean([r["firstLife"] for r in e]), full, len(e), rising, len(e),
                " ".join("%.0f" % m if m == m else "-" for m in marks), ", ".join(notes) or "ok"))
    print()
    print("every target met" if ok_all else "some targets missed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
