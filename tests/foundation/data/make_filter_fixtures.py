#!/usr/bin/env python3
"""Writes filters.pdf: one stream per filter chain the engine decodes, encoded
here with independent encoders so that qpdf can serve as the reference
decoder. Run again only when the set of cases changes; the output is kept."""
import base64
import random
import subprocess
import sys
import zlib


def lzw_encode(data, early=1):
    table = {bytes([i]): i for i in range(256)}
    # The decoder defines each entry one code after the encoder, so the
    # encoder widens its codes one entry later than the decoder's rule reads.
    next_code, width = 258, 9
    bits, nbits, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits = (bits << width) | code
        nbits += width
        while nbits >= 8:
            nbits -= 8
            out.append((bits >> nbits) & 0xFF)

    emit(256)
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code + early >= 4096:
                emit(256)
                table = {bytes([i]): i for i in range(256)}
                next_code, width = 258, 9
            elif next_code + early > 2048:
                width = 12
            elif next_code + early > 1024:
                width = 11
            elif next_code + early > 512:
                width = 10
        w = bytes([b])
    if w:
        emit(table[w])
    emit(257)
    if nbits:
        out.append((bits << (8 - nbits)) & 0xFF)
    return bytes(out)


def runlength_encode(data):
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i
        while j < len(data) and j - i < 128 and not (j + 1 < len(data) and data[j] == data[j + 1]):
            j += 1
        if j == i:
            j = i + 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out) + b"\x80"


def png_predict(rows, bpp):
    out, prev = bytearray(), bytes(len(rows[0]))
    for n, row in enumerate(rows):
        tag = n % 5
        enc = bytearray()
        for k, x in enumerate(row):
            a = row[k - bpp] if k >= bpp else 0
            b = prev[k]
            c = prev[k - bpp] if k >= bpp else 0
            if tag == 0:
                p = 0
            elif tag == 1:
                p = a
            elif tag == 2:
                p = b
            elif tag == 3:
                p = (a + b) // 2
            else:
                pp = a + b - c
                pa, pb, pc = abs(pp - a), abs(pp - b), abs(pp - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            enc.append((x - p) & 0xFF)
        out += bytes([tag]) + enc
        prev = row
    return bytes(out)


def tiff_predict(rows, bits, colors):
    out = bytearray()
    for row in rows:
        if bits == 8:
            enc = bytearray(row)
            for k in range(len(row) - 1, colors - 1, -1):
                enc[k] = (row[k] - row[k - colors]) & 0xFF
        elif bits == 16:
            enc = bytearray(row)
            for k in range(len(row) - 2, 2 * colors - 1, -2):
                v = ((row[k] << 8 | row[k + 1]) - (row[k - 2 * colors] << 8 | row[k - 2 * colors + 1])) & 0xFFFF
                enc[k], enc[k + 1] = v >> 8, v & 0xFF
        else:
            nb = len(row) * 8
            bit = lambda r, i: (r[i >> 3] >> (7 - (i & 7))) & 1
            enc = bytearray(len(row))
            for i in range(nb):
                d = bit(row, i) ^ (bit(row, i - colors) if i >= colors else 0)
                enc[i >> 3] |= d << (7 - (i & 7))
        out += enc
    return bytes(out)


def main(path):
    rnd = random.Random(4711)
    text = b"".join(b"BT /F1 12 Tf 72 %d Td (Line %d of the filter test) Tj ET\n" % (700 - i, i)
                    for i in range(400))
    noisy = bytes(rnd.randrange(256) if rnd.random() < 0.3 else 65 for _ in range(20000))
    cases = []
    cases.append(("/ASCIIHexDecode", "", base64.b16encode(text[:3000]).lower() + b">"))
    cases.append(("/ASCII85Decode", "", base64.a85encode(noisy, adobe=True)[2:]))
    cases.append(("/ASCII85Decode", "", base64.a85encode(bytes(4000) + b"abc", adobe=True)[2:]))
    cases.append(("/LZWDecode", "", lzw_encode(text)))
    cases.append(("/LZWDecode", "/DecodeParms<</EarlyChange 0>>", lzw_encode(noisy, early=0)))
    cases.append(("/RunLengthDecode", "", runlength_encode(noisy)))
    cases.append(("[/ASCII85Decode/FlateDecode]", "", base64.a85encode(zlib.compress(text), adobe=True)[2:]))
    cases.append(("[/ASCIIHexDecode/LZWDecode]", "", base64.b16encode(lzw_encode(noisy)) + b">"))
    rows = [bytes(rnd.randrange(256) if rnd.random() < 0.5 else (x * 7 + y) & 0xFF for x in range(3 * 61))
            for y in range(40)]
    cases.append(("/FlateDecode", "/DecodeParms<</Predictor 15/Colors 3/Columns 61>>",
                  zlib.compress(png_predict(rows, 3))))
    cases.append(("/LZWDecode", "/DecodeParms<</Predictor 12/Colors 3/Columns 61>>",
                  lzw_encode(png_predict(rows, 3))))
    cases.append(("/FlateDecode", "/DecodeParms<</Predictor 2/Colors 3/Columns 61>>",
                  zlib.compress(tiff_predict(rows, 8, 3))))
    rows16 = [bytes(rnd.randrange(256) for _ in range(2 * 2 * 33)) for _ in range(20)]
    cases.append(("/FlateDecode", "/DecodeParms<</Predictor 2/Colors 2/BitsPerComponent 16/Columns 33>>",
                  zlib.compress(tiff_predict(rows16, 16, 2))))
    rows1 = [bytes(rnd.randrange(256) for _ in range(9)) for _ in range(30)]
    cases.append(("/FlateDecode", "/DecodeParms<</Predictor 2/Colors 1/BitsPerComponent 1/Columns 72>>",
                  zlib.compress(tiff_predict(rows1, 1, 1))))

    objs = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
            b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"]
    for flt, parms, data in cases:
        objs.append(b"<</Length %d/Filter%s%s>>\nstream\n" % (len(data), flt.encode(), parms.encode())
                    + data + b"\nendstream")
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)
    subprocess.run(["qpdf", "--check", path], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "filters.pdf")
