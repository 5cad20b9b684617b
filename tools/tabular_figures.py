#!/usr/bin/env python3
"""Writes a copy of a font whose default digits are its tabular ones.

Qt 6.4 cannot switch on a font feature, so the 'tnum' substitutions are applied to the
character map instead: every character that 'tnum' maps to another glyph is pointed at
that glyph. The copy gets its own family name ("<family> Tabular") so that it sits beside
the original, and is written as TrueType whatever the input (.ttf or .woff).

Usage: tabular_figures.py IN OUT
"""
import sys

from fontTools.ttLib import TTFont


def single_substitutions(font, feature_tag):
    """The glyph-to-glyph map of every single substitution under `feature_tag`."""
    mapping = {}
    if "GSUB" not in font:
        return mapping
    table = font["GSUB"].table
    if not table.FeatureList or not table.LookupList:
        return mapping
    lookups = set()
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag == feature_tag:
            lookups.update(record.Feature.LookupListIndex)
    for index in sorted(lookups):
        lookup = table.LookupList.Lookup[index]
        for sub in lookup.SubTable:
            # Extension lookups (type 7) wrap the real subtable.
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            if getattr(sub, "mapping", None):
                mapping.update(sub.mapping)
    return mapping


def rename(font, suffix):
    names = font["name"]
    family = names.getDebugName(16) or names.getDebugName(1)
    subfamily = names.getDebugName(17) or names.getDebugName(2) or "Regular"
    new_family = f"{family} {suffix}"
    for record in names.names:
        if record.nameID in (1, 16):
            record.string = new_family
        elif record.nameID == 4:
            record.string = f"{new_family} {subfamily}"
        elif record.nameID == 6:
            record.string = f"{new_family}-{subfamily}".replace(" ", "")
    return new_family


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, target = sys.argv[1], sys.argv[2]
    font = TTFont(source)
    tnum = single_substitutions(font, "tnum")
    digits = [ord(c) for c in "0123456789"]
    changed = 0
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, glyph in list(table.cmap.items()):
            if glyph in tnum:
                table.cmap[code] = tnum[glyph]
                changed += 1
    cmap = font.getBestCmap()
    widths = {font["hmtx"][cmap[d]][0] for d in digits if d in cmap}
    if len(widths) != 1:
        print(f"{source}: digits still differ in width after 'tnum': {sorted(widths)}", file=sys.stderr)
        return 1
    rename(font, "Tabular")
    font.flavor = None
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
