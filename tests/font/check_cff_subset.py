#!/usr/bin/python3
"""Checks a bare CFF subset against the OpenType font it was made from.

usage: check_cff_subset.py SOURCE.otf SUBSET.cff [--by-position] NAME...
The subset must decompile with fontTools and dump as ttx XML; its glyph i
(i = 1, 2, ...) must draw exactly like source glyph NAME number i, with the
same advance. A CID-keyed subset must map CID i to glyph i; a name-keyed one
must name glyph i NAME, unless --by-position says its glyphs are reached by
position (a name-keyed program used by CID). Prints what differs and exits
non-zero on a difference.
"""
import io
import sys
from fontTools.cffLib import CFFFontSet
from fontTools.misc.xmlWriter import XMLWriter
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

src = TTFont(sys.argv[1])
sglyphs = src.getGlyphSet()
cff = CFFFontSet()
with open(sys.argv[2], 'rb') as f:
    data = io.BytesIO(f.read())
cff.decompile(data, None)
cff.toXML(XMLWriter(io.StringIO()))  # what ttx writes; fails on damage
top = cff[cff.fontNames[0]]
order = top.charset
problems = []
if order[0] != '.notdef':
    problems.append('glyph 0 is %s' % order[0])
cid = hasattr(top, 'ROS')
names = sys.argv[3:]
by_position = bool(names) and names[0] == '--by-position'
if by_position:
    names = names[1:]
for i, name in enumerate(names, start=1):
    if i >= len(order):
        problems.append('subset has only %d glyphs' % len(order))
        break
    sub_name = order[i]
    if cid and sub_name != 'cid%05d' % i:
        problems.append('glyph %d has CID name %s' % (i, sub_name))
    if not cid and not by_position and sub_name != name:
        problems.append('glyph %d is named %s, not %s' % (i, sub_name, name))
    a, b = RecordingPen(), RecordingPen()
    sglyphs[name].draw(a)
    cs = top.CharStrings[sub_name]
    cs.draw(b)
    if a.value != b.value:
        problems.append('%s: outline differs' % name)
    if cs.width != sglyphs[name].width:
        problems.append('%s: width %s, source %s' % (name, cs.width, sglyphs[name].width))
print('\n'.join(problems))
sys.exit(1 if problems else 0)
