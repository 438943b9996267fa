#!/usr/bin/python3
"""Prints one cmap subtable of a font as 'codepoint glyph-id' lines.

usage: dump_cmap.py FONT TTC-INDEX PLATFORM ENCODING OUT
"""
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)
sub = font['cmap'].getcmap(int(sys.argv[3]), int(sys.argv[4]))
with open(sys.argv[5], 'w') as out:
    for cp, name in sorted(sub.cmap.items()):
        out.write('%d %d\n' % (cp, font.getGlyphID(name)))
