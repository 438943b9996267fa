#!/usr/bin/python3
# Writes a TrueType font for GB2312 text: its (3,3) cmap maps the GB2312
# codes of U+4E2D and U+6587 to their glyphs, its Unicode cmaps (3,1) and
# (3,10) map those characters too, and also the Hangul syllables U+D6D0 and
# U+CEC4 whose values equal the two GB2312 codes. Every glyph has an advance
# of its own, so a width tells which glyph a code reached.
#
# make_double_byte_font.py OUT.ttf FAMILY
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

# glyph name, Unicode value, GB2312 code (0 for none), advance width
GLYPHS = [
    ("space", 0x20, 0x20, 250),
    ("a", 0x61, 0x61, 500),
    ("zhong", 0x4E2D, 0xD6D0, 600),
    ("wen", 0x6587, 0xCEC4, 700),
    ("hangulD6D0", 0xD6D0, 0, 300),
    ("hangulCEC4", 0xCEC4, 0, 400),
]


def box(width):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 600))
    pen.lineTo((width - 50, 600))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def subtable(fmt, encoding, mapping):
    table = CmapSubtable.newSubtable(fmt)
    table.platformID, table.platEncID, table.language = 3, encoding, 0
    table.cmap = mapping
    return table


def main():
    path, family = sys.argv[1], sys.argv[2]
    names = [".notdef"] + [g[0] for g in GLYPHS]
    font = FontBuilder(1000, isTTF=True)
    font.setupGlyphOrder(names)
    font.setupCharacterMap({g[1]: g[0] for g in GLYPHS})
    glyphs = {".notdef": box(500)}
    glyphs.update({g[0]: (TTGlyphPen(None).glyph() if g[0] == "space" else box(g[3])) for g in GLYPHS})
    font.setupGlyf(glyphs)
    metrics = {".notdef": (500, 50)}
    metrics.update({g[0]: (g[3], 50) for g in GLYPHS})
    font.setupHorizontalMetrics(metrics)
    font.setupHorizontalHeader(ascent=800, descent=-200)
    font.setupNameTable({"familyName": family, "styleName": "Regular"})
    font.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    font.setupPost()
    cmap = font.font["cmap"]
    unicode_map = {g[1]: g[0] for g in GLYPHS}
    cmap.tables = [t for t in cmap.tables if t.platformID == 3 and t.platEncID == 1]
    cmap.tables.append(subtable(2, 3, {g[2]: g[0] for g in GLYPHS if g[2]}))
    cmap.tables.append(subtable(12, 10, unicode_map))
    font.save(path)


if __name__ == "__main__":
    main()
