#!/usr/bin/python3
# Writes a small TrueType font (.notdef, space, A) whose name table holds
# exactly the records given, each on the Windows platform in US English.
#
# make_named_font.py OUT.ttf NAMEID=TEXT ...
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def main():
    path = sys.argv[1]
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    box = pen.glyph()
    font = FontBuilder(1000, isTTF=True)
    font.setupGlyphOrder([".notdef", "space", "A"])
    font.setupCharacterMap({0x20: "space", 0x41: "A"})
    font.setupGlyf({".notdef": box, "space": TTGlyphPen(None).glyph(), "A": box})
    font.setupHorizontalMetrics({".notdef": (500, 50), "space": (250, 0), "A": (500, 50)})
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
