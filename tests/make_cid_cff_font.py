#!/usr/bin/python3
# Writes a small OpenType font with a CID-keyed CFF program of the
# Adobe-Japan1 collection: the glyphs of the given characters, drawn from an
# installed TrueType font, stored under their Adobe-Japan1 CIDs (taken from
# a Unicode CMap of the collection) in glyph order, so that glyph ids and
# CIDs differ. Its cmap table maps the characters to the same glyphs.
# With more than one family, a font collection of one face each. With
# --identity the program is of the Adobe-Identity collection instead, its
# CIDs the glyph ids (as the Noto CJK fonts have it).
#
# make_cid_cff_font.py [--identity] SOURCE.ttf[:INDEX] UNICODE-CMAP OUT.otf|OUT.ttc FAMILY TEXT [FAMILY TEXT ...]
import re
import sys

from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTCollection, TTFont


def unicode_to_cid(cmap_path):
    """The CIDs of a UCS-2 CMap file (cidchar and cidrange entries)."""
    text = open(cmap_path, encoding="latin-1").read()
    cids = {}
    for block in re.findall(r"begincidchar(.*?)endcidchar", text, re.S):
        for code, cid in re.findall(r"<([0-9a-fA-F]+)>\s+(\d+)", block):
            cids.setdefault(int(code, 16), int(cid))
    for block in re.findall(r"begincidrange(.*?)endcidrange", text, re.S):
        for low, high, cid in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s+(\d+)", block):
            for code in range(int(low, 16), int(high, 16) + 1):
                cids.setdefault(code, int(cid) + code - int(low, 16))
    return cids


def make_face(src, cids, family, text, identity):
    glyph_set = src.getGlyphSet()
    src_cmap = src.getBestCmap()
    upem = src["head"].unitsPerEm

    chars = sorted({ord(c) for c in text if ord(c) in src_cmap and ord(c) in cids}, key=lambda c: cids[c])
    names = {c: "cid%05d" % (i + 1 if identity else cids[c]) for i, c in enumerate(chars)}
    order = [".notdef"] + [names[c] for c in chars]
    sources = [".notdef"] + [src_cmap[c] for c in chars]
    char_strings, advances = {}, {}
    for name, from_name in zip(order, sources):
        width = glyph_set[from_name].width
        pen = T2CharStringPen(width, glyph_set)
        glyph_set[from_name].draw(pen)
        char_strings[name] = pen.getCharString()
        advances[name] = (width, 0)

    fb = FontBuilder(upem, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(names)
    ps_name = family.replace(" ", "")
    fb.setupCFF(ps_name, {"FullName": family}, char_strings, {})
    fb.setupHorizontalMetrics(advances)
    fb.setupHorizontalHeader(ascent=int(upem * 0.88), descent=-int(upem * 0.12))
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "psName": ps_name})
    fb.setupOS2(sTypoAscender=int(upem * 0.88), sTypoDescender=-int(upem * 0.12), usWinAscent=int(upem * 0.88),
                usWinDescent=int(upem * 0.12), ulCodePageRange1=1 << 17)
    fb.setupPost(keepGlyphNames=False)

    # Turn the name-keyed program CID-keyed: one font dictionary holds the
    # private dictionary (its matrix the identity, as the top dictionary's
    # already scales the units), the charset gives each glyph its CID.
    cff = fb.font["CFF "].cff
    top = cff.topDictIndex[0]
    fd = FontDict()
    fd.setCFF2(False)
    fd.Private = top.Private
    fd.FontName = ps_name + "-Regular"
    fd.FontMatrix = [1, 0, 0, 1, 0, 0]
    fd_array = FDArrayIndex()
    fd_array.append(fd)
    top.FDArray = fd_array
    select = FDSelect()
    select.format = 3
    select.gidArray = [0] * len(order)
    top.FDSelect = select
    top.ROS = ("Adobe", "Identity", 0) if identity else ("Adobe", "Japan1", 6)
    top.CIDCount = len(order) if identity else 23058
    top.rawDict.pop("Private", None)
    if hasattr(top, "Private"):
        del top.Private
    return fb.font


def main():
    args = sys.argv[1:]
    identity = args[0] == "--identity"
    if identity:
        args = args[1:]
    source, cmap_path, out = args[:3]
    faces = args[3:]
    path, _, index = source.partition(":")
    src = TTFont(path, fontNumber=int(index or 0))
    cids = unicode_to_cid(cmap_path)
    fonts = [make_face(src, cids, faces[i], faces[i + 1], identity) for i in range(0, len(faces) - 1, 2)]
    if len(fonts) == 1:
        fonts[0].save(out)
        return
    collection = TTCollection()
    collection.fonts = fonts
    collection.save(out)


if __name__ == "__main__":
    main()
