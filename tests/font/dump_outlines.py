#!/usr/bin/python3
"""Prints glyph outlines as fontTools draws them, one operation a line.

usage: dump_outlines.py FONT GLYPHNAME...
For each glyph: "G name glyph-id advance", then "M x y", "L x y",
"Q cx cy x y", "C x1 y1 x2 y2 x y" and "Z" lines, quadratic runs split into
single segments (implied on-curve points at the midpoints).
"""
import sys
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


class Lines(BasePen):
    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.out = []

    def _moveTo(self, p):
        self.out.append('M %.3f %.3f' % p)

    def _lineTo(self, p):
        self.out.append('L %.3f %.3f' % p)

    def _qCurveToOne(self, c, p):
        self.out.append('Q %.3f %.3f %.3f %.3f' % (c + p))

    def _curveToOne(self, c1, c2, p):
        self.out.append('C %.3f %.3f %.3f %.3f %.3f %.3f' % (c1 + c2 + p))

    def _closePath(self):
        self.out.append('Z')

    def _endPath(self):
        self.out.append('Z')


font = TTFont(sys.argv[1])
glyphs = font.getGlyphSet()
for name in sys.argv[2:]:
    pen = Lines(glyphs)
    glyphs[name].draw(pen)
    print('G %s %d %d' % (name, font.getGlyphID(name), glyphs[name].width))
    if pen.out:
        print('\n'.join(pen.out))
