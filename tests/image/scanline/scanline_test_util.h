#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoder.h"

namespace scanline_test {

using Bytes = std::vector<std::uint8_t>;

// A memory stream holding a copy of the bytes.
std::unique_ptr<DOCDRV::CComprStream> MakeStream(const Bytes& data);

// A decoder with its own pair of shared row buffers, as an image reader
// holds them.
struct TDecoderRig {
  explicit TDecoderRig(std::uint32_t filter);
  DOCDRV::CLR::TScanlineRows Rows;
  std::unique_ptr<DOCDRV::CLR::IScanlineDecoder> Decoder;
};

// Starts the decoder on the data and collects height rows of the decoder's
// row length. started receives Start's result (no rows when false).
std::vector<Bytes> DecodeRows(DOCDRV::CLR::IScanlineDecoder& decoder, const Bytes& data,
                              std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
                              bool* started = nullptr, std::uint32_t destWidth = 0,
                              std::uint32_t destHeight = 0);

// Source images: deterministic patterns of rows of rowBytes bytes.
Bytes Pattern(std::uint32_t size, std::uint32_t seed);
Bytes Smooth(std::uint32_t width, std::uint32_t height, std::uint32_t components);

// zlib at the default level.
Bytes Deflate(const Bytes& data);

// The zlib stream of a PNG written by libpng with one filter choice
// (PNG_FILTER_NONE ... PNG_ALL_FILTERS): exactly PNG-predicted rows.
Bytes PngPredictedStream(const Bytes& pixels, std::uint32_t width, std::uint32_t height,
                         int bitDepth, int colorType, int filters);

// The strip of a one-strip big-endian TIFF written by libtiff.
Bytes TiffStrip(const Bytes& pixels, std::uint32_t width, std::uint32_t height, int bits,
                int samples, int compression, int predictor);

// An LZW encoder as PDF defines it (codes 9 to 12 bits, most significant
// bit first), widening one code early when earlyChange is 1.
Bytes LzwEncode(const Bytes& data, int earlyChange);

// Horizontal differencing of packed rows (the reverse of TIFF predictor 2).
Bytes TiffDifference(const Bytes& pixels, std::uint32_t rowBytes, int bits, int colors);

// Compares decoded rows, naming the first difference.
testing::AssertionResult RowsEqual(const std::vector<Bytes>& actual, const std::vector<Bytes>& expected);
std::vector<Bytes> SplitRows(const Bytes& data, std::uint32_t rowBytes, std::uint32_t height);

// A scratch file path under the test output folder.
std::string TempPath(const std::string& name);

} // namespace scanline_test
