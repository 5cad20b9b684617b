#!/usr/bin/env python3
"""Writes a web font (.woff) as a plain TrueType file, names and glyphs unchanged.

Windows' font loader takes TrueType and OpenType data only, so a .woff given to the
application's font database there is refused and its text falls back to another family.

Usage: font_as_truetype.py IN OUT
"""
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    font = TTFont(sys.argv[1])
    font.flavor = None
    font.save(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
