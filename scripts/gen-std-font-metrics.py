#!/usr/bin/env python3
"""Generates source/tarvoni/fonts/pdf_std_font_data.cpp: glyph sets, advance widths
and kerning pairs of the 14 standard PDF fonts.

Widths and kerning pairs come from the metric-compatible URW base-35 fonts as
Debian ships them (package fonts-urw-base35): the AFM files beside their Type 1
programs, found through fontconfig.
Run from the repository root:

    python3 scripts/gen-std-font-metrics.py > source/tarvoni/fonts/pdf_std_font_data.cpp
"""
import os
import sys

from installed_fonts import font_folder

AFM_DIR = font_folder("Nimbus Sans:style=Regular", ".t1")

FONTS = [
    ("Courier", "NimbusMonoPS-Regular"), ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-Oblique", "NimbusMonoPS-Italic"), ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"),
    ("Helvetica", "NimbusSans-Regular"), ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-Oblique", "NimbusSans-Italic"), ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"),
    ("Times-Roman", "NimbusRoman-Regular"), ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-Italic", "NimbusRoman-Italic"), ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ("Symbol", "StandardSymbolsPS"), ("ZapfDingbats", "D050000L"),
]

TEXT_NAMES = """space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk plus comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft logicalnot .notdef registered macron degree plusminus twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis dotlessi Lslash lslash OE oe Scaron scaron Ydieresis Zcaron zcaron florin circumflex caron breve dotaccent ring ogonek tilde hungarumlaut endash emdash quoteleft quoteright quotesinglbase quotedblleft quotedblright quotedblbase dagger daggerdbl bullet ellipsis perthousand guilsinglleft guilsinglright fraction Euro trademark minus fi fl""".split()

TEXT_UNICODE = list(range(0x20, 0x7F)) + list(range(0xA1, 0x100)) + [
    0x0131, 0x0141, 0x0142, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E, 0x0192,
    0x02C6, 0x02C7, 0x02D8, 0x02D9, 0x02DA, 0x02DB, 0x02DC, 0x02DD, 0x2013, 0x2014, 0x2018,
    0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039,
    0x203A, 0x2044, 0x20AC, 0x2122, 0x2212, 0xFB01, 0xFB02]

SYMBOL_NAMES = ("""space exclam universal numbersign existential percent ampersand suchthat parenleft parenright asteriskmath plus comma minus period slash zero one two three four five six seven eight nine colon semicolon less equal greater question congruent Alpha Beta Chi Delta Epsilon Phi Gamma Eta Iota theta1 Kappa Lambda Mu Nu Omicron Pi Theta Rho Sigma Tau Upsilon sigma1 Omega Xi Psi Zeta bracketleft therefore bracketright perpendicular underscore radicalex alpha beta chi delta epsilon phi gamma eta iota phi1 kappa lambda mu nu omicron pi theta rho sigma tau upsilon omega1 omega xi psi zeta braceleft bar braceright similar""".split()
    + [".notdef"] * 33 + """Euro Upsilon1 minute lessequal fraction infinity florin club diamond heart spade arrowboth arrowleft arrowup arrowright arrowdown degree plusminus second greaterequal multiply proportional partialdiff bullet divide notequal equivalence approxequal ellipsis arrowvertex arrowhorizex carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus emptyset intersection union propersuperset reflexsuperset notsubset propersubset reflexsubset element notelement angle gradient registerserif copyrightserif trademarkserif product radical dotmath logicalnot logicaland logicalor arrowdblboth arrowdblleft arrowdblup arrowdblright arrowdbldown lozenge angleleft registersans copyrightsans trademarksans summation parenlefttp parenleftex parenleftbt bracketlefttp bracketleftex bracketleftbt bracelefttp braceleftmid braceleftbt braceex .notdef angleright integral integraltp integralex integralbt parenrighttp parenrightex parenrightbt bracketrighttp bracketrightex bracketrightbt bracerighttp bracerightmid bracerightbt apple""".split())

DINGBAT_NAMES = ("""space a1 a2 a202 a3 a4 a5 a119 a118 a117 a11 a12 a13 a14 a15 a16 a105 a17 a18 a19 a20 a21 a22 a23 a24 a25 a26 a27 a28 a6 a7 a8 a9 a10 a29 a30 a31 a32 a33 a34 a35 a36 a37 a38 a39 a40 a41 a42 a43 a44 a45 a46 a47 a48 a49 a50 a51 a52 a53 a54 a55 a56 a57 a58 a59 a60 a61 a62 a63 a64 a65 a66 a67 a68 a69 a70 a71 a72 a73 a74 a203 a75 a204 a76 a77 a78 a79 a81 a82 a83 a84 a97 a98 a99 a100 .notdef a89 a90 a93 a94 a91 a92 a205 a85 a206 a86 a87 a88 a95 a96""".split()
    + [".notdef"] * 19 + """a101 a102 a103 a104 a106 a107 a108 a112 a111 a110 a109 a120 a121 a122 a123 a124 a125 a126 a127 a128 a129 a130 a131 a132 a133 a134 a135 a136 a137 a138 a139 a140 a141 a142 a143 a144 a145 a146 a147 a148 a149 a150 a151 a152 a153 a154 a155 a156 a157 a158 a159 a160 a161 a163 a164 a196 a165 a192 a166 a167 a168 a169 a170 a171 a172 a173 a162 a174 a175 a176 a177 a178 a179 a193 a180 a199 a181 a200 a182 .notdef a201 a183 a184 a197 a185 a194 a198 a186 a195 a187 a188 a189 a190 a191 .notdef""".split())

assert len(TEXT_NAMES) == 230 and len(TEXT_UNICODE) == 230
assert len(SYMBOL_NAMES) == 224 and len(DINGBAT_NAMES) == 224

# The soft hyphen stands in the text glyph set without a glyph of its own;
# it is shown like the hyphen, so it gets the hyphen's advance.
NAME_FALLBACK = {".notdef": "hyphen"}


def read_afm(path):
    widths, kerns = {}, []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                widths[fields["N"]] = int(fields["WX"])
            elif line.startswith("KPX "):
                _, left, right, value = line.split()
                kerns.append((left, right, int(value)))
    return widths, kerns


def c_array(values, per_line=16):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def main():
    print("// Generated by scripts/gen-std-font-metrics.py from the URW base-35 AFM")
    print("// files of Debian's fonts-urw-base35 package. Do not edit by hand.")
    print("#include \"tarvoni/fonts/pdf_std_font_data.h\"\n")
    print("namespace Tarvoni {\nnamespace {\n")
    print("const char* const kTextGlyphNames[230] = {")
    print(c_array(['"%s"' % n for n in TEXT_NAMES], 8))
    print("};\n")
    print("const char* const kSymbolGlyphNames[224] = {")
    print(c_array(['"%s"' % n for n in SYMBOL_NAMES], 8))
    print("};\n")
    print("const char* const kDingbatGlyphNames[224] = {")
    print(c_array(['"%s"' % n for n in DINGBAT_NAMES], 8))
    print("};\n")
    print("const std::uint16_t kTextGlyphUnicodes[230] = {")
    print(c_array(["0x%04X" % u for u in TEXT_UNICODE], 10))
    print("};\n")
    print("const std::uint16_t kSymbolGlyphUnicodes[224] = {")
    print(c_array(["0x%04X" % (0xF020 + i) for i in range(224)], 10))
    print("};\n")

    width_tables = []  # distinct tables, shared where equal
    font_width_ref, font_kern_ref = [], []
    for index, (pdf_name, afm) in enumerate(FONTS):
        widths, kerns = read_afm(os.path.join(AFM_DIR, afm + ".afm"))
        names = TEXT_NAMES if index < 12 else SYMBOL_NAMES if index == 12 else DINGBAT_NAMES
        table = []
        for name in names:
            if name in NAME_FALLBACK and index < 12:
                table.append(widths[NAME_FALLBACK[name]])
            elif name == ".notdef":
                table.append(0)  # codes without a glyph advance by nothing
            elif name in widths:
                table.append(widths[name])
            else:
                sys.exit("%s: glyph %s missing" % (afm, name))
        if table in width_tables:
            font_width_ref.append(width_tables.index(table))
        else:
            width_tables.append(table)
            font_width_ref.append(len(width_tables) - 1)
        position = {n: i for i, n in enumerate(names) if n != ".notdef"}
        pairs = sorted({(position[l], position[r]): v for l, r, v in kerns
                        if l in position and r in position and v != 0}.items())
        print("const TStdKernPair kKern%d[] = {" % index)
        if pairs:
            print(c_array(["{%d, %d, %d}" % (l, r, v) for (l, r), v in pairs], 6))
        else:
            print("    {0, 0, 0},")
        print("};\n")
        font_kern_ref.append(len(pairs))
    for i, table in enumerate(width_tables):
        print("const std::uint16_t kWidths%d[%d] = {" % (i, len(table)))
        print(c_array(table))
        print("};\n")

    print("} // namespace\n")
    print("const TStdFontData kStdFontData[kStdFontCount] = {")
    for index in range(14):
        names, unis, count = ("kTextGlyphNames", "kTextGlyphUnicodes", 230)
        if index == 12:
            names, unis, count = ("kSymbolGlyphNames", "kSymbolGlyphUnicodes", 224)
        elif index == 13:
            names, unis, count = ("kDingbatGlyphNames", "kSymbolGlyphUnicodes", 224)
        print("    {kWidths%d, %s, %s, %d, kKern%d, %d}," % (
            font_width_ref[index], names, unis, count, index, font_kern_ref[index]))
    print("};\n")
    print("} // namespace Tarvoni")


if __name__ == "__main__":
    main()
