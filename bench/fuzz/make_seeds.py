#!/usr/bin/env python3
"""Small valid inputs for the structured fuzz targets (the row decoders, the
image reader, the metafile bitmaps and the Type 1 loader) and small hostile
documents for the import target, written into one folder per target:

    bench/fuzz/make_seeds.py OUT_DIR [CORPUS_DIR]

CORPUS_DIR (default /work/shared/corpus) supplies a JPEG, a JPEG 2000 file,
a PNG and raw fax data to wrap; without it those seeds are left out.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from installed_fonts import font_folder  # noqa: E402


def pattern(n, seed):
    x = seed * 2654435761 + 12345
    out = bytearray(n)
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (i // 13) & 0xFF if (i // 7) % 3 == 0 else (x >> 16) & 0xFF
    return bytes(out)


def run_length(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i + 1
        while j < len(data) and j - i < 128 and (j + 1 >= len(data) or data[j] != data[j + 1]):
            j += 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out + b"\x80")


def lzw(data, early=1):
    out, acc, nbits, width = bytearray(), 0, 0, 9

    def put(code):
        nonlocal acc, nbits
        acc = (acc << width) | code
        nbits += width
        while nbits >= 8:
            out.append((acc >> (nbits - 8)) & 0xFF)
            nbits -= 8
        acc &= (1 << nbits) - 1

    table, nxt = {}, 258
    put(256)
    w = None
    for c in data:
        if w is None:
            w = c
            continue
        if (w, c) in table:
            w = table[(w, c)]
            continue
        put(w)
        table[(w, c)] = nxt
        nxt += 1
        w = c
        reach = nxt - 1 + early
        width = 12 if reach >= 2048 else 11 if reach >= 1024 else 10 if reach >= 512 else 9
    if w is not None:
        put(w)
    put(257)
    if nbits:
        out.append((acc << (8 - nbits)) & 0xFF)
    return bytes(out)


def png_rows(data, row_bytes, filt):
    out = bytearray()
    for r in range(0, len(data), row_bytes):
        row = data[r:r + row_bytes]
        if filt == 2 and r:
            prev = data[r - row_bytes:r]
            row = bytes((a - b) & 0xFF for a, b in zip(row, prev))
        out.append(filt if (filt != 2 or r) else 0)
        out += row
    return bytes(out)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def scanline_seeds(corpus):
    """Head: filter, predictor|colors<<4, bits|flags<<4, columns(2), K,
    width-1(2), height-1(2), row mode, row delta, target, dest w, dest h, damaged."""

    def head(filt, pred, colors, bits, columns, k, w, h, target=2, dw=0, dh=0, flags=0):
        return bytes([filt, pred | colors << 4, bits | flags << 4, columns >> 8, columns & 0xFF, k & 0xFF,
                      (w - 1) >> 8, (w - 1) & 0xFF, (h - 1) >> 8, (h - 1) & 0xFF, 0, 0, target, dw, dh, 0])

    w, h = 16, 8
    pix = pattern(w * h, 1)
    rgb = pattern(w * h * 3, 2)
    seeds = {
        "raw_gray8": head(0, 0, 1, 3, w, 0, w, h) + pix,
        "runlength": head(1, 0, 1, 3, w, 0, w, h) + run_length(pix),
        "lzw": head(2, 0, 1, 3, w, 0, w, h, flags=1) + lzw(pix),
        "lzw_early0": head(2, 0, 1, 3, w, 0, w, h, flags=0) + lzw(pix, 0),
        "flate": head(3, 0, 1, 3, w, 0, w, h) + zlib.compress(pix),
        "flate_png_up_rgb": head(3, 4, 3, 3, w, 0, w, h, target=0) + zlib.compress(png_rows(rgb, w * 3, 2)),
        "flate_png_sub": head(3, 3, 1, 3, w, 0, w, h) + zlib.compress(png_rows(pix, w, 1)),
        "flate_tiff_1bit": head(3, 1, 1, 0, w * 8, 0, w * 8, h) + zlib.compress(pix),
        "flate_16bit": head(3, 0, 1, 4, w // 2, 0, w // 2, h) + zlib.compress(pix),
        "flate_scaled": head(3, 0, 1, 3, w, 0, w, h, dw=8, dh=8) + zlib.compress(pix),
    }
    jpeg = read(os.path.join(corpus, "images/jpeg/gdiplus-test.jpg"))
    if jpeg:
        seeds["dct"] = head(4, 0, 3, 3, 0, 0, 100, 68, target=0) + jpeg
        seeds["dct_small_dest"] = head(4, 0, 3, 3, 0, 0, 100, 68, target=2, dw=3, dh=3) + jpeg
    jp2 = read(os.path.join(corpus, "images/jp2/pdfium-gray.jp2"))
    if jp2:
        seeds["jpx"] = head(5, 0, 1, 3, 0, 0, 16, 16) + jp2
    fax = read(os.path.join(corpus, "images/ccitt/miniswhite-1c-1b.g3"))
    if fax:
        seeds["ccitt_g3"] = head(6, 0, 1, 0, 157, 0, 157, 151, flags=4) + fax
    return seeds


def ras_image_seeds(corpus):
    """Head of 32 bytes as the image reader target reads it."""

    def head(bits_idx, comps, space, target, flags, w, h, dw, dh, f1, f2, pred=0, pbits=0, decode=0,
             mask=None, mask_len=0, k=0, fax=0):
        b = bytearray(32)
        b[0] = bits_idx
        b[1] = comps | space << 3 | target << 5
        b[2] = flags
        b[3] = decode
        b[4], b[5] = (w - 1) >> 8, (w - 1) & 0xFF
        b[6], b[7] = (h - 1) >> 8, (h - 1) & 0xFF
        b[8], b[9] = dw - 1, dh - 1
        b[10], b[11] = f1, f2
        b[12], b[13] = pred, pbits
        b[14], b[15] = k & 0xFF, fax
        b[16] = 7
        if mask:
            b[17], b[18], b[19], b[20], b[21] = mask
        b[22], b[23] = mask_len >> 8, mask_len & 0xFF
        return bytes(b)

    w, h = 12, 10
    gray = pattern(w * h, 3)
    rgb = pattern(w * h * 3, 4)
    cmyk = pattern(w * h * 4, 5)
    bits1 = pattern((w + 7) // 8 * h, 6)
    mask = pattern(w * h, 7)
    seeds = {
        "gray8_raw": head(3, 1, 1, 2, 0, w, h, w, h, 0, 0) + gray,
        "rgb8_flate": head(3, 3, 2, 0, 0, w, h, 30, 30, 0, 1) + zlib.compress(rgb),
        "cmyk8_lzw_to_rgb": head(3, 4, 3, 0, 0, w, h, 5, 5, 0, 3) + lzw(cmyk),
        "rgb8_png_predictor": head(3, 3, 2, 1, 0, w, h, w, h, 0, 1, pred=0x34, pbits=3 | (w // 7) << 4)
        + zlib.compress(png_rows(rgb, w * 3, 2)),
        "stencil_runlength": head(0, 1, 0, 0, 1, w, h, 6, 6, 0, 2) + run_length(bits1),
        "bits1_inverted_hex": head(0, 1, 0, 2, 2, w, h, w, h, 4, 0) + bits1.hex().encode() + b">",
        "index4_lookup_alpha": head(2, 1, 0, 0, 8 | 16, w, h, w, h, 0, 0) + pattern((w + 1) // 2 * h, 8),
        "gray16_decode": head(4, 1, 1, 2, 0, w, h, w, h, 0, 0, decode=0x12) + pattern(w * h * 2, 9),
        "rgb_colorkey": head(3, 3, 2, 0, 4, w, h, w, h, 0, 0) + rgb,
        "gray2_flate_flate": head(1, 1, 1, 2, 0, w, h, w, h, 1, 1) + zlib.compress(zlib.compress(pattern(3 * h, 10))),
        "softmask_gray": head(3, 3, 2, 0, 0x20, w, h, w, h, 0, 0, mask=(3 | 1 << 4, w - 1, h - 1, 0, 0),
                              mask_len=len(mask)) + mask + rgb,
        "softmask_larger_flate": head(3, 1, 1, 2, 0x20 | 0x40, w, h, 20, 20, 0, 1,
                                      mask=(3 | 1 << 4, 2 * w - 1, 2 * h - 1, 1, 0),
                                      mask_len=len(zlib.compress(pattern(4 * w * h, 11))))
        + zlib.compress(pattern(4 * w * h, 11)) + zlib.compress(gray),
    }
    jpeg = read(os.path.join(corpus, "images/jpeg/gdiplus-test.jpg"))
    if jpeg:
        seeds["dct_rgb"] = head(3, 3, 2, 0, 0, 100, 68, 25, 17, 0, 6) + jpeg
    jp2 = read(os.path.join(corpus, "images/jp2/pdfium-gray.jp2"))
    if jp2:
        seeds["jpx_gray"] = head(3, 1, 1, 2, 0, 16, 16, 16, 16, 0, 7) + jp2
    fax = read(os.path.join(corpus, "images/ccitt/miniswhite-1c-1b.g3"))
    if fax:
        seeds["ccitt"] = head(0, 1, 0, 2, 0, 157, 151, 80, 80, 0, 8, fax=0x40 | 0x04) + fax
    return seeds


def dib(bpp, w, h, palette, rows, compression=0, header=40, masks=None, top_down=False):
    data = bytearray()
    if header == 12:
        data += struct.pack("<IHHHH", 12, w, h, 1, bpp)
    else:
        data += struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, 1, bpp, compression, len(rows),
                            2835, 2835, len(palette), 0)
        if masks:
            data += struct.pack("<III", *masks)
    for c in palette:
        data += bytes([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF]) + (b"" if header == 12 else b"\0")
    return bytes(data + rows)


def metafile_seeds(corpus):
    """Head of 24 record bytes, then the bitmap."""

    def head(op, setc=0xFFFFFF, clearc=0, rop=0, flags=0, kind=0, logical=0):
        return bytes([op, setc & 0xFF, (setc >> 8) & 0xFF, setc >> 16, clearc & 0xFF, (clearc >> 8) & 0xFF,
                      clearc >> 16, rop, flags, kind, logical, 0, 0, 0, 1, 0, 1, 0, 6, 0, 5, 0, 0, 0x80])

    w, h = 8, 4

    def rows(bpp):
        stride = (bpp * w + 31) // 32 * 4
        return pattern(stride * h, bpp)

    rle8 = bytes([3, 1, 0, 3, 7, 8, 9, 0, 2, 1, 1, 4, 2, 0, 0]) + bytes([8, 3, 0, 0, 8, 2, 0, 1])
    rle4 = bytes([8, 0x12, 0, 4, 0x34, 0x56, 0, 0, 8, 0x77, 0, 2, 1, 1, 6, 0xAB, 0, 1])
    seeds = {
        "mono": head(2) + dib(1, w, h, [0, 0xFFFFFF], rows(1)),
        "mono_bare_stencil": head(4, 0, 0xFFFFFF, 1, 1) + dib(1, w, h, [], rows(1)),
        "mono_colours_cmyk": head(11, 0x0000FF, 0xFF0000, 0, 0x10, 1) + dib(1, w, h, [], rows(1)),
        "mono_kind10": head(10, flags=2) + dib(1, w, h, [0xFFFFFF, 0], rows(1)),
        "index4": head(0) + dib(4, w, h, [0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF], rows(4)),
        "index8_logical": head(0, logical=4) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, 0, 0, 0, 4, 0)
        + struct.pack("<HHHH", 3, 2, 1, 0) + bytes(i % 4 for i in range(w * h)),
        "rgb555": head(0) + dib(16, w, h, [], rows(16)),
        "rgb565_bitfields": head(0) + dib(16, w, h, [], rows(16), 3, masks=(0xF800, 0x07E0, 0x001F)),
        "rgb24_flip": head(0, flags=2 | 4) + dib(24, w, h, [], rows(24)),
        "argb32_alpha": head(1, flags=0x20) + dib(32, w, h, [], rows(32)),
        "argb32_const_alpha": head(0, rop=3) + dib(32, w, h, [], rows(32), top_down=True),
        "rle8": head(0) + dib(8, w, h, [0x102030 * i & 0xFFFFFF for i in range(16)], rle8, 1),
        "rle4": head(0) + dib(4, w, h, [0x405060 * i & 0xFFFFFF for i in range(16)], rle4, 2),
        "core_header": head(0) + dib(8, w, h, [0x0000FF, 0x00FF00, 0xFF0000], rows(8), header=12),
    }
    jpeg = read(os.path.join(corpus, "images/jpeg/gdiplus-test.jpg"))
    if jpeg:
        seeds["bi_jpeg"] = head(0) + struct.pack("<IiiHHIIiiII", 40, 100, 68, 1, 0, 4, len(jpeg), 0, 0, 0, 0) + jpeg
    png = read(os.path.join(corpus, "images/png/pngsuite/basn4a08.png"))
    if png:
        seeds["bi_png_alpha"] = head(0) + struct.pack("<IiiHHIIiiII", 40, 32, 32, 1, 0, 5, len(png), 0, 0, 0, 0) + png
    return seeds


def type1_seeds(folder=None):
    """Packaged Type 1 programs behind the target's mode byte: binary as
    shipped, and as PFB segments; the embedded split takes the byte's share."""
    if folder is None:
        folder = font_folder("Nimbus Sans:style=Regular", ".t1")
    seeds = {}
    for name in ("NimbusSans-Regular", "D050000L", "StandardSymbolsPS"):
        path = os.path.join(folder, name + ".t1")
        if not os.path.exists(path):
            continue
        data = read(path)
        seeds[name] = b"\x80" + data
        eexec = data.find(b"eexec") + 6
        mark = data.rfind(b"cleartomark")
        end = mark
        while end > eexec and data[end - 1] in b"0\r\n":
            end -= 1
        pfb = b""
        for kind, part in ((1, data[:eexec]), (2, data[eexec:end]), (1, data[end:])):
            pfb += bytes([0x80, kind]) + struct.pack("<I", len(part)) + part
        seeds[name + ".pfb"] = b"\x01" + pfb + b"\x80\x03"
    return seeds


def make_pdf(objects, header=b"%PDF-1.7\n"):
    """A PDF of numbered object bodies with a cross-reference table."""
    out = bytearray(header)
    top = max(objects)
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (top + 1)
    for number in range(1, top + 1):
        out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (top + 1, xref)
    return bytes(out)


def stream(entries, data):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data)


def import_seeds():
    """Documents whose interactive objects lead back to themselves: outline,
    field parent, action, annotation, folder and layer loops; measures,
    viewports and collections with damaged values; named destinations that
    name each other and a name tree that holds itself."""
    pages = {2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
             5: stream(b"", b"0 0 1 rg 10 10 50 50 re f")}
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R %s >>"
    seeds = {}
    seeds["outline_loop.pdf"] = make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /OpenAction 20 0 R >>", **pages,
        3: page % b"/AA << /O 20 0 R >>", 4: page % b"",
        10: b"<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>",
        11: b"<< /Title (A) /Parent 10 0 R /Next 12 0 R /First 11 0 R /Dest [4 0 R /Fit] >>",
        12: b"<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 11 0 R /A 20 0 R >>",
        20: b"<< /S /GoTo /D [3 0 R /Fit] /Next [20 0 R 21 0 R] >>",
        21: b"<< /S /JavaScript /JS (1) /Next 20 0 R >>"})
    seeds["field_loop.pdf"] = make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>", **pages,
        3: page % b"/Annots [11 0 R 12 0 R]", 4: page % b"/Annots [13 0 R]",
        10: b"<< /T (top) /Kids [11 0 R 13 0 R] /Parent 11 0 R /FT /Tx >>",
        11: b"<< /T (a) /Parent 10 0 R /Kids [10 0 R] /Type /Annot /Subtype /Widget /Rect [0 0 50 20] /V (x) >>",
        12: b"<< /Type /Annot /Subtype /Link /Rect [0 50 50 70] /A << /S /GoTo /D [4 0 R /Fit] /Next 12 0 R >> "
            b"/Popup 14 0 R /IRT 12 0 R >>",
        13: b"<< /T (b) /Parent 13 0 R /FT /Btn /Type /Annot /Subtype /Widget /Rect [0 0 20 20] "
            b"/AA << /U 15 0 R >> >>",
        14: b"<< /Type /Annot /Subtype /Popup /Parent 12 0 R /Rect [0 0 10 10] >>",
        15: b"<< /S /SetOCGState /State [/ON 16 0 R] /Next 15 0 R >>",
        16: b"<< /Type /OCMD /OCGs 16 0 R /VE [/Not 16 0 R] >>"})
    seeds["portfolio_measure.pdf"] = make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R /Collection << /View /X /Folders 10 0 R /Sort << /S /a /A [1] >> "
           b"/Schema << /a << /Subtype /Q >> >> >> /Names << /EmbeddedFiles << /Names [(f) 13 0 R] >> >> >>",
        **pages,
        3: page % b"/VP [20 0 R 20 0 R]", 4: page % b"/VP [<< /Measure 21 0 R /PtData << /XPTS [[1] 2 [3 4]] >> >>]",
        10: b"<< /ID 0 /Child 11 0 R /Next 10 0 R /Parent 11 0 R >>",
        11: b"<< /ID 1 /Parent 10 0 R /Next 11 0 R /Child 10 0 R /CI << /a true /b << /D 1 /P 2 >> >> >>",
        13: b"<< /Type /Filespec /F (f) /EF << /F 14 0 R >> /CI 11 0 R >>",
        14: stream(b"/Type /EmbeddedFile", b"data"),
        20: b"<< /BBox [0 0 10 10] /Measure << /X [22 0 R 22 0 R] /Y 22 0 R /D (x) >> >>",
        21: b"<< /Subtype /GEO /GCS << >> /DCS 21 0 R /PDU /M >>",
        22: b"<< /U (in) /C 1 /D 1.5 /F /R >>"})
    seeds["named_dest_loop.pdf"] = make_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R /Dests << /first (second) /second /first /third [4 0 R /XYZ null 5] >> "
           b"/Names << /Dests 10 0 R >> /OpenAction << /S /GoTo /D (dest0) >> >>", **pages,
        3: page % b"", 4: page % b"",
        10: b"<< /Kids [11 0 R 10 0 R 12 0 R] >>",
        11: b"<< /Names [(dest0) << /D (Next) >> (Next) << /D << /D (dest0) >> >> (third) 3] >>",
        12: b"<< /Kids [11 0 R] /Names [(x) [3 0 R /FitR 1 2 3 4 5 6] (y) [-1 /Fit] (z) [2147483647 /FitH]] >>"})
    return seeds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else "/work/shared/corpus"
    for target, seeds in (("fuzz_scanline_decoder", scanline_seeds(corpus)),
                          ("fuzz_ras_image", ras_image_seeds(corpus)),
                          ("fuzz_metafile_bitmap", metafile_seeds(corpus)),
                          ("fuzz_font_type1", type1_seeds()),
                          ("fuzz_pdf_import", import_seeds())):
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        print(f"{folder}: {len(seeds)} seeds")


if __name__ == "__main__":
    main()
