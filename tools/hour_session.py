#!/usr/bin/env python3
"""A boater's hour with the unit, sampled: does anything grow?

Starts the optimised unit as scripts/run does (simulator, demonstration cards, the navigation
demonstration) in a board folder of its own and drives it through the host-control FIFO for
--minutes: views, the main and hot menus, MARK, a route travelled and cancelled, a sonar
recording and its playback, a snapshot, transducer changes, the card taken out and put back.
Every --sample seconds it asks the `mem` verb (pools, heap, threads, descriptors) and times a
`menu dump` (the unit answering); the samples go to OUT.csv, the figures to OUT.md and a plot
of the pools and the heap over time to OUT.png (gnuplot).

    unshare -n python3 tools/hour_session.py            # its own network namespace
    python3 tools/hour_session.py --minutes 5 --out /tmp/short

Run it in a network namespace of its own (unshare -n, or --netns here) so that units on the
same machine never meet. The unit is ended with `term` at the end; its log stays in the board.
"""

import argparse
import csv
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Unit:
    """The running unit: its host-control FIFO, the files its verbs write, its log."""

    def __init__(self, board, build):
        self.board = board
        self.build = build
        self.ctl = os.path.join(board, "host", "ctl")
        self.seq = 0
        self.events = []
        self.start = time.monotonic()
        self.proc = None

    def log(self, text):
        stamp = time.monotonic() - self.start
        self.events.append((stamp, text))
        print(f"[{stamp:7.1f}s] {text}", flush=True)

    def launch(self, fresh, debug):
        env = dict(os.environ, TOLVIN_BOARD=self.board)
        args = [os.path.join(ROOT, "scripts", "run")] + (["--debug"] if debug else []) + (["--fresh"] if fresh else [])
        args += ["--nav-demo"]
        out = open(self.board + ".out", "w")
        self.proc = subprocess.Popen(args, cwd=ROOT, env=env, stdout=out, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def send(self, *lines, deadline=60.0):
        """Writes lines into the FIFO; FALSE when the unit does not read it within deadline."""
        data = ("\n".join(lines) + "\n").encode()
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            try:
                fd = os.open(self.ctl, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.2)
                continue
            try:
                os.write(fd, data)
                return True
            finally:
                os.close(fd)
        return False

    def _file(self, verb, deadline):
        """Runs `verb FILE` and returns (text, seconds) once FILE is there, (None, deadline)
        when it is not within deadline."""
        self.seq += 1
        path = os.path.join(self.board, "host", f"hs{self.seq}.txt")
        t0 = time.monotonic()
        if not self.send(f"{verb} {path}", deadline=deadline):
            return None, deadline
        while time.monotonic() - t0 < deadline:
            if os.path.exists(path):
                # The unit's texts are bytes of its own character set, not UTF-8.
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                os.unlink(path)
                return text, time.monotonic() - t0
            time.sleep(0.05)
        return None, deadline

    def mem(self):
        text, _ = self._file("mem", 60)
        if text is None:
            return None
        figures = {"pool": {}}
        for line in text.splitlines():
            name, _, value = line.partition(" ")
            if value.strip().isdigit():
                figures[name] = int(value)
            elif name == "pool" and len(value.split()) == 3:
                number, size, free = (int(x) for x in value.split())
                figures["pool"][number] = (size, free)
        return figures

    def active(self, deadline=60):
        """The `menu dump` active line and how long the dump took."""
        text, took = self._file("menu dump", deadline)
        if text is None:
            return None, took
        lines = [l for l in text.splitlines() if l]
        return (lines[-1] if lines else ""), took

    def item(self, fcid, deadline=30):
        """The item's value (u32) from host/items.log, None when missing or not answered."""
        items = os.path.join(self.board, "host", "items.log")
        before = os.path.getsize(items) if os.path.exists(items) else 0
        if not self.send(f"item {fcid}"):
            return None
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if os.path.exists(items) and os.path.getsize(items) > before:
                with open(items, encoding="latin-1") as f:
                    f.seek(before)
                    for line in f.read().splitlines():
                        parts = line.split()
                        if len(parts) >= 4 and parts[1] == fcid:
                            return int(parts[3]) if parts[2] == "valid" else None
                        if len(parts) >= 3 and parts[1] == fcid:
                            return None
            time.sleep(0.05)
        return None

    def wait_item(self, fcid, test, deadline):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            value = self.item(fcid)
            if value is not None and test(value):
                return value
            time.sleep(0.5)
        return None

    def key(self, name, ms=100):
        self.send(f"key tap {name} {ms}")

    def press(self, key):
        """Presses key until the active line changes (at most three times, each given 2 s: a
        key that arrives while a menu is still opening is not taken); the new active line."""
        if key in ("LEFT", "RIGHT"):
            # The menus ignore a sideways key for 500 ms after a hot menu opened or the
            # highlight moved up or down; a person's press comes later than that.
            time.sleep(0.6)
        before, _ = self.active()
        line = before
        for _ in range(3):
            self.key(key)
            end = time.monotonic() + 2
            while time.monotonic() < end:
                line, _ = self.active()
                if line != before:
                    return line
                time.sleep(0.2)
        return line

    def press_until(self, key, want, tries=16):
        """Presses key until the active line holds want (each key once the dump shows what the
        last one did); the last active line."""
        line, _ = self.active()
        for _ in range(tries):
            if line is not None and want in line:
                return line
            self.key(key)
            line, _ = self.active()
        return line

    def fields(self, deadline=60):
        """The `menu dump` active line split at its tabs ([] when the unit did not answer)."""
        line, _ = self.active(deadline)
        return line.split("\t") if line else []

    def walk(self, decide, steps=40):
        """Keys chosen by decide(fields) from the active line until it answers "" (TRUE) or
        steps keys went (FALSE). After a key the line is read again until it changes (at most
        2 s: a key the menu ignored leaves it as it was)."""
        previous = None
        for _ in range(steps):
            f = self.fields()
            end = time.monotonic() + 2
            while f and f == previous and time.monotonic() < end:
                time.sleep(0.1)
                f = self.fields()
            if not f:
                return False
            previous = f
            key = decide(f)
            if not key:
                return True
            self.key(key)
        return False

    def navmgr(self):
        """The data manager as the `navmgr` verb shows it: state, highlighted row, row names,
        popup entries (level, index, text, state)."""
        text, _ = self._file("navmgr", 30)
        v = {"state": -1, "high": -1, "rows": [], "menu": []}
        for line in (text or "").splitlines():
            w = line.split(" ")
            if w[0] == "mgr":
                pairs = dict(zip(w[1::2], w[2::2]))
                v["state"] = int(pairs.get("state", -1))
                v["high"] = -1 if pairs.get("high", "-") == "-" else int(pairs["high"])
            elif w[0] == "row" and len(w) >= 4:
                v["rows"].append(" ".join(w[3:]))
            elif w[0] == "menu" and len(w) >= 5:
                v["menu"].append((int(w[1]), int(w[2]), " ".join(w[3:-1]), w[-1]))
        return v if text is not None else None

    def close_menus(self):
        """EXIT until no menu is open; a question ("Save Current Route", asked when a playback
        ends a navigation) is answered No, as it holds the keys until answered."""
        for _ in range(8):
            line, _ = self.active()
            if line is None or line.startswith("active\tnone"):
                return
            self.key("LEFT" if line.startswith("active\tquestion\t") else "EXIT")


# ---- The boater's steps. Each is tolerant: what did not happen is logged, the session goes on.

def step_views(u):
    seen = set()
    for _ in range(12):
        before = u.item("CVEW")
        u.key("VIEW")
        after = u.wait_item("CVEW", lambda v: v != before, 15)
        if after is not None:
            seen.add(after)
    u.log(f"views: {len(seen)} seen: {sorted(seen)}")


def to_main(f):
    """The walk to the main menu: MENU from no menu or a hot menu (the second MENU opens the main one)."""
    if len(f) < 2 or f[1] in ("none", "hot"):
        return "MENU"
    return "" if f[1] == "main" else "EXIT"


def step_menus(u):
    if not u.walk(to_main, 8):
        u.log(f"main menu: did not open ({u.fields()!r})")
        return
    tabs = []
    for _ in range(4):
        f = u.fields()
        if len(f) < 5 or f[1] != "main":
            break
        tabs.append(f[2])
        downs = [0]

        def down(f):
            if downs[0] >= 2 or len(f) < 5 or f[1] != "main":
                return ""
            downs[0] += 1
            return "DOWN"

        u.walk(down, 3)
        rows = u.fields()
        u.walk(lambda f: "" if len(f) < 5 or f[1] != "main" or f[3] == "-" else "UP", 8)
        tabs[-1] += f" (down to {rows[3] if len(rows) >= 5 else '?'!r})"
        u.press("RIGHT")
    u.log(f"main menu walked through {len(tabs)} tabs: {'; '.join(tabs)}")
    u.close_menus()
    line = u.press("MENU")
    u.log(f"hot menu: {line!r}")
    u.close_menus()


def step_mark(u):
    u.key("MARK")
    line, _ = u.active()
    if line is not None and "Waypoint" in line:
        u.key("RIGHT")
    u.close_menus()
    u.log("MARK")


def step_route(u, start):
    if start:
        step_route_travel(u)
    else:
        step_route_cancel(u)


def step_route_travel(u):
    """Route R of the navigation demonstration travelled forward from the data manager (Nav >
    "Waypoints, Routes, Tracks", R's popup: Travel > Forward)."""

    def to_row(f):
        if len(f) < 2 or f[1] in ("none", "hot"):
            return "MENU"
        if f[1] != "main" or len(f) < 5:
            return "EXIT"
        if f[2] != "Nav":
            return "RIGHT" if f[3] == "-" else "UP"
        return "" if f[3] == "Waypoints, Routes, Tracks" else "DOWN"

    if not u.walk(to_row, 30):
        u.log(f"route: no 'Waypoints, Routes, Tracks' row ({u.fields()!r})")
        u.close_menus()
        return
    opened = False
    for _ in range(5):
        time.sleep(0.6)
        u.key("RIGHT")
        if u.wait_item("CMNU", lambda v: v == 13, 5) is not None:
            opened = True
            break
    if not opened:
        u.log("route: the data manager did not open")
        u.close_menus()
        return
    keys = []
    v = u.navmgr()
    for _ in range(40):
        if v is None or v["state"] == 0:
            break
        key = None
        if v["menu"]:
            path = ["Travel", "Forward"]
            deepest = max(m[0] for m in v["menu"])
            if deepest < len(path):
                at = next((m[1] for m in v["menu"] if m[0] == deepest and m[3] != "idle"), -1)
                want = next((m[1] for m in v["menu"] if m[0] == deepest and m[2] == path[deepest]), -1)
                if want >= 0:
                    key = "DOWN" if at < want else "UP" if at > want else "RIGHT"
        elif v["state"] != 1:
            key = "DOWN"
        elif "R" in v["rows"]:
            row = v["rows"].index("R")
            key = "RIGHT" if v["high"] == row else "DOWN" if v["high"] < row else "UP"
        if key is None:
            break
        keys.append(key)
        u.key(key)
        before, end = v, time.monotonic() + 3
        while time.monotonic() < end:
            v = u.navmgr()
            if v != before:
                break
            time.sleep(0.1)
    on = u.wait_item("INIP", lambda x: x == 1, 60)
    u.log(f"route R travelled: {'navigating' if on is not None else 'NOT navigating'} (keys {' '.join(keys)})")
    u.close_menus()


def step_route_cancel(u):
    """GO TO, "Cancel Navigation", No to "Save Current Route"."""
    last = []

    def to_cancel(f):
        last[:] = f
        if len(f) >= 2 and f[1] == "question":
            return ""
        if len(f) >= 4 and f[1] == "confirm" and f[3] == "Cancel Navigation":
            return "RIGHT"  # Yes to "Confirm:"
        if len(f) < 4 or f[1] != "floating" or f[2] != "Go To":
            return "GOTO" if len(f) >= 2 and f[1] == "none" else "EXIT"
        return "RIGHT" if f[3] == "Cancel Navigation" else "UP"

    if u.walk(to_cancel, 30):
        u.key("LEFT")
        off = u.wait_item("INIP", lambda x: x == 0, 60)
        u.log(f"route cancelled after {last[2] if len(last) > 2 else '?'!r}: "
              f"{'navigation ended' if off is not None else 'STILL navigating'}")
    else:
        u.log(f"route: no 'Cancel Navigation' reached ({last!r})")
    u.close_menus()


def step_record_and_play(u, seconds):
    u.send("item set CVEW 155")
    if u.wait_item("CVEW", lambda v: v == 155, 30) is None:
        u.log("recording: the review view did not come")
        return
    time.sleep(2)
    u.press("MENU")
    line = u.press_until("DOWN", "Start Recording", tries=8)
    if line is None or "Start Recording" not in line:
        u.log(f"recording: no Start Recording ({line!r})")
        u.close_menus()
        return
    u.press("RIGHT")
    u.wait_item("CRTS", lambda v: v >= seconds * 1000, seconds + 60)
    line = u.press_until("DOWN", "Stop Recording", tries=4)
    u.press("RIGHT")
    u.close_menus()
    u.wait_item("CSRE", lambda v: v == 0, 30)
    u.key("RIGHT")
    if u.wait_item("CCST", lambda v: v == 11, 60) is None:
        u.log("playback: did not start")
        return
    u.wait_item("CPSP", lambda v: v >= 15, seconds + 60)
    u.close_menus()
    u.press("MENU")
    line = u.press_until("DOWN", "Stop Playback", tries=16)
    if line is not None and "Stop Playback" in line:
        u.press("RIGHT")
    u.close_menus()
    state = u.wait_item("CCST", lambda v: v != 11, 60)
    u.log(f"recorded {seconds} s, played back, stopped: run state {state}")


def step_snapshot(u):
    u.key("MARK", 3000)
    time.sleep(1)
    u.close_menus()
    u.log("snapshot (long MARK)")


def step_transducer(u, value):
    u.send(f"item set SSTS {value}")
    u.log(f"transducer {value}")


def step_card(u):
    u.send("sd remove 0")
    u.wait_item("CSD0", lambda v: v == 0, 30)
    u.send(f"sd insert 0 {os.path.join(u.board, 'cards', 'lake')}")
    state = u.wait_item("CSD0", lambda v: v == 1, 60)
    u.log(f"card out and in: CSD0 {state}")


def plot(out, rows):
    if shutil.which("gnuplot") is None:
        print("hour_session: gnuplot not installed; no plot", file=sys.stderr)
        return
    script = f"""
set terminal pngcairo size 900,480 font ",10" noenhanced
set output "{out}.png"
set datafile separator ","
set key top right
set xlabel "minutes"
set ylabel "MB"
set y2label "threads, descriptors"
set ytics nomirror
set y2tics
set grid
set title "An hour of a boater's session: free pool bytes, heap in use, threads, descriptors"
plot "{out}.csv" using ($1/60):($3/1048576) every ::1 with lines lw 2 title "pools free (MB)", \\
     "" using ($1/60):($2/1048576) every ::1 with lines lw 2 title "heap in use (MB)", \\
     "" using ($1/60):4 every ::1 axes x1y2 with lines title "threads", \\
     "" using ($1/60):5 every ::1 axes x1y2 with lines title "descriptors"
"""
    if subprocess.run(["gnuplot"], input=script.encode()).returncode != 0:
        # Without the cairo terminal: the plain PNG one.
        subprocess.run(["gnuplot"], input=script.replace("pngcairo", "png").encode())


def figures(out, rows, events, minutes, build):
    """Writes OUT.md: start, end, and the spread over the last 40 minutes of each figure."""
    keys = ["heap", "pools", "threads", "fds"]
    tail_from = rows[-1]["t"] - 40 * 60 if rows else 0
    tail = [r for r in rows if r["t"] >= tail_from] if rows else []
    slow = max((r["dump"] for r in rows), default=0.0)
    with open(out + ".md", "w") as f:
        f.write(f"# A boater's session: {len(rows)} samples over {rows[-1]['t'] / 60 if rows else 0:.1f} minutes\n\n")
        f.write(f"Made by `tools/hour_session.py` ({build} unit, scripts/run, simulator with the demonstration\n")
        f.write("cards). Every sample is the `mem` verb's four figures; the unit answered every `menu dump`\n")
        f.write(f"(slowest {slow:.2f} s).\n\n")
        f.write("| figure | first sample | last sample | last 40 minutes: lowest | highest | change |\n|---|---|---|---|---|---|\n")
        for k in keys:
            vals = [r[k] for r in tail]
            if not vals:
                continue
            f.write(f"| {k} | {rows[0][k]} | {rows[-1][k]} | {min(vals)} | {max(vals)} | {vals[-1] - vals[0]:+d} |\n")
        if rows and rows[0]["pool"] and rows[-1]["pool"]:
            f.write("\nFree blocks of each pool, first and last sample:\n\n")
            f.write("| pool | block bytes | free at the first sample | free at the last sample | change |\n|---|---|---|---|---|\n")
            for number in sorted(rows[0]["pool"]):
                size, first = rows[0]["pool"][number]
                last = rows[-1]["pool"].get(number, (size, 0))[1]
                f.write(f"| {number} | {size} | {first} | {last} | {last - first:+d} |\n")
        f.write("\n![pools, heap, threads and descriptors over the session](" + os.path.basename(out) + ".png)\n\n")
        f.write("What the session did:\n\n")
        for stamp, text in events:
            f.write(f"- {stamp / 60:5.1f} min: {text}\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minutes", type=float, default=60.0)
    ap.add_argument("--sample", type=float, default=30.0, help="seconds between samples")
    ap.add_argument("--board", default=os.path.join(ROOT, "board-hour"))
    ap.add_argument("--build", default=os.path.join(ROOT, "build-run"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "hour-session"))
    ap.add_argument("--debug", action="store_true",
                    help="the sanitizer build of scripts/test (build/) instead of the optimised one (build-run/)")
    ap.add_argument("--netns", action="store_true", help="re-run itself in a network namespace of its own")
    args = ap.parse_args()
    if args.netns:
        argv = [a for a in sys.argv if a != "--netns"]
        return subprocess.call(["unshare", "-n", "sh", "-c", 'ip link set lo up; exec "$@"', "sh",
                                sys.executable] + argv)

    if args.debug and args.build == ap.get_default("build"):
        args.build = os.path.join(ROOT, "build")
    u = Unit(os.path.abspath(args.board), os.path.abspath(args.build))
    u.launch(fresh=True, debug=args.debug)
    u.log(f"unit starting (scripts/run{' --debug' if args.debug else ''} --fresh --nav-demo)")
    # The simulator is up once the quick set-up is done.
    ready = None
    end = time.monotonic() + 900
    while ready is None and time.monotonic() < end and u.alive():
        if os.path.exists(u.ctl):
            ready = u.wait_item("SQCD", lambda v: v == 1, 30)
        else:
            time.sleep(1)
    if ready is None:
        u.log("the unit did not reach the simulator")
        return 1
    u.wait_item("CSD0", lambda v: v == 1, 120)
    u.log("in the simulator, card in")

    rows = []
    session_start = time.monotonic()
    next_sample = session_start
    steps = [
        lambda: step_views(u),
        lambda: step_menus(u),
        lambda: step_mark(u),
        lambda: step_route(u, True),
        lambda: step_record_and_play(u, 15),
        lambda: step_snapshot(u),
        lambda: step_transducer(u, 2),
        lambda: step_route(u, False),
        lambda: step_transducer(u, 1),
        lambda: step_card(u),
        lambda: step_views(u),
    ]
    k = 0
    with open(args.out + ".csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["seconds", "heap", "pools", "threads", "fds", "menu_dump_seconds"])

        def sample():
            m = u.mem()
            line, took = u.active()
            if m is None or line is None:
                u.log(f"the unit did not answer (mem {m is not None}, menu dump {line is not None})")
                return
            row = {"t": time.monotonic() - session_start, "heap": m.get("heap", 0), "pools": m.get("pools", 0),
                   "threads": m.get("threads", 0), "fds": m.get("fds", 0), "dump": took, "pool": m.get("pool", {})}
            rows.append(row)
            w.writerow([f"{row['t']:.0f}", row["heap"], row["pools"], row["threads"], row["fds"], f"{took:.3f}"])
            f.flush()

        while time.monotonic() - session_start < args.minutes * 60 and u.alive():
            if time.monotonic() >= next_sample:
                sample()
                next_sample += args.sample
                continue
            steps[k % len(steps)]()
            k += 1
            # Between steps: the menus closed, the unit left to itself until the next sample is due
            # when the step was quick.
            u.close_menus()
        # A last sample with the menus closed, whatever step the time ran out in.
        if u.alive():
            u.close_menus()
            sample()
    alive = u.alive()
    u.log(f"session over after {(time.monotonic() - session_start) / 60:.1f} minutes; unit alive: {alive}")
    if alive:
        u.send("term")
        try:
            u.proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(u.proc.pid, signal.SIGKILL)
    figures(args.out, rows, u.events, args.minutes, "sanitizer (scripts/run --debug)" if args.debug else "optimised")
    plot(args.out, rows)
    return 0 if alive else 1


if __name__ == "__main__":
    sys.exit(main())
