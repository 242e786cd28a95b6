#!/usr/bin/env python3
"""Draws the product's logo, editor/art/logo.png: 394 x 96 pixels with alpha.

A sine ribbon in the accent colour whose tallest crests are pressed down, the
way the de-esser presses down sibilant peaks, over a faint bar. Pure Python
(zlib only), 4 x 4 supersampling, so anyone can regenerate it:

    python3 scripts/make_logo.py editor/art/logo.png
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 394, 96
ACCENT = (0x7E, 0xD4, 0xE6)      # the product's accent
HIGHLIGHT = (0x9F, 0xDF, 0xEC)   # accent brightened
BAR = (0x1A, 0x1E, 0x25)         # glass line colour
SUB = 4                          # samples per pixel side

MID = HEIGHT / 2.0
PERIOD = 56.0
CEILING = 30.0                   # crests flatten towards this height


def wave(x):
    """Ribbon centre height above MID at x, and its slope."""
    envelope = 40.0 * max(0.0, math.sin(math.pi * min(max(x, 0.0), WIDTH) / WIDTH)) ** 0.6
    raw = envelope * math.sin(2.0 * math.pi * (x - 8.0) / PERIOD)
    # a smooth knee: the taller a crest, the harder it is pressed down
    return CEILING * math.tanh(raw / CEILING)


def coverage_ribbon(px, py):
    y = wave(px)
    slope = (wave(px + 0.5) - wave(px - 0.5))
    dist = abs((MID - py) - y) / math.sqrt(1.0 + slope * slope)
    half = 5.0
    return max(0.0, min(1.0, half - dist + 0.5))


def coverage_bar(px, py):
    inside_x = 6.0 <= px <= WIDTH - 6.0
    return 1.0 if inside_x and abs(py - MID) <= 1.0 else 0.0


def main(path):
    rows = []
    for j in range(HEIGHT):
        row = bytearray([0])  # filter type none
        for i in range(WIDTH):
            ribbon = bar = 0.0
            for sj in range(SUB):
                for si in range(SUB):
                    px = i + (si + 0.5) / SUB
                    py = j + (sj + 0.5) / SUB
                    ribbon += coverage_ribbon(px, py)
                    bar += coverage_bar(px, py)
            ribbon /= SUB * SUB
            bar = bar / (SUB * SUB) * 0.8
            # colour of the ribbon runs from accent at the ends to highlight in the middle
            t = math.sin(math.pi * (i + 0.5) / WIDTH)
            colour = [a + (h - a) * t for a, h in zip(ACCENT, HIGHLIGHT)]
            alpha = ribbon + bar * (1.0 - ribbon)
            if alpha <= 0.0:
                row += bytes(4)
                continue
            mixed = [(c * ribbon + b * bar * (1.0 - ribbon)) / alpha for c, b in zip(colour, BAR)]
            row += bytes([int(round(v)) for v in mixed] + [int(round(alpha * 255))])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "editor/art/logo.png")
