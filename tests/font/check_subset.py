#!/usr/bin/python3
"""Checks a TrueType subset against its source font with fontTools.

usage: check_subset.py SOURCE SUBSET CODEPOINTS(hex, comma separated)
Every table of the subset must decompile, and each listed character must map
to a glyph whose outline (composites resolved) and advance equal the
source's. Prints what differs and exits non-zero on a difference.
"""
import sys
from fontTools.ttLib import TTFont

src = TTFont(sys.argv[1])
sub = TTFont(sys.argv[2])
codes = [int(c, 16) for c in sys.argv[3].split(',') if c]
problems = []
for tag in sub.keys():
    if tag == 'GlyphOrder':
        continue
    try:
        sub[tag]
    except Exception as e:  # noqa: BLE001
        problems.append('table %s: %s' % (tag, e))
scmap = src.getBestCmap()
dcmap = sub.getBestCmap()
sglyf, dglyf = src['glyf'], sub['glyf']
for cp in codes:
    if cp not in scmap:
        problems.append('U+%04X not in source' % cp)
        continue
    if cp not in dcmap:
        problems.append('U+%04X not in subset' % cp)
        continue
    sn, dn = scmap[cp], dcmap[cp]
    a = sglyf[sn]
    b = dglyf[dn]
    ca, ea, fa = a.getCoordinates(sglyf)
    cb, eb, fb = b.getCoordinates(dglyf)
    if list(ca) != list(cb) or list(ea) != list(eb) or list(fa) != list(fb):
        problems.append('U+%04X outline differs (%s -> %s)' % (cp, sn, dn))
    if src['hmtx'][sn][0] != sub['hmtx'][dn][0]:
        problems.append('U+%04X advance %d != %d' % (cp, src['hmtx'][sn][0], sub['hmtx'][dn][0]))
if sub['maxp'].numGlyphs != len(sub.getGlyphOrder()):
    problems.append('maxp numGlyphs mismatch')
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
