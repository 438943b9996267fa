#pragma once
// Fax data for the decoder tests: 1-bit pictures, libtiff as the peer that
// codes them (every TIFF fax variant) and decodes the corpus files, and the
// decoder's whole-buffer result compared bit for bit.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/ccitt_decoder.h"
#include "image/codecs/image_test_util.h"

namespace faxtest {

using Bytes = std::vector<std::uint8_t>;

// A 1-bit picture, rows of (width + 7) / 8 bytes, a set bit black (the
// sense libtiff's fax coder uses whatever the photometric says).
struct Picture {
  std::uint32_t width = 0, height = 0;
  Bytes bits;
  std::uint32_t Stride() const { return (width + 7) / 8; }
  std::uint8_t* Row(std::uint32_t y) { return bits.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* Row(std::uint32_t y) const { return bits.data() + static_cast<std::size_t>(y) * Stride(); }
  bool Black(std::uint32_t x, std::uint32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void Set(std::uint32_t x, std::uint32_t y) { Row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7)); }
};

// Runs of every length class: short ones, make-up lengths and the extended
// make-up lengths past 1728 when the width allows, lines that start black,
// vertical edges that shift by a few pixels (the vertical modes) and
// horizontal bands (pass modes).
inline Picture MakePicture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.bits.assign(static_cast<std::size_t>(p.Stride()) * height, 0);
  std::uint32_t s = seed * 2654435761u + 1;
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return (s >> 8) & 0xFFFFFF;
  };
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t kind = y % 7;
    if (kind == 3) continue;  // a white line
    bool black = (y % 5) == 1;
    std::uint32_t x = 0;
    while (x < width) {
      std::uint32_t run;
      switch (next() % 6) {
        case 0: run = 1 + next() % 4; break;
        case 1: run = 1 + next() % 63; break;
        case 2: run = 64 + next() % 1700; break;
        case 3: run = 1729 + next() % 900; break;
        default: run = 2 + (y * 3 + x) % 17; break;
      }
      if (kind == 5) run = 7 + (y % 3);  // near-vertical edges
      for (std::uint32_t i = 0; i < run && x < width; ++i, ++x)
        if (black) p.Set(x, y);
      black = !black;
    }
  }
  return p;
}

// Options of a fax TIFF libtiff writes.
struct Coding {
  std::uint16_t compression = COMPRESSION_CCITTFAX4;
  std::uint32_t group3Options = 0;  // GROUP3OPT_2DENCODING, GROUP3OPT_FILLBITS
  std::int32_t faxMode = -1;        // FAXMODE_* pseudo tag, -1 to leave libtiff's own
};

inline std::string TmpFile(const std::string& name) { return imgtest::TmpDir() + "/" + name; }

// The coded strip of a picture written by libtiff with the given coding.
inline Bytes CodeWithLibtiff(const Picture& p, const Coding& c) {
  const std::string path = TmpFile("ccitt_code.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);  // Group 3 2-D: K = 4
  if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, c.group3Options);
  if (c.faxMode >= 0) TIFFSetField(tif, TIFFTAG_FAXMODE, c.faxMode);
  Bytes row(p.Stride());
  for (std::uint32_t y = 0; y < p.height; ++y) {
    std::copy(p.Row(y), p.Row(y) + p.Stride(), row.begin());
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
      TIFFClose(tif);
      return {};
    }
  }
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  const tmsize_t n = TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFClose(tif);
  raw.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return raw;
}

struct Decoded {
  std::int32_t rc = 0;
  Bytes rows;
  bool invert = false;
  std::uint32_t consumed = 0;
};

// Decode parameters as a value (the engine's parameter objects are not
// copied).
struct FaxParams {
  std::int32_t K = 0;
  std::int32_t Columns = 1728;
  std::int32_t Rows = 0;
  std::uint8_t EncodedByteAlign = 0;
  std::uint8_t EndOfLine = 0;
  std::uint8_t EndOfBlock = 1;
  std::uint8_t BlackIs1 = 0;
};

inline FaxParams Params(std::int32_t k, std::int32_t columns) {
  FaxParams p;
  p.K = k;
  p.Columns = columns;
  return p;
}

inline void Fill(DOCDRV::CCCITTDecodeParams& out, const FaxParams& p) {
  out.K = p.K;
  out.Columns = p.Columns;
  out.Rows = p.Rows;
  out.EncodedByteAlign = p.EncodedByteAlign;
  out.EndOfLine = p.EndOfLine;
  out.EndOfBlock = p.EndOfBlock;
  out.BlackIs1 = p.BlackIs1;
}

inline Decoded Decode(const Bytes& data, std::int32_t width, std::int32_t rows, const FaxParams& fp) {
  Decoded d;
  DOCDRV::CCCITTDecodeParams params;
  Fill(params, fp);
  DOCDRV::CCCITTFaxSlDecoder dec;
  // A copy of its own, so that ASan sees every byte read past the data.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(data.empty() ? 1 : data.size()));
  if (!data.empty()) std::copy(data.begin(), data.end(), copy);
  d.rc = dec.DecodeBuffer(copy, static_cast<std::uint32_t>(data.size()), true, width, rows, d.invert,
                          &params, d.consumed);
  std::uint32_t size = 0;
  std::uint8_t* out = dec.TakeOutput(size);
  if (out) d.rows.assign(out, out + size);
  std::free(out);
  return d;
}

// The first row where the decoded rows (white = 1) differ from the picture
// (black = 1), -1 when all agree; padding bits past the width are ignored.
inline std::int64_t FirstDifferentRow(const Bytes& decoded, const Picture& p, std::uint32_t firstRow = 0,
                                      std::uint32_t count = ~0u) {
  const std::uint32_t stride = p.Stride();
  const std::uint32_t rows = std::min(count, p.height - firstRow);
  if (decoded.size() < static_cast<std::size_t>(rows) * stride) return -2;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* a = decoded.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* b = p.Row(firstRow + y);
    for (std::uint32_t i = 0; i < stride; ++i) {
      std::uint8_t mask = 0xFF;
      if (i == stride - 1 && (p.width & 7)) mask = static_cast<std::uint8_t>(0xFF << (8 - (p.width & 7)));
      if (((a[i] ^ 0xFF) ^ b[i]) & mask) return firstRow + y;
    }
  }
  return -1;
}

} // namespace faxtest
