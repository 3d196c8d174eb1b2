#!/usr/bin/env python3
"""Draws the panel's entry icons into the folder given: .ico files of a 16 and
a 32 pixel image, 32-bit with alpha. The build runs it.
  playing.ico  a green triangle pointing right
  paused.ico   two amber bars
  missing.ico  a red disc with a white cross"""
import math
import os
import struct
import sys


def coverage(inside, size, x, y, n=4):
    """The share of pixel (x, y) that `inside` covers, by n*n samples."""
    hits = 0
    for i in range(n):
        for j in range(n):
            u = (x + (i + 0.5) / n) / size
            v = (y + (j + 0.5) / n) / size
            hits += inside(u, v)
    return hits / (n * n)


def playing(u, v):
    # Triangle (0.22,0.15) (0.22,0.85) (0.85,0.5).
    if u < 0.22 or u > 0.85:
        return False
    half = 0.35 * (0.85 - u) / 0.63
    return abs(v - 0.5) <= half


def paused(u, v):
    return 0.15 <= v <= 0.85 and (0.2 <= u <= 0.42 or 0.58 <= u <= 0.8)


def missing_disc(u, v):
    return (u - 0.5) ** 2 + (v - 0.5) ** 2 <= 0.45 ** 2


def missing_cross(u, v):
    d1 = abs((u - 0.5) - (v - 0.5)) / math.sqrt(2)
    d2 = abs((u - 0.5) + (v - 0.5)) / math.sqrt(2)
    near = max(abs(u - 0.5), abs(v - 0.5)) <= 0.24
    return near and min(d1, d2) <= 0.07


def draw(size, layers):
    """Pixels bottom-up as BGRA rows; layers: (inside, (r, g, b)) painted in order."""
    rows = []
    for y in reversed(range(size)):
        row = b""
        for x in range(size):
            r = g = b = a = 0.0
            for inside, (lr, lg, lb) in layers:
                c = coverage(inside, size, x, y)
                if c == 0:
                    continue
                # "over" compositing, premultiplied internally.
                r = lr * c + r * (1 - c)
                g = lg * c + g * (1 - c)
                b = lb * c + b * (1 - c)
                a = c + a * (1 - c)
            if a > 0:
                row += bytes((round(b / a), round(g / a), round(r / a), round(a * 255)))
            else:
                row += bytes(4)
        rows.append(row)
    return b"".join(rows)


def image(size, layers):
    pixels = draw(size, layers)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def ico(layers):
    sizes = (16, 32)
    images = [image(s, layers) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


ICONS = {
    "playing.ico": [(playing, (30, 160, 50))],
    "paused.ico": [(paused, (230, 150, 20))],
    "missing.ico": [(missing_disc, (200, 30, 30)), (missing_cross, (255, 255, 255))],
}

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py FOLDER")
    for name, layers in ICONS.items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(ico(layers))
