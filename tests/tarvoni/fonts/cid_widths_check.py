#!/usr/bin/python3
# Reads the composite fonts of a PDF file with pikepdf and fontTools and
# prints, per descendant font, one line
#   "<BaseFont> top=<elements of /W> inner=<largest array inside /W> glyphs=<n> wrong=<m>"
# where wrong counts the glyphs of the embedded TrueType program (CIDs
# mapped by /CIDToGIDMap, Identity when absent) whose width from /W (or
# /DW, 1000 when absent) differs from the program's advance width scaled to
# 1000 units.
#
# cid_widths_check.py FILE.pdf
import io
import sys

import pikepdf
from fontTools.ttLib import TTFont


def widths_of(w_array):
    widths, i = {}, 0
    items = list(w_array)
    while i < len(items):
        first = int(items[i])
        if isinstance(items[i + 1], pikepdf.Array):
            for k, width in enumerate(items[i + 1]):
                widths.setdefault(first + k, float(width))
            i += 2
        else:
            for cid in range(first, int(items[i + 1]) + 1):
                widths.setdefault(cid, float(items[i + 2]))
            i += 3
    return widths


def main():
    with pikepdf.open(sys.argv[1]) as pdf:
        for obj in pdf.objects:
            if not isinstance(obj, pikepdf.Dictionary) or obj.get("/Subtype") != pikepdf.Name.CIDFontType2:
                continue
            w_array = obj.get("/W", pikepdf.Array())
            inner = max([len(x) for x in w_array if isinstance(x, pikepdf.Array)] or [0])
            widths = widths_of(w_array)
            default = float(obj.get("/DW", 1000))
            program = TTFont(io.BytesIO(obj.FontDescriptor.FontFile2.read_bytes()))
            scale = 1000.0 / program["head"].unitsPerEm
            advances = program["hmtx"].metrics
            order = program.getGlyphOrder()
            cid_to_gid = obj.get("/CIDToGIDMap")
            if isinstance(cid_to_gid, pikepdf.Stream):
                data = cid_to_gid.read_bytes()
                gids = {cid: (data[2 * cid] << 8) | data[2 * cid + 1] for cid in range(len(data) // 2)}
            else:
                gids = {gid: gid for gid in range(len(order))}
            wrong = 0
            for cid, gid in gids.items():
                if gid == 0 or gid >= len(order):
                    continue
                expected = round(advances[order[gid]][0] * scale)
                if abs(widths.get(cid, default) - expected) > 0.5:
                    wrong += 1
            print("%s top=%d inner=%d glyphs=%d wrong=%d" %
                  (obj.get("/BaseFont"), len(w_array), inner, len(order) - 1, wrong))


if __name__ == "__main__":
    main()
