#pragma once

#include <cstdint>

namespace DOCDRV {

// Decoders of the PDF standard filters.
//
// Calling convention shared by every decoder:
// - data points to the encoded bytes on entry and receives the decoded buffer
//   (malloc'd, release with free) on success. The decoded bytes are followed
//   by one 0 byte that is not counted. With nothing decoded data becomes null.
// - owned: the encoded buffer belongs to the caller's pointer and is freed
//   once decoding ends, on failure too.
// - consumed receives the number of encoded bytes used (where decoding stopped).
// - keep: when false the decoder may move the result into a tighter buffer.
// The result is the decoded length (0 or more) or a negative engine error code.
//
// Damaged data after some output is tolerated: decoding stops at the first
// byte or code that cannot be used and the bytes decoded so far are the
// result. Data that is damaged before anything could be decoded (RunLength,
// LZW, Flate; ASCII85 has no byte it cannot use) is reported as
// ERR_DECOMPRESS_STREAM, not as an empty result: readers of input files
// tell such a stream from an empty one and keep its stored bytes, drop it
// with a warning or report the error instead of taking it as empty data.
// Where empty data is the wanted outcome the caller maps the error to 0.

std::int32_t ASCIIHexDecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                  std::uint32_t& consumed, bool keep);

std::int32_t ASCII85DecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                 std::uint32_t& consumed, bool keep);

std::int32_t RunLengthDecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                   std::uint32_t& consumed, bool keep);

// earlyChange: 1 (the PDF default) widens the code one code early.
// maxOut (LZW and Flate): when not 0, decoding stops after that many output
// bytes and the bytes so far are the result. Both filters can expand a few
// bytes of a hostile file into gigabytes; readers of outside files set it.
std::int32_t LZWDecodeFilter(std::uint8_t*& data, std::uint32_t length, std::int32_t earlyChange,
                             bool owned, std::uint32_t& consumed, bool keep,
                             std::uint32_t maxOut = 0);

// expectedSize: the decoded size when known (image data: row bytes x height),
// 0 otherwise; it sizes the first output buffer.
std::int32_t FlateDecode(std::uint8_t*& data, std::uint32_t length, std::uint32_t expectedSize,
                         bool owned, std::uint32_t& consumed, bool keep, std::uint32_t maxOut = 0);

// Undoes a PNG (10 to 15) or TIFF (2) predictor in place; predictor 1 does
// nothing. Returns the new length or a negative engine error code.
std::int32_t DecodePredictor(std::uint8_t* data, std::uint32_t length, std::int32_t predictor,
                             std::int32_t bitsPerComponent, std::int32_t colors,
                             std::int32_t columns);

} // namespace DOCDRV
