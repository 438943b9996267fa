#!/usr/bin/python3
"""Makes and checks GDI subset fonts with fontTools.

make SOURCE OUT TEXT [DTTF] [FAMILY]: OUT holds the glyphs of TEXT's
  characters (and .notdef) of SOURCE renumbered from 0, with a dttf table
  of their glyph ids in SOURCE; DTTF (comma separated, may be empty)
  replaces the table's ids; FAMILY renames the font.
check SOURCE EXPANDED TEXT: every character of TEXT maps in EXPANDED to
  the glyph id it has in SOURCE, with the same outline and advance; every
  table decompiles. Prints what differs, exits non-zero on a difference.
"""
import struct
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable


def make(source, out, text, dttf=None, family=None):
    full = TTFont(source)
    order = full.getGlyphOrder()
    cmap = full.getBestCmap()
    names = ['.notdef'] + [cmap[ord(c)] for c in text if ord(c) in cmap]
    options = subset.Options()
    options.notdef_outline = True
    options.name_IDs = ['*']
    options.layout_features = []
    options.drop_tables += ['GDEF', 'GPOS', 'GSUB', 'FFTM']
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=names)
    subsetter.subset(full)
    ids = [order.index(n) for n in full.getGlyphOrder()]
    if dttf:
        ids = [int(x) for x in dttf.split(',')]
    table = newTable('dttf')
    table.data = b'\0' * 18 + struct.pack('>%dH' % len(ids), *ids)
    full['dttf'] = table
    if family:
        for record in full['name'].names:
            if record.nameID in (1, 4, 16):
                record.string = family
            elif record.nameID == 6:
                record.string = family.replace(' ', '')
    full.save(out)


def check(source, expanded, text):
    full = TTFont(source)
    exp = TTFont(expanded)
    problems = []
    for tag in exp.keys():
        if tag == 'GlyphOrder':
            continue
        try:
            exp[tag]
        except Exception as e:  # noqa: BLE001
            problems.append('table %s: %s' % (tag, e))
    scmap, dcmap = full.getBestCmap(), exp.getBestCmap()
    sorder, dorder = full.getGlyphOrder(), exp.getGlyphOrder()
    for c in text:
        cp = ord(c)
        if cp not in dcmap:
            problems.append('U+%04X not mapped' % cp)
            continue
        sid, did = sorder.index(scmap[cp]), dorder.index(dcmap[cp])
        if sid != did:
            problems.append('U+%04X glyph %d, not %d' % (cp, did, sid))
            continue
        a, b = full['glyf'][scmap[cp]], exp['glyf'][dcmap[cp]]
        if list(a.getCoordinates(full['glyf'])[0]) != list(b.getCoordinates(exp['glyf'])[0]):
            problems.append('U+%04X outline differs' % cp)
        if full['hmtx'][scmap[cp]][0] != exp['hmtx'][dcmap[cp]][0]:
            problems.append('U+%04X advance differs' % cp)
    print('glyphs %d' % exp['maxp'].numGlyphs)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(*sys.argv[2:])
        sys.exit(0)
    sys.exit(check(*sys.argv[2:]))
