#!/usr/bin/env python3
"""Writes lirotag's icon: a price tag with a musical note, 16x16 and 32x32,
32-bit colour with an AND mask, so every Windows version shows it.

    make_icon.py OUTPUT.ico
"""
import struct
import sys

TAG = (0x2E, 0x8B, 0xE8)      # orange, as (B, G, R)
EDGE = (0x10, 0x50, 0xA0)     # darker rim
NOTE = (0x30, 0x20, 0x20)     # near black
HOLE = None                   # transparent


def pixel(x, y):
    """Colour of the pixel at (x, y) in a 32x32 design, or None (transparent).

    The tag points left: a rectangle from x=10 to 30 and a triangle from x=1 to
    10; a round hole near the point; the note sits on the rectangle.
    """
    top, bottom = 5, 26
    mid = (top + bottom) / 2
    in_rect = 10 <= x <= 30 and top <= y <= bottom
    half = (x - 1) * (bottom - top) / 2 / 9 if x >= 1 else -1
    in_point = 1 <= x < 10 and abs(y - mid) <= half
    if not (in_rect or in_point):
        return None
    if (x - 8) ** 2 + (y - mid) ** 2 <= 3:
        return HOLE
    # Note: an oval head at (17..21, 19..22) and a stem on its right edge with a flag.
    if ((x - 19) ** 2) / 6.0 + ((y - 20.5) ** 2) / 2.5 <= 1:
        return NOTE
    if x in (21, 22) and 9 <= y <= 20:
        return NOTE
    if 23 <= x <= 25 and 9 + (x - 23) <= y <= 11 + (x - 23):
        return NOTE
    rim = in_rect and (x in (10, 30) or y in (top, bottom))
    rim = rim or (in_point and abs(abs(y - mid) - half) < 1.2)
    return EDGE if rim else TAG


def image(size):
    scale = 32 // size
    rows = []
    mask_rows = []
    for y in range(size):
        row = b""
        bits = 0
        bitcount = 0
        mask = b""
        for x in range(size):
            c = pixel(x * scale + scale // 2, y * scale + scale // 2)
            if c is None:
                row += bytes((0, 0, 0, 0))
                bits = (bits << 1) | 1
            else:
                row += bytes((c[0], c[1], c[2], 255))
                bits = bits << 1
            bitcount += 1
            if bitcount == 8:
                mask += bytes((bits,))
                bits, bitcount = 0, 0
        while len(mask) % 4:
            mask += b"\0"
        rows.append(row)
        mask_rows.append(mask)
    # Bitmaps in an icon are stored bottom-up; the header counts XOR and AND
    # images together, hence twice the height.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(reversed(rows)) + b"".join(reversed(mask_rows))


def main():
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
