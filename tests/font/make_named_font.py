#!/usr/bin/python3
# Writes a small TrueType font (.notdef, space, A, all without outlines)
# whose name table holds exactly the records given, each on the Windows
# platform in US English.
#
# make_named_font.py OUT.ttf NAMEID=TEXT ...
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def main():
    path = sys.argv[1]
    empty = TTGlyphPen(None).glyph()
    font = FontBuilder(1000, isTTF=True)
    font.setupGlyphOrder([".notdef", "space", "A"])
    font.setupCharacterMap({0x20: "space", 0x41: "A"})
    font.setupGlyf({".notdef": empty, "space": empty, "A": empty})
    font.setupHorizontalMetrics({".notdef": (500, 0), "space": (250, 0), "A": (500, 0)})
    font.setupHorizontalHeader(ascent=800, descent=-200)
    font.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, fsType=0)
    font.setupPost()
    font.setupNameTable({})
    names = font.font["name"]
    names.names = []
    for arg in sys.argv[2:]:
        name_id, text = arg.split("=", 1)
        names.setName(text, int(name_id), 3, 1, 0x409)
    font.save(path)


if __name__ == "__main__":
    main()
