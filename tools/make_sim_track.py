#!/usr/bin/env python3
"""Writes src/livemap/u_sim_track_data.inc: the simulator's built-in survey track.

A boat surveys a small lake area of about 165 m by 205 m: it leaves its start heading west,
runs north-south lines about 12 m apart with rounded turns, and comes back south to a point
some 40 m from where it began. Records are about 2.5 m apart (a few longer gaps, one of 13.7 m,
as when a fix is missed); depths come from a smooth bottom of two basins and a shoal.
The output is deterministic. Usage: make_sim_track.py OUTPUT
"""
import math
import random
import sys

LAT0, LAT1 = 57.824338, 57.826168
LON0, LON1 = 11.622705, 11.625493
MLAT = 111177.4733520388
MLON = MLAT * math.cos(math.radians(57.8253666))
HEAD = [(57.825268, 11.623562, 19.06), (57.825267, 11.623548, 19.09), (57.825265, 11.623531, 19.18)]
TAIL = [(57.825038, 11.623085, 20.37), (57.825023, 11.623093, 20.37), (57.824998, 11.623105, 20.58)]
COUNT = 1216
DEEP_AT, SHOAL_AT = 366, 919
DEEPEST, SHALLOWEST = 25.45, 7.69


def xy(lat, lon):
    return ((lon - LON0) * MLON, (lat - LAT0) * MLAT)


def latlon(x, y):
    return (LAT0 + y / MLAT, LON0 + x / MLON)


def arc(out, cx, cy, r, a0, a1):
    n = max(2, int(abs(a1 - a0) * r / 0.2))
    for k in range(1, n + 1):
        a = a0 + (a1 - a0) * k / n
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))


def line(out, x, y):
    a = out[-1]
    n = max(1, int(math.dist(a, (x, y)) / 0.2))
    for k in range(1, n + 1):
        out.append((a[0] + (x - a[0]) * k / n, a[1] + (y - a[1]) * k / n))


def route(spacing, lines, top, bottom):
    """West from the start, then north-south lines eastwards joined by half circles, then home
    along the north side and south to the end point."""
    start = xy(*HEAD[2][:2])
    end = xy(*TAIL[0][:2])
    x0 = 0.8
    r0 = 8.0
    out = [start]
    line(out, x0 + r0, start[1])
    arc(out, x0 + r0, start[1] + r0, r0, -math.pi / 2, -math.pi)
    x = x0
    half = spacing / 2
    for k in range(lines):
        north = k % 2 == 0
        high = 203.0 if k < 2 else top  # the first turn reaches the north shore
        line(out, x, high - half if north else bottom + half)
        if k == lines - 1:
            break
        if north:
            arc(out, x + half, high - half, half, math.pi, 0)
        else:
            arc(out, x + half, bottom + half, half, -math.pi, 0)
        x += spacing
    # The last line ends heading north: turn west and come home.
    r1 = 6.0
    arc(out, x - r1, top - half, r1, 0, math.pi / 2)
    r2 = 12.0
    yh = top - half + r1
    line(out, end[0] + r2, yh)
    arc(out, end[0] + r2, yh - r2, r2, math.pi / 2, math.pi)
    line(out, end[0], end[1])
    return out


def resample(path, steps):
    """Points along the path at the given arc-length steps (the path's end is the last)."""
    seg = [math.dist(a, b) for a, b in zip(path, path[1:])]
    total = sum(seg)
    scale = total / sum(steps)
    out = [path[0]]
    i, into = 0, 0.0
    for s in steps[:-1]:
        need = s * scale
        while i < len(seg) and into + need > seg[i]:
            need -= seg[i] - into
            i += 1
            into = 0.0
        into += need
        a, b = path[i], path[i + 1]
        t = into / seg[i]
        out.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
    out.append(path[-1])
    return out, scale


def bottom(x, y, deep, shoal):
    """A basin whose deepest point is at deep, a shoal whose top is at shoal, gentle swells."""
    d = 16.0
    d += 9.0 * math.exp(-(((x - deep[0]) / 40) ** 2 + ((y - deep[1]) / 45) ** 2))
    d += 3.0 * math.exp(-(((x - 40) / 35) ** 2 + ((y - 40) / 40) ** 2))
    d -= 8.5 * math.exp(-(((x - shoal[0]) / 30) ** 2 + ((y - shoal[1]) / 28) ** 2))
    d += 0.8 * math.sin(x / 17.0) * math.cos(y / 23.0)
    return d


def build():
    rnd = random.Random(1216)
    legs = COUNT - 1 - 4  # legs between record 2 and record 1213
    steps = []
    for _ in range(legs):
        r = rnd.random()
        if r < 0.08:
            steps.append(rnd.uniform(4.35, 6.0))
        else:
            steps.append(rnd.triangular(1.3, 3.9, 2.5))
    steps[700] = 13.7 * sorted(steps)[len(steps) // 2] / 2.5
    target = 2.5 / sorted(steps)[len(steps) // 2]
    best = None
    for lines in (13, 15, 17):
        spacing = (164.3 - 0.8) / (lines - 1)
        for top10 in range(1900, 2031, 5):
            path = route(spacing, lines, top10 / 10.0, 0.5)
            pts, scale = resample(path, steps)
            if best is None or abs(scale - target) < abs(best[1] - target):
                best = (pts, scale, spacing, top10, lines)
    print('spacing %.2f top %.1f lines %d scale %.3f target %.3f' % (best[2], best[3] / 10, best[4], best[1], target), file=sys.stderr)
    pts, scale = best[0], best[1]
    return pts, scale


def main():
    pts, scale = build()
    recs = [list(r) for r in HEAD]
    mid = pts[1:-1]
    for x, y in mid:
        lat, lon = latlon(x, y)
        recs.append([round(lat, 6), round(lon, 6), 0.0])
    recs += [list(r) for r in TAIL]
    assert len(recs) == COUNT, len(recs)
    # Extremes exactly on the area's bounds.
    for key, pick, value in ((0, max, LAT1), (0, min, LAT0), (1, max, LON1), (1, min, LON0)):
        i = pick(range(3, COUNT - 3), key=lambda k: recs[k][key])
        recs[i][key] = value
    # Depths from the bottom, blended into the fixed rows at both ends.
    deep = xy(*recs[DEEP_AT][:2])
    shoal = xy(*recs[SHOAL_AT][:2])
    for i in range(3, COUNT - 3):
        x, y = xy(recs[i][0], recs[i][1])
        d = bottom(x, y, deep, shoal)
        if i < 23:
            w = (i - 2) / 20.0
            d = (1 - w) * HEAD[2][2] + w * d
        if i > COUNT - 24:
            w = (COUNT - 3 - i) / 20.0
            d = (1 - w) * TAIL[0][2] + w * d
        recs[i][2] = d
    lo = min(recs[i][2] for i in range(3, COUNT - 3))
    hi = max(recs[i][2] for i in range(3, COUNT - 3))
    raw = [recs[i][2] for i in range(3, COUNT - 3)]

    def shaped(g):
        return [round(SHALLOWEST + 0.02 + ((d - lo) / (hi - lo)) ** g * (DEEPEST - SHALLOWEST - 0.04), 2) for d in raw]

    def mean(g):
        return (sum(shaped(g)) + sum(r[2] for r in HEAD + TAIL)) / COUNT

    g = min((k / 200.0 for k in range(140, 260)), key=lambda g: abs(mean(g) - 16.6))
    for i, d in zip(range(3, COUNT - 3), shaped(g)):
        recs[i][2] = d
    recs[DEEP_AT][2] = DEEPEST
    recs[SHOAL_AT][2] = SHALLOWEST
    check(recs)
    with open(sys.argv[1], 'w') as out:
        out.write('// Generated by tools/make_sim_track.py; do not edit.\n')
        out.write('// latitude, longitude (degrees), depth (m), in the order sailed\n')
        for lat, lon, d in recs:
            out.write(f'{{{lat:.6f}, {lon:.6f}, {d:.2f}}},\n')


def check(recs):
    lats = [r[0] for r in recs]
    lons = [r[1] for r in recs]
    deps = [r[2] for r in recs]
    gaps = [math.dist(xy(*a[:2]), xy(*b[:2])) for a, b in zip(recs, recs[1:])]
    sg = sorted(gaps)
    turns = []
    for a, b, c in zip(recs, recs[1:], recs[2:]):
        p, q, r = xy(*a[:2]), xy(*b[:2]), xy(*c[:2])
        u = (q[0] - p[0], q[1] - p[1])
        v = (r[0] - q[0], r[1] - q[1])
        cosang = (u[0] * v[0] + u[1] * v[1]) / (math.hypot(*u) * math.hypot(*v))
        turns.append(math.degrees(math.acos(max(-1, min(1, cosang)))))
    stats = {
        'lat': (min(lats), max(lats)), 'lon': (min(lons), max(lons)),
        'depth': (min(deps), max(deps), sum(deps) / len(deps)),
        'median gap': sg[len(sg) // 2], 'p90 gap': sg[int(0.9 * len(sg))], 'max gap': sg[-1],
        'length': sum(gaps), 'end to start': math.dist(xy(*recs[0][:2]), xy(*recs[-1][:2])),
        'sharpest turn': (max(turns), turns.index(max(turns)) + 1), 'distinct': len({(r[0], r[1]) for r in recs}),
        'deepest at': deps.index(max(deps)), 'shallowest at': deps.index(min(deps)),
    }
    for k, v in stats.items():
        print(f'{k}: {v}', file=sys.stderr)
    assert stats['lat'] == (LAT0, LAT1) and stats['lon'] == (LON0, LON1)
    assert stats['distinct'] == COUNT
    assert stats['sharpest turn'][0] < 90
    assert stats['deepest at'] == DEEP_AT and stats['shallowest at'] == SHOAL_AT
    assert deps.count(DEEPEST) == 1 and deps.count(SHALLOWEST) == 1


if __name__ == '__main__':
    main()
