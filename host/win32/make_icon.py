#!/usr/bin/env python3
"""Draws the program icon: one .ico with nine 32-bit PNG images (16 to 256 pixels).

The artwork is drawn here rather than kept as a binary: an orange rounded square with a white
gauge arc and needle, anti-aliased by 4x4 supersampling.
"""
import math
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]
ORANGE_TOP = (255, 138, 40)
ORANGE_BOTTOM = (230, 81, 0)


def coverage(size, x, y):
    """Returns (r, g, b, a) for pixel x, y of a size x size icon."""
    samples = 4
    acc = [0.0, 0.0, 0.0, 0.0]
    radius = 0.22 * size
    for sy in range(samples):
        for sx in range(samples):
            px = x + (sx + 0.5) / samples
            py = y + (sy + 0.5) / samples
            # Rounded square covering the whole icon.
            dx = max(radius - px, 0, px - (size - radius))
            dy = max(radius - py, 0, py - (size - radius))
            if dx * dx + dy * dy > radius * radius:
                continue
            t = py / size
            colour = [ORANGE_TOP[i] * (1 - t) + ORANGE_BOTTOM[i] * t for i in range(3)]
            # Gauge: an arc over 240 degrees and a needle from the centre.
            cx, cy = size / 2, size * 0.56
            r = math.hypot(px - cx, py - cy)
            angle = math.degrees(math.atan2(cy - py, px - cx))
            ring = abs(r - size * 0.30) < size * 0.055 and (angle > -30 or angle < -150)
            nx, ny = math.cos(math.radians(40)), -math.sin(math.radians(40))
            along = (px - cx) * nx + (py - cy) * ny
            across = abs((px - cx) * ny - (py - cy) * nx)
            needle = 0 <= along <= size * 0.27 and across < size * 0.045
            hub = r < size * 0.07
            if ring or needle or hub:
                colour = [255, 255, 255]
            acc[0] += colour[0]
            acc[1] += colour[1]
            acc[2] += colour[2]
            acc[3] += 255
    n = samples * samples
    a = acc[3] / n
    if a == 0:
        return (0, 0, 0, 0)
    covered = acc[3] / 255
    return tuple(int(round(c / covered)) for c in acc[:3]) + (int(round(a)),)


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            rows.extend(coverage(size, x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def main(out):
    images = [png(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
