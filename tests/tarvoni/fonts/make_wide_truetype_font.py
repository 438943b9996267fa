#!/usr/bin/python3
# Writes a TrueType font of COUNT glyphs (beside .notdef) mapped from
# U+4E00 on, each a plain bar, whose advance widths vary from glyph to glyph
# (200 + 7 x glyph id, modulo 600): no two neighbours share a width, so a
# subset of many of them needs a long width array in PDF. With "pairs" two
# neighbours share each width (glyphs 1 and 2, 3 and 4, ...), which PDF
# writes as many short ranges.
#
# make_wide_truetype_font.py OUT.ttf COUNT FAMILY [pairs]
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FIRST_CHAR = 0x4E00


def main():
    path, count, family = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    step = 2 if len(sys.argv) > 4 and sys.argv[4] == "pairs" else 1
    names = [".notdef"] + ["g%05d" % i for i in range(1, count + 1)]
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 500))
    pen.lineTo((150, 500))
    pen.lineTo((150, 0))
    pen.closePath()
    bar = pen.glyph()
    font = FontBuilder(1000, isTTF=True)
    font.setupGlyphOrder(names)
    font.setupCharacterMap({FIRST_CHAR + i - 1: names[i] for i in range(1, count + 1)})
    font.setupGlyf({name: bar for name in names})
    font.setupHorizontalMetrics({name: (200 + ((i + step - 1) // step * 7) % 600, 50) for i, name in enumerate(names)})
    font.setupHorizontalHeader(ascent=800, descent=-200)
    font.setupNameTable({"familyName": family, "styleName": "Regular"})
    font.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200, fsType=0)
    font.setupPost()
    font.save(path)


if __name__ == "__main__":
    main()
