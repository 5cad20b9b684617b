#!/usr/bin/env python3
"""How much of a region of a PNG differs from its most common colour.

  png_region.py FILE X0 Y0 X1 Y1   (fractions of the width and height, 0..1)

Prints "<share of pixels not of the commonest colour> <distinct colours>". Reads the 8-bit,
non-interlaced RGB and RGBA pictures that Qt writes, with the standard library alone.
"""
import struct
import sys
import zlib
from collections import Counter


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("only 8-bit non-interlaced RGB or RGBA")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main(argv):
    path = argv[1]
    x0, y0, x1, y1 = (float(v) for v in argv[2:6])
    width, height, channels, rows = read_png(path)
    counts = Counter()
    for y in range(int(y0 * height), int(y1 * height)):
        row = rows[y]
        for x in range(int(x0 * width), int(x1 * width)):
            counts[row[x * channels:x * channels + 3]] += 1
    total = sum(counts.values())
    common = counts.most_common(1)[0][1] if counts else 0
    print(f"{(total - common) / total if total else 0:.4f} {len(counts)}")


if __name__ == "__main__":
    main(sys.argv)
