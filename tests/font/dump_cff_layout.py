#!/usr/bin/python3
"""Prints the layout of a bare CFF program, one fact a line.

usage: dump_cff_layout.py PROGRAM.cff
The program must decompile with fontTools and every glyph must draw. Lines:
  glyphs NAME...           the charset's glyph names (CIDs as cidNNNNN)
  charset FORMAT           the charset's format byte
  encoding BYTE...         the encoding data (none: "encoding none N", N the
                           predefined encoding's number)
  fdselect FORMAT          CID-keyed programs
  strings TEXT...          the String INDEX
  top KEY=VALUE...         Top DICT entries other than the offsets
  fds N                    font dicts of the FDArray
  five-byte offsets N      offset operands of the Top DICT in the five-byte form
"""
import io
import sys
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen

data = open(sys.argv[1], 'rb').read()
cff = CFFFontSet()
cff.decompile(io.BytesIO(data), None)
top = cff[cff.fontNames[0]]
glyphs = top.getGlyphOrder()
for name in glyphs:
    top.CharStrings[name].draw(RecordingPen())
print('glyphs', *glyphs)
raw = top.rawDict
print('charset', data[raw['charset']])
enc = raw.get('Encoding', 0)
if enc > 1:
    fmt, count = data[enc], data[enc + 1]
    size = 2 + (count if fmt & 0x7F == 0 else 2 * count)
    print('encoding', *data[enc:enc + size])
elif 'ROS' not in raw:
    print('encoding none', enc)
if 'FDSelect' in raw:
    print('fdselect', data[raw['FDSelect']])
    print('fds', len(top.FDArray))
print('strings', *cff.strings.strings)
offsets = ('charset', 'Encoding', 'CharStrings', 'Private', 'FDArray', 'FDSelect')
print('top', *['%s=%s' % (k, raw[k]) for k in sorted(raw) if k not in offsets])


# The Top DICT's bytes: walk the header, the Name INDEX and the Top DICT INDEX.
def index_at(pos):
    count = data[pos] << 8 | data[pos + 1]
    if count == 0:
        return [], pos + 2
    size = data[pos + 2]
    offs = []
    for i in range(count + 1):
        at = pos + 3 + i * size
        offs.append(int.from_bytes(data[at:at + size], 'big'))
    base = pos + 3 + (count + 1) * size - 1
    return [data[base + offs[i]:base + offs[i + 1]] for i in range(count)], base + offs[-1]


_, pos = index_at(data[2])
dicts, _ = index_at(pos)
d = dicts[0]
forms, operands, i = [], [], 0
while i < len(d):
    b = d[i]
    if b <= 21:
        op = (1200 + d[i + 1]) if b == 12 else b
        if op in (15, 16, 17, 18, 1236, 1237):
            forms.append(operands[-1])
        operands = []
        i += 2 if b == 12 else 1
        continue
    operands.append(b)
    if b == 30:
        i += 1
        while not (d[i] & 0xF == 0xF or d[i] >> 4 == 0xF):
            i += 1
        i += 1
        continue
    i += {28: 3, 29: 5}.get(b, 2 if 247 <= b <= 254 else 1)
print('five-byte offsets', forms.count(29))
