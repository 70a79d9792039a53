#!/usr/bin/env python3
"""Draws the three start-up pictures of this folder (our own artwork for this project):

  startup_picture.png  1024 x 600  the full-screen start-up picture: a boat at dusk with its
                                   sonar cone, fish arches and the bottom below it
  model_name.png        264 x 72   the model-name picture: the family word in block letters
  cursor_key.png         72 x 72   the cursor pad with its right arrow lit

Run it from anywhere: python3 draw.py. It needs nothing but the Python standard library and
writes 8-bit RGBA PNGs, which tools/icongen turns into the program's IMAGE32 and ICONs. The
pictures are flat-coloured pixel art on purpose: the start-up picture is stored run-length
coded, and long runs of one colour keep it small.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, rows):
    """rows: top row first, each a bytearray of width * 4 RGBA bytes."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    """RGBA pixels addressed with y pointing UP (y 0 is the bottom row), as the unit draws."""

    def __init__(self, width, height, rgba=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [list(rgba) for _ in range(width * height)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def put(self, x, y, rgb, alpha=255):
        if not self.inside(x, y):
            return
        p = self.px[y * self.w + x]
        if alpha >= 255 or p[3] == 0:
            p[0], p[1], p[2], p[3] = rgb[0], rgb[1], rgb[2], max(alpha, p[3]) if p[3] else alpha
            return
        a = alpha / 255.0
        for i in range(3):
            p[i] = int(round(rgb[i] * a + p[i] * (1 - a)))
        p[3] = max(p[3], alpha)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def rect(self, x0, y0, x1, y1, rgb, alpha=255):
        for y in range(max(y0, 0), min(y1, self.h - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.w - 1) + 1):
                self.put(x, y, rgb, alpha)

    def rows(self):
        out = []
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(self.w):
                row += bytes(self.px[y * self.w + x])
            out.append(row)
        return out

    def save(self, name):
        write_png(os.path.join(HERE, name), self.w, self.h, self.rows())


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def mix(a, b, t):
    return lerp(a, b, t)


# ---- the start-up picture -----------------------------------------------------------------

W, H = 1024, 600
HORIZON = 400
SURFACE_LOW = 330

SKY_TOP = (8, 14, 40)
SKY_MID = (52, 40, 92)
SKY_GLOW = (224, 128, 72)
SEA_TOP = (24, 74, 104)
SEA_LOW = (14, 52, 80)
DEEP = (3, 10, 22)
SUN = (252, 196, 96)


class Lcg:
    """A fixed pseudo-random sequence, so every run draws the same picture."""

    def __init__(self, seed):
        self.s = seed

    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s % n


def band_colour(y):
    """The flat colour of row y: sky, sea surface and water in bands."""
    if y >= HORIZON:
        t = (y - HORIZON) / (H - 1 - HORIZON)
        band = int(t * 12) / 12.0
        if band < 0.25:
            return mix(SKY_GLOW, SKY_MID, band / 0.25)
        return mix(SKY_MID, SKY_TOP, (band - 0.25) / 0.75)
    if y >= SURFACE_LOW:
        band = int((HORIZON - y) / (HORIZON - SURFACE_LOW) * 5) / 5.0
        return mix(SEA_TOP, SEA_LOW, band)
    band = int((SURFACE_LOW - y) / SURFACE_LOW * 10) / 10.0
    return mix(SEA_LOW, DEEP, band)


def seabed_height(x):
    return int(46 + 22 * math.sin(x / 91.0) + 11 * math.sin(x / 37.0 + 1.3) + 5 * math.sin(x / 13.0))


def draw_startup_picture():
    c = Canvas(W, H)
    for y in range(H):
        col = band_colour(y)
        for x in range(W):
            c.px[y * W + x] = [col[0], col[1], col[2], 255]

    rnd = Lcg(20240611)
    # Stars in the upper sky.
    for _ in range(90):
        x, y = rnd.next(W), 470 + rnd.next(H - 470)
        c.put(x, y, (200, 210, 240) if rnd.next(3) else (255, 240, 200))

    # The sun sinking behind the horizon, and its reflection.
    sx, r = 770, 46
    for y in range(HORIZON, HORIZON + r + 1):
        half = int(math.sqrt(max(r * r - (y - HORIZON) ** 2, 0)))
        for x in range(sx - half, sx + half + 1):
            c.put(x, y, SUN)
    for i in range(12):
        y = HORIZON - 4 - i * 6
        half = max(6, 40 - i * 3 - rnd.next(6))
        c.rect(sx - half, y, sx + half, y + 1, mix(SUN, SEA_TOP, 0.15 + i * 0.06))

    # Wave dashes on the surface.
    for _ in range(140):
        y = SURFACE_LOW + 6 + rnd.next(HORIZON - SURFACE_LOW - 10)
        x = rnd.next(W)
        length = 8 + rnd.next(26)
        c.rect(x, y, x + length, y, mix(band_colour(y), (120, 180, 200), 0.35))

    # The sonar cone below the boat: lighter water, range rings, fish arches, bottom echo.
    tx, ty = 262, 384
    half_angle = math.radians(21)
    for y in range(0, ty):
        depth = ty - y
        half = int(depth * math.tan(half_angle))
        for x in range(tx - half, tx + half + 1):
            if 0 <= x < W:
                c.put(x, y, (70, 170, 200), 52)
    for ring in range(60, 400, 60):
        for y in range(0, ty):
            depth = ty - y
            half = int(depth * math.tan(half_angle))
            for x in range(tx - half, tx + half + 1):
                d = math.hypot(x - tx, y - ty)
                if ring - 1 <= d < ring + 1:
                    c.put(x, y, (110, 200, 220), 150)
    for (fx, fy, fw) in ((236, 262, 22), (292, 214, 26), (250, 150, 18), (300, 118, 20)):
        for dx in range(-fw, fw + 1):
            y = fy - int(round(5.0 * (dx / fw) ** 2 * 1.6))
            c.rect(fx + dx, y, fx + dx, y + 2, (246, 176, 60))

    # The bottom: rock and sand under a bright edge, with the echo in the cone.
    for x in range(W):
        top = seabed_height(x)
        in_cone = abs(x - tx) <= int((ty - top) * math.tan(half_angle))
        for y in range(0, top + 1):
            depth = top - y
            if depth < 3:
                colour = (214, 128, 64) if in_cone else (128, 104, 66)
            elif depth < 9 and in_cone:
                colour = (160, 72, 40)
            else:
                band = int(min(depth / 40.0, 1.0) * 4) / 4.0
                colour = mix((78, 62, 42), (36, 28, 20), band)
            c.put(x, y, colour)

    # The boat, bow to the right, on the waterline.
    hull = (22, 26, 34)
    for y in range(384, 404):
        t = (y - 384) / 19.0
        left = int(196 - 16 * t)
        right = int(318 + 28 * t)
        c.rect(left, y, right, y, hull)
    c.rect(184, 398, 344, 399, (226, 232, 236))
    c.rect(214, 404, 276, 428, hull)
    c.rect(220, 414, 236, 424, (120, 170, 200))
    c.rect(242, 414, 270, 424, (120, 170, 200))
    c.rect(276, 404, 300, 418, hull)
    c.rect(246, 428, 247, 470, hull)
    c.rect(240, 456, 253, 457, hull)
    c.put(246, 471, (240, 80, 60))
    c.put(247, 471, (240, 80, 60))
    # Its wake.
    for i in range(8):
        y = 386 + (i % 3) * 3
        x = 176 - i * 16
        c.rect(x - 10, y, x, y, (170, 210, 220))
    c.save("startup_picture.png")


# ---- the model-name picture ---------------------------------------------------------------

LETTERS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}


def draw_model_name():
    word = "TORVA"
    cell, gap = 8, 12
    w, h = 264, 72
    c = Canvas(w, h)
    text_w = len(word) * 5 * cell + (len(word) - 1) * gap
    left = (w - text_w) // 2
    top = h - 4  # the letters' top row, y up
    ink = (242, 246, 250)
    shade = (10, 30, 60)
    blocks = []
    for i, ch in enumerate(word):
        x0 = left + i * (5 * cell + gap)
        for r, line in enumerate(LETTERS[ch]):
            for col, mark in enumerate(line):
                if mark == "#":
                    bx, by = x0 + col * cell, top - (r + 1) * cell
                    blocks.append((bx, by))
    # Shadow first, then the letters with a lighter top edge on each block.
    shadow = set()
    for bx, by in blocks:
        for y in range(by - 3, by + cell - 3):
            for x in range(bx + 3, bx + cell + 3):
                shadow.add((x, y))
    for x, y in sorted(shadow):
        c.put(x, y, shade, 190)
    for bx, by in blocks:
        c.rect(bx, by, bx + cell - 1, by + cell - 1, ink)
    # A sonar wave under the word.
    for x in range(left, left + text_w):
        y = int(round(4 + 2.5 * math.sin((x - left) / 9.0)))
        c.rect(x, y, x, y + 1, (76, 196, 226))
    c.save("model_name.png")


# ---- the cursor-key picture ---------------------------------------------------------------


def coverage(inside, x, y, n=4):
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / float(n * n)


def draw_cursor_key():
    size = 72
    c = Canvas(size, size)
    cx = cy = size / 2.0

    def disc(r):
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def triangle(points):
        (ax, ay), (bx, by), (qx, qy) = points

        def inside(x, y):
            d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
            d2 = (x - qx) * (by - qy) - (bx - qx) * (y - qy)
            d3 = (x - ax) * (qy - ay) - (qx - ax) * (y - ay)
            neg = d1 < 0 or d2 < 0 or d3 < 0
            pos = d1 > 0 or d2 > 0 or d3 > 0
            return not (neg and pos)

        return inside

    layers = [
        (disc(35.5), (20, 22, 26)),
        (disc(33.5), (96, 104, 112)),
        (disc(30.0), (66, 72, 80)),
        (disc(9.0), (44, 48, 54)),
    ]
    arrows = {
        "N": [(cx - 9, cy + 13), (cx + 9, cy + 13), (cx, cy + 26)],
        "S": [(cx - 9, cy - 13), (cx + 9, cy - 13), (cx, cy - 26)],
        "W": [(cx - 13, cy - 9), (cx - 13, cy + 9), (cx - 26, cy)],
        "E": [(cx + 13, cy - 9), (cx + 13, cy + 9), (cx + 26, cy)],
    }
    for name, pts in arrows.items():
        layers.append((triangle(pts), (250, 180, 40) if name == "E" else (190, 196, 204)))
    for y in range(size):
        for x in range(size):
            for inside, rgb in layers:
                a = coverage(inside, x, y)
                if a > 0:
                    c.put(x, y, rgb, int(round(a * 255)))
    c.save("cursor_key.png")


if __name__ == "__main__":
    draw_startup_picture()
    draw_model_name()
    draw_cursor_key()
