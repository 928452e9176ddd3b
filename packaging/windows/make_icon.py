#!/usr/bin/env python3
"""Writes orvandis.ico: the product's icon (a light ring on a deep blue tile) at 16, 32 and 48 pixels,
drawn here so that the icon has a source. Usage: make_icon.py OUT.ico"""
import math
import struct
import sys


def pixel(size, x, y):
    # Coverage by 4x4 samples gives smooth edges at every size.
    tile = ring = 0
    for sy in range(4):
        for sx in range(4):
            px = (x + (sx + 0.5) / 4) / size * 2 - 1
            py = (y + (sy + 0.5) / 4) / size * 2 - 1
            corner = 0.35
            qx, qy = max(abs(px) - (1 - corner), 0), max(abs(py) - (1 - corner), 0)
            if math.hypot(qx, qy) <= corner * 0.98:
                tile += 1
                if 0.42 <= math.hypot(px, py) <= 0.66:
                    ring += 1
    tile, ring = tile / 16, ring / 16
    blue, light = (0x1d, 0x3f, 0x8a), (0xf2, 0xf5, 0xfa)
    r, g, b = (round(blue[i] * (1 - ring / max(tile, 1e-9)) + light[i] * ring / max(tile, 1e-9)) for i in range(3))
    return b, g, r, round(255 * tile)


def image(size):
    # A 32-bit DIB, rows bottom-up, then the 1-bit mask (all shown: the alpha channel decides).
    rows = b"".join(bytes(c for x in range(size) for c in pixel(size, x, y)) for y in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows), 0, 0, 0, 0)
    return header + rows + bytes(mask_row * size)


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


main()
