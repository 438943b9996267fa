#!/usr/bin/env python3
"""Writes the code-page tables of the engine as C++ sources.

Run by a developer when the tables change, never by the build:

    python3 scripts/gen-codepage-tables.py source/foundation

Sources of the mappings (all on a stock Debian system):
  * single-byte code pages: Python's codecs, which agree byte for byte with
    glibc's iconv for every code page used here, with the few choices of the
    text conversion applied in the table functions; the fonts' tables are
    these with the fonts' own choices applied on top (see SINGLE_BYTE_FIXES);
  * ZapfDingbats: the Unicode mapping of X11's adobe-dingbats encoding file
    (derived from Adobe's data; package xfonts-encodings, in the X.Org font
    folder that pkg-config's fontutil names, package xfonts-utils);
  * MacExpert: Ghostscript's MacExpertEncoding vector (gs_mex_e.ps) and its
    Adobe Glyph List (gs_agl.ps);
  * CJK character sets: glibc's iconv (EUC-CN, EUC-JP, EUC-KR, EUC-TW, BIG5,
    BIG5-HKSCS, GBK, UHC, CP932, ISO-2022-CN-EXT), Python's big5 codec for
    plain Big5 and Perl's Encode (gb12345-raw) for GB 12345, with the
    engine's deviations applied (see the functions).
"""
import ctypes
import ctypes.util
import gzip
import re
import struct
import subprocess
import sys
import os

# ----------------------------------------------------------------- iconv
_libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv.restype = ctypes.c_size_t


class Iconv:
    def __init__(self, name):
        self.cd = _libc.iconv_open(b'UTF-32LE', name.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise SystemExit('iconv lacks ' + name)

    def decode(self, data):
        _libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(bytes(data), len(data))
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        inleft = ctypes.c_size_t(len(data))
        out = ctypes.create_string_buffer(4 * len(data) + 64)
        outp = ctypes.c_char_p(ctypes.addressof(out))
        outleft = ctypes.c_size_t(len(out))
        r = _libc.iconv(self.cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value:
            return None
        _libc.iconv(self.cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
        n = (len(out) - outleft.value) // 4
        return list(struct.unpack('<%dI' % n, out.raw[:4 * n]))

    def one(self, data):
        r = self.decode(data)
        return r[0] if r and len(r) == 1 else 0


def py_one(codec, data):
    try:
        s = bytes(data).decode(codec)
    except UnicodeDecodeError:
        return 0
    return ord(s) if len(s) == 1 else 0

# ----------------------------------------------------------------- single byte
WINDOWS = ['cp%d' % n for n in range(1250, 1259)]
ISO = ['iso8859_%d' % n for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16)]
DOS = ['cp%d' % n for n in (437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874)]


def codec_table(codec):
    t = []
    for b in range(256):
        t.append(b if b < 0x20 else py_one(codec, [b]))
    return t


def windows_table(codec):
    t = codec_table(codec)
    t[0x7F] = 0
    if codec == 'cp1252':  # undefined codes and DEL show the bullet, as WinAnsiEncoding does
        for b in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D):
            t[b] = 0x2022
    return t


def iso_table(codec):
    t = codec_table(codec)
    for b in range(0x7F, 0xA0):
        t[b] = 0
    if codec == 'iso8859_6':  # digits are the Arabic-Indic digits
        for b in range(0x30, 0x3A):
            t[b] = 0x0660 + b - 0x30
    return t


def dos_table(codec):
    t = codec_table(codec)
    if codec == 'cp864':  # the percent sign stays ASCII
        t[0x25] = 0x25
    return t


def mac_roman_table():
    t = codec_table('mac_roman')
    t[0xBD] = 0x2126
    t[0xCA] = 0x0020
    t[0xDB] = 0x00A4
    t[0xF0] = 0xFFFD
    return t


def x11_encoding_file(name):
    """An encoding file of the X.Org fonts, in the font folder their
    utilities name."""
    fonts = subprocess.run(['pkg-config', '--variable=fontrootdir', 'fontutil'],
                           capture_output=True, text=True, check=True).stdout.strip()
    return os.path.join(fonts, 'encodings', name)


def dingbats_table():
    t = list(range(0x20)) + [0] * 224
    with gzip.open(x11_encoding_file('adobe-dingbats.enc.gz'), 'rt') as f:
        text = f.read()
    section = text[text.index('STARTMAPPING unicode'):]
    for m in re.finditer(r'^0x([0-9A-Fa-f]+)\s+0x([0-9A-Fa-f]+)', section, re.M):
        b, u = int(m.group(1), 16), int(m.group(2), 16)
        if b >= 0x20:
            t[b] = u
    # codes the encoding gives no glyph keep their own value
    for b in [0x7F] + list(range(0x8E, 0xA1)) + [0xF0, 0xFF]:
        if t[b] == 0:
            t[b] = b
    return t


def gs_dir():
    base = '/usr/share/ghostscript'
    for v in sorted(os.listdir(base), reverse=True):
        p = os.path.join(base, v, 'Resource', 'Init')
        if os.path.exists(os.path.join(p, 'gs_mex_e.ps')):
            return p
    raise SystemExit('Ghostscript resources not found')


def mac_expert_table():
    d = gs_dir()
    agl = {}
    for line in open(os.path.join(d, 'gs_agl.ps'), encoding='latin-1'):
        m = re.match(r'/(\S+)\s+16#([0-9A-Fa-f]+)\s*$', line)
        if m and m.group(1) not in agl:
            agl[m.group(1)] = int(m.group(2), 16)
    text = open(os.path.join(d, 'gs_mex_e.ps'), encoding='latin-1').read()
    body = text[text.index('/MacExpertEncoding'):]
    body = re.sub(r'%[^\n]*', '', body)
    names = re.findall(r'/([A-Za-z0-9_.]+)', body)[1:257]
    assert len(names) == 256, len(names)
    t = list(range(0x20)) + [0] * 224
    for b in range(0x20, 256):
        n = names[b]
        if n != '.notdef':
            if n not in agl:
                raise SystemExit('glyph name without Unicode: ' + n)
            t[b] = agl[n]
    return t


def pdfdoc_table():
    t = list(range(256))
    for i, u in enumerate([0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC]):
        t[0x18 + i] = u
    t[0x7F] = 0
    hi = [0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212, 0x2030,
          0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
          0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E]
    for i, u in enumerate(hi):
        t[0x80 + i] = u
    t[0x9F] = 0
    t[0xA0] = 0x20AC
    return t


# The fonts' own choices, on top of the text-conversion tables: code page ->
# {code: UTF-16 value, 0 for "no character"}. Only the code pages listed here
# get a font table of their own; every other one shares the conversion table.
SINGLE_BYTE_FIXES = {
    'cp1250': {
        0xA0: 0x0020,  # the no-break space is drawn as a plain space
        # D with stroke is drawn with the Eth glyph, which every Latin-1 font
        # has and which looks the same in capitals; its small form goes along
        0xD0: 0x00D0,
        0xF0: 0x00F0,
    },
    'cp1253': {
        0xAA: 0x00AA,  # unassigned in the code page; the fonts keep the Latin-1 character
    },
    'cp1255': {
        0xAC: 0x00AD,  # the fonts read this code as the soft hyphen
    },
    'iso8859_2': {
        0xD0: 0x00D0,  # D with stroke drawn with the Eth glyph, as in Windows-1250
    },
    'iso8859_7': {
        # added by the 2003 edition (euro, drachma, ypogegrammeni); the fonts
        # keep the original edition, where these codes are unassigned
        0xA4: 0,
        0xA5: 0,
        0xAA: 0,
    },
    'iso8859_8': {
        # the invisible direction marks: nothing to draw, and the direction
        # of the text comes from the code page itself
        0xFD: 0,
        0xFE: 0,
    },
    'iso8859_15': {
        0xB5: 0x03BC,  # the micro sign as Greek mu, the same glyph
        0xB7: 0x2022,  # the middle dot as the bullet
    },
    'cp874': {
        0xA0: 0x0020,  # the no-break space is drawn as a plain space
    },
    'mac_roman': {
        # 0xDB (the currency sign of the original Mac OS Roman) comes from the
        # conversion table; the no-break space stays what Mac OS Roman says
        # (the conversion reads it as a plain space): fonts that draw it with
        # their space glyph map it themselves
        0xCA: 0x00A0,
        # mathematical signs and the Apple logo: PDF's MacRomanEncoding has no
        # glyph on these codes (text fonts lack them; they live in Symbol), so
        # they are no characters and show up in the missing-glyph report
        # instead of being drawn as whatever a reader puts there
        0xAD: 0, 0xB0: 0, 0xB2: 0, 0xB3: 0, 0xB6: 0, 0xB7: 0, 0xB8: 0, 0xB9: 0, 0xBA: 0,
        0xBD: 0, 0xC3: 0, 0xC5: 0, 0xC6: 0, 0xD7: 0, 0xF0: 0,
    },
    'hp_roman8': {
        0xA0: 0,       # not assigned in HP's own character set table
        # HP's names for these codes: overline, ring above, Greek mu, soft hyphen
        0xB0: 0x203E,
        0xB3: 0x02DA,
        0xF3: 0x03BC,
        0xF6: 0x00AD,
    },
}

# Code-page numbers of the code pages that can have font fixes.
CODE_PAGE_NUMBERS = dict([(c, i) for i, c in enumerate(WINDOWS)] + [(c, 9 + i) for i, c in enumerate(ISO)] +
                         [(c, 23 + i) for i, c in enumerate(DOS)] + [('mac_roman', 62), ('hp_roman8', 70)])


def font_tables(conversion):
    """(code-page number, table) for each code page whose font table differs
    from its conversion table (given by code-page number)."""
    out = []
    for codec, fixes in SINGLE_BYTE_FIXES.items():
        cp = CODE_PAGE_NUMBERS[codec]
        t = list(conversion[cp])
        for b, u in fixes.items():
            assert t[b] != u, '%s 0x%X is no fix' % (codec, b)
            t[b] = u
        out.append((cp, t))
    # The delete control 0x7F is no character for the fonts in any code page,
    # as in the Windows and ISO conversion tables; the DOS, Thai, Mac Roman
    # and Roman-8 ones read it as the control itself
    for cp in CODE_PAGE_NUMBERS.values():
        if conversion[cp][0x7F] != 0x7F:
            continue
        own = [t for c, t in out if c == cp]
        if own:
            own[0][0x7F] = 0
        else:
            t = list(conversion[cp])
            t[0x7F] = 0
            out.append((cp, t))
    return sorted(out)


def table_lines(t):
    return ['    ' + ', '.join(('0x%X' % v) if v else '0' for v in t[i:i + 12]) + ',' for i in range(0, 256, 12)]


def single_byte_tables():
    tables = [windows_table(c) for c in WINDOWS]
    tables += [iso_table(c) for c in ISO]
    tables.append(list(range(0x20)) + [0xF000 + b for b in range(0x20, 256)])
    tables += [dos_table(c) for c in DOS]
    tables.append(mac_roman_table())
    tables.append(dingbats_table())
    tables.append(mac_expert_table())
    tables.append(codec_table('hp_roman8'))
    tables.append(pdfdoc_table())
    assert len(tables) == 44
    return tables

# ----------------------------------------------------------------- CJK
R94 = range(0x21, 0x7F)
BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))   # 157
SJIS_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))   # 188
GBK_TRAILS = list(range(0x40, 0xFF))                               # 191
UHC_TRAILS = list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) + list(range(0x81, 0xFF))  # 178


def table94(fn):
    return [fn(r, c) for r in R94 for c in R94]


def gb2312():
    ic = Iconv('EUC-CN')
    return table94(lambda r, c: ic.one([r | 0x80, c | 0x80]))


def jisx0208():
    ic = Iconv('EUC-JP')
    t = table94(lambda r, c: ic.one([r | 0x80, c | 0x80]))
    t[(0x21 - 0x21) * 94 + (0x5D - 0x21)] = 0xFF0D  # minus sign as the full-width hyphen-minus
    return t


def jisx0212():
    ic = Iconv('EUC-JP')
    return table94(lambda r, c: ic.one([0x8F, r | 0x80, c | 0x80]))


def ksx1001():
    ic = Iconv('EUC-KR')
    t = table94(lambda r, c: ic.one([r | 0x80, c | 0x80]))
    t[(0x22 - 0x21) * 94 + (0x68 - 0x21)] = 0  # 2002 addition (U+327E) is not part of the set
    return t


def gb12345():
    import subprocess
    script = (r'use Encode; for my $r (0x21..0x7E) { for my $c (0x21..0x7E) {'
              r' my $s = eval { Encode::decode("gb12345-raw", pack("CC", $r, $c), Encode::FB_CROAK) };'
              r' print defined $s && length($s) == 1 ? sprintf("%X\n", ord $s) : "0\n"; } }')
    out = subprocess.run(['perl', '-e', script], check=True, capture_output=True, text=True).stdout.split()
    assert len(out) == 94 * 94
    return [int(x, 16) for x in out]


def isoir165():
    ic = Iconv('ISO-2022-CN-EXT')
    return table94(lambda r, c: ic.one(b'\x1b$)E\x0e' + bytes([r, c])))


def cns_plane(p):
    ic = Iconv('EUC-TW')
    return table94(lambda r, c: ic.one([0x8E, 0xA0 + p, r | 0x80, c | 0x80]))


def big5():
    # Plain Big5 as published: A140-C67E and C940-F9D5 (the area C6A1-C8FE
    # is read through the HKSCS table); seven codes whose published mappings
    # duplicate other codes are left unmapped.
    unmapped = {0xA15A, 0xA1C3, 0xA1C5, 0xA1FE, 0xA240, 0xA2CC, 0xA2CE}
    t = []
    for lead in range(0xA1, 0xFA):
        for trail in BIG5_TRAILS:
            code = lead << 8 | trail
            outside = code > 0xF9D5 or 0xC6A1 <= code <= 0xC8FE
            t.append(0 if code in unmapped or outside else py_one('big5', [lead, trail]))
    return t


def cp950():
    ic = Iconv('BIG5')  # glibc's Big5 is Microsoft's code page 950
    return [ic.one([lead, trail]) for lead in range(0xA1, 0xFA) for trail in BIG5_TRAILS]


HKSCS_PAIRS = {}


def hkscs():
    ic = Iconv('BIG5-HKSCS')
    t = []
    for lead in range(0x87, 0xFF):
        for trail in BIG5_TRAILS:
            r = ic.decode([lead, trail])
            if r and len(r) == 2:
                HKSCS_PAIRS[lead << 8 | trail] = r
                t.append(0)
            else:
                t.append(r[0] if r and len(r) == 1 else 0)
    return t


def cp932ext():
    ic = Iconv('CP932')
    return [ic.one([lead, trail]) for lead in (0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC) for trail in SJIS_TRAILS]


def gbk():
    ic = Iconv('GBK')
    return [ic.one([lead, trail]) for lead in range(0x81, 0xFF) for trail in GBK_TRAILS]


def uhc():
    ic = Iconv('UHC')
    t = []
    for lead in range(0x81, 0xC7):
        for trail in UHC_TRAILS:
            if lead >= 0xA1 and trail > 0xA0:
                t.append(0)  # KS X 1001 area
            else:
                t.append(ic.one([lead, trail]))
    return t

# ----------------------------------------------------------------- output
HEADER = '''// Generated by scripts/gen-codepage-tables.py; do not edit by hand.
// The script says where each mapping comes from.
'''


def emit_array(ctype, name, values, per=12):
    lines = ['const %s %s[%d] = {' % (ctype, name, len(values))]
    for i in range(0, len(values), per):
        lines.append('    ' + ', '.join(('0x%X' % v) if v else '0' for v in values[i:i + per]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def write(path, body):
    with open(path, 'w') as f:
        f.write(HEADER + '#include <cstdint>\n\n#include "foundation/drv_cjk_tables.h"\n#include "foundation/drv_codepage.h"\n\nnamespace DOCDRV {\n\n' + body +
                '\n\n} // namespace DOCDRV\n')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'source/foundation'
    sb = single_byte_tables()
    lines = ['const std::uint16_t CodePageTables[44][256] = {']
    for t in sb:
        lines += ['  {'] + table_lines(t) + ['  },']
    lines.append('};')
    numbered = dict(enumerate(sb[:39]))
    numbered.update({62: sb[39], 70: sb[42]})
    fonts = font_tables(numbered)
    lines += ['', 'const TFontCodePageTable FontCodePageTables[%d] = {' % len(fonts)]
    for cp, t in fonts:
        lines += ['  {%d, {' % cp] + table_lines(t) + ['  }},']
    lines.append('};')
    write(os.path.join(out, 'cp_tables_single_byte.cpp'), '\n'.join(lines))

    write(os.path.join(out, 'cjk_tables_chinese.cpp'), '\n\n'.join([
        emit_array('std::uint16_t', 'GB2312Table', gb2312()),
        emit_array('std::uint16_t', 'GB12345Table', gb12345()),
        emit_array('std::uint16_t', 'ISOIR165Table', isoir165()),
        emit_array('std::uint16_t', 'GBKTable', gbk()),
    ]))
    write(os.path.join(out, 'cjk_tables_japanese_korean.cpp'), '\n\n'.join([
        emit_array('std::uint16_t', 'JISX0208Table', jisx0208()),
        emit_array('std::uint16_t', 'JISX0212Table', jisx0212()),
        emit_array('std::uint16_t', 'CP932ExtTable', cp932ext()),
        emit_array('std::uint16_t', 'KSX1001Table', ksx1001()),
        emit_array('std::uint16_t', 'UHCTable', uhc()),
    ]))
    hk = hkscs()
    pairs = sorted(HKSCS_PAIRS.items())
    pair_lines = ['const THKSCSPair HKSCSPairs[%d] = {' % len(pairs)]
    for code, (a, b) in pairs:
        pair_lines.append('    {0x%04X, 0x%04X, 0x%04X},' % (code, a, b))
    pair_lines.append('};')
    write(os.path.join(out, 'cjk_tables_big5.cpp'), '\n\n'.join([
        emit_array('std::uint16_t', 'Big5Table', big5()),
        emit_array('std::uint16_t', 'CP950Table', cp950()),
        emit_array('std::uint32_t', 'HKSCSTable', hk),
        '\n'.join(pair_lines),
    ]))
    planes = []
    for p in (1, 2):
        t = cns_plane(p)
        assert max(t) <= 0xFFFF
        planes.append(emit_array('std::uint16_t', 'CNSPlane%dTable' % p, t))
    for p in (3, 4, 5, 6, 7, 15):
        planes.append(emit_array('std::uint32_t', 'CNSPlane%dTable' % p, cns_plane(p)))
    write(os.path.join(out, 'cjk_tables_cns11643.cpp'), '\n\n'.join(planes))


if __name__ == '__main__':
    main()
