/*
 * Builds encoded input for the decoder tests, then collects and compares what the decoders return.
 * Pattern and Smooth make source pixels; libtiff, libpng, zlib or the hand-written LZW encoder
 * turn pixels into streams, and TiffDifference applies horizontal differencing alone. DecodeRows
 * puts such a stream in memory, runs a decoder over it and copies the rows out, ready for
 * RowsEqual to check against the source cut up by SplitRows. TiffStrip is the one helper that goes
 * through a file on disk, at a path from TempPath.
 */
#include "scanline_test_util.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>
#include "test_build.h"

namespace scanline_test {

using namespace DOCDRV;

// Empty data skips Write and gives an empty stream. A negative result from Write becomes an
// exception, so a failed set-up is not mistaken for a decoder fault.
std::unique_ptr<CComprStream> MakeStream(const Bytes& data) {
  auto s = std::make_unique<CComprStream>(0);
  if (!data.empty() && s->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
    throw std::runtime_error("stream write");
  return s;
}

// Rows is declared before Decoder, so it exists when the factory receives it and is destroyed
// after the decoder. The order of the two members must stay.
TDecoderRig::TDecoderRig(std::uint32_t filter)
    : Decoder(CLR::CreateScanlineDecoder(filter, Rows)) {}

std::vector<Bytes> DecodeRows(CLR::IScanlineDecoder& decoder, const Bytes& data,
                              std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
                              bool* started, std::uint32_t destWidth, std::uint32_t destHeight) {
  auto stream = MakeStream(data);
  std::vector<Bytes> rows;
  // A destination size of 0 stands for the image's own size.
  const bool ok = decoder.Start(*stream, width, height, rowBytes, CLR::stGray,
                                destWidth ? destWidth : width, destHeight ? destHeight : height);
  if (started) *started = ok;
  if (!ok) return rows;
  for (std::uint32_t r = 0; r < decoder.Height(); ++r) {
    const std::uint8_t* row = decoder.NextRow();
    // The bytes are copied because a row may point into the stream, which is gone when this
    // function returns. The decoder needs a new Start before it is asked for more rows.
    rows.emplace_back(row, row + decoder.RowLength());
  }
  return rows;
}

Bytes Pattern(std::uint32_t size, std::uint32_t seed) {
  Bytes b(size);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (std::uint32_t i = 0; i < size; ++i) {
    // Runs and noise mixed, so that every predictor and run kind occurs.
    x = x * 1103515245u + 12345u;
    // Of every 21 bytes the first 7 change slowly and the other 14 are noise: bytes 21 to 25 are
    // 1, bytes 26 and 27 are 2. The noise comes from the higher bits of x because the low bits of
    // such a generator repeat after short periods.
    b[i] = (i / 7) % 3 == 0 ? static_cast<std::uint8_t>(i / 13) : static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// The horizontal part stays below 160 and the vertical part below 60, so with up to four
// components the largest value is 159 + 59 + 30 = 248 and the cast does not wrap.
Bytes Smooth(std::uint32_t width, std::uint32_t height, std::uint32_t components) {
  Bytes b(static_cast<std::size_t>(width) * height * components);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint32_t c = 0; c < components; ++c)
        b[(static_cast<std::size_t>(y) * width + x) * components + c] =
            static_cast<std::uint8_t>(x * 160 / width + y * 60 / height + c * 10);
  return b;
}

Bytes Deflate(const Bytes& data) {
  // n goes in as the capacity, the worst case for this input, and comes back from compress2 as the
  // size really used.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  Bytes out(n);
  if (compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2");
  out.resize(n);
  return out;
}

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing is buffered, so there is nothing to do. Passing null instead would make libpng use its
// default flush, which treats the io pointer as a C file.
void PngFlush(png_structp) {}

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

Bytes PngPredictedStream(const Bytes& pixels, std::uint32_t width, std::uint32_t height,
                         int bitDepth, int colorType, int filters) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where they turn into an exception. The vector that
  // receives the output is built before this point, so the throw still destroys it properly.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng");
  }
  png_set_write_fn(png, &file, PngWrite, PngFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, filters);
  png_write_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + y * rowBytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The concatenated IDAT chunks are the zlib stream of the filtered rows.
  Bytes idat;
  // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
  // 4-byte checksum, so the 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
  for (std::size_t pos = 8; pos + 12 <= file.size();) {
    const std::uint32_t len = Be32(&file[pos]);
    if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
      idat.insert(idat.end(), file.begin() + pos + 8, file.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  return idat;
}

testing::AssertionResult RowsEqual(const std::vector<Bytes>& actual, const std::vector<Bytes>& expected) {
  if (actual.size() != expected.size())
    return testing::AssertionFailure() << actual.size() << " rows instead of " << expected.size();
  for (std::size_t r = 0; r < actual.size(); ++r) {
    if (actual[r].size() != expected[r].size())
      return testing::AssertionFailure() << "row " << r << " has " << actual[r].size() << " bytes instead of " << expected[r].size();
    for (std::size_t i = 0; i < actual[r].size(); ++i)
      if (actual[r][i] != expected[r][i])
        return testing::AssertionFailure() << "row " << r << " byte " << i << ": " << int(actual[r][i]) << " instead of " << int(expected[r][i]);
  }
  return testing::AssertionSuccess();
}

// The data must hold at least rowBytes * height bytes; anything beyond that is ignored.
std::vector<Bytes> SplitRows(const Bytes& data, std::uint32_t rowBytes, std::uint32_t height) {
  std::vector<Bytes> rows;
  for (std::uint32_t r = 0; r < height; ++r)
    rows.emplace_back(data.begin() + r * rowBytes, data.begin() + (r + 1) * rowBytes);
  return rows;
}

std::string TempPath(const std::string& name) {
  std::filesystem::create_directories(test_build::OutputRoot());
  // Tests run in parallel processes: each test gets files of its own.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info and the name gets no prefix. Within one test the
  // same name gives the same path, so a later file replaces the earlier one.
  const std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
  return (std::filesystem::path(test_build::OutputRoot()) / (prefix + name)).string();
}

Bytes TiffStrip(const Bytes& pixels, std::uint32_t width, std::uint32_t height, int bits,
                int samples, int compression, int predictor) {
  const std::string path = TempPath("scanline_strip.tif");
  TIFFSetWarningHandler(nullptr);
  // "b": big-endian, so that 16-bit samples are stored as PDF stores them.
  TIFF* tif = TIFFOpen(path.c_str(), "wb");
  if (!tif) throw std::runtime_error("TIFFOpen");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // This tag belongs to the codec, so libtiff knows it only after the compression has been set.
  if (predictor > 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, predictor);
  // Puts the whole image into strip 0, the only one read back below.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits * samples + 7) / 8;
  // Rows go through a scratch copy so that the byte swap leaves the caller's pixels alone.
  Bytes row(rowBytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(row.data(), pixels.data() + y * rowBytes, rowBytes);
    // libtiff takes samples in the machine's order and stores them big-endian.
    if (bits == 16)
      for (std::size_t k = 0; k + 1 < rowBytes; k += 2) std::swap(row[k], row[k + 1]);
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) throw std::runtime_error("TIFFWriteScanline");
  }
  // Closing writes the directory, without which the file could not be opened again for reading.
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  if (!tif) throw std::runtime_error("TIFFOpen read");
  uint64_t* counts = nullptr;
  // The array belongs to libtiff and is valid only while the file is open.
  TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
  Bytes strip(static_cast<std::size_t>(counts[0]));
  // The raw read returns the strip as stored, still compressed.
  if (TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
    throw std::runtime_error("TIFFReadRawStrip");
  TIFFClose(tif);
  return strip;
}

Bytes LzwEncode(const Bytes& data, int earlyChange) {
  Bytes out;
  std::uint32_t acc = 0;
  int nbits = 0;
  int width = 9;
  // Between calls acc holds fewer than 8 pending bits, so adding a code of up to 12 bits fits
  // easily. The opening 256 in 9 bits writes 0x80 and leaves a single 0 bit waiting.
  auto put = [&](std::uint32_t code) {
    acc = (acc << width) | code;
    nbits += width;
    while (nbits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc >> (nbits - 8)));
      nbits -= 8;
    }
    acc &= (1u << nbits) - 1;
  };
  // Maps a known sequence's code plus one more byte to the code of the longer sequence. Codes
  // below 256 are the bytes themselves, 256 clears the table and 257 ends the data, so new entries
  // start at 258.
  std::map<std::pair<int, int>, int> table;
  int next = 258;
  put(256);
  int w = -1;
  for (std::uint8_t c : data) {
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = table.find({w, c});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    put(static_cast<std::uint32_t>(w));
    table[{w, c}] = next++;
    // The byte that broke the match starts the next sequence, and it carries over even when the
    // table is cleared below.
    w = c;
    // The decoder's table is one entry behind the encoder's.
    const int reach = next - 1 + earlyChange;
    width = reach >= 2048 ? 12 : reach >= 1024 ? 11 : reach >= 512 ? 10 : 9;
    if (next >= 4094) {
      // The clear code still goes out at the current 12 bits; only the codes after it return to 9.
      put(256);
      table.clear();
      next = 258;
      width = 9;
    }
  }
  if (w >= 0) {
    put(static_cast<std::uint32_t>(w));
    // No entry is added here, but the decoder's table still moves on with this last code, so the
    // end code must be written at the width that follows from it.
    ++next;
    const int reach = next - 1 + earlyChange;
    width = reach >= 2048 ? 12 : reach >= 1024 ? 11 : reach >= 512 ? 10 : 9;
  }
  put(257);
  // Pads the last byte with zero bits on the right. Empty input gives just 256 and 257, 18 bits
  // stored as 0x80 0x40 0x40.
  if (nbits) out.push_back(static_cast<std::uint8_t>(acc << (8 - nbits)));
  return out;
}

Bytes TiffDifference(const Bytes& pixels, std::uint32_t rowBytes, int bits, int colors) {
  Bytes out = pixels;
  const std::uint32_t mask = (1u << (bits > 8 ? 16 : bits)) - 1;
  // Differences are read from the input and written to the copy, so no result feeds into another.
  // Bytes after the last full row stay as they were.
  for (std::size_t start = 0; start + rowBytes <= pixels.size(); start += rowBytes) {
    const std::uint8_t* in = pixels.data() + start;
    std::uint8_t* o = out.data() + start;
    if (bits == 16) {
      const std::uint32_t step = 2 * static_cast<std::uint32_t>(colors);
      // Stops at k equal to step, so the first pixel of the row keeps its values. With 3 colours
      // the step is 6 bytes.
      for (std::uint32_t j = rowBytes; j >= step + 2; j -= 2) {
        const std::uint32_t k = j - 2;
        const std::uint32_t v = ((in[k] << 8) | in[k + 1]) - ((in[k - step] << 8) | in[k - step + 1]);
        o[k] = static_cast<std::uint8_t>(v >> 8);
        o[k + 1] = static_cast<std::uint8_t>(v);
      }
      continue;
    }
    // Unused bits at the end of a row count as samples too: three 4-bit samples in 2 bytes are
    // handled as four.
    const std::uint32_t samples = rowBytes * 8 / bits;
    auto get = [&](std::uint32_t k) {
      const std::uint32_t bit = k * bits;
      // Samples are packed from the high bit down. With 4 bits, sample 3 begins at bit 12, so it
      // is the low half of byte 1 with a shift of 0.
      return (in[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
    };
    for (std::uint32_t k = static_cast<std::uint32_t>(colors); k < samples; ++k) {
      const std::uint32_t v = (get(k) - get(k - static_cast<std::uint32_t>(colors))) & mask;
      const std::uint32_t bit = k * bits;
      const unsigned shift = 8 - bits - (bit & 7);
      // Replaces only this sample's bits and keeps its neighbours in the same byte.
      o[bit >> 3] = static_cast<std::uint8_t>((o[bit >> 3] & ~(mask << shift)) | (v << shift));
    }
  }
  return out;
}

} // namespace scanline_test
