#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace DOCDRV {

class CByteSource;
class IByteSink;

// The library's error manager followed by the jump point that JpegErrorExit
// returns to. Every caller arms `jump` before its first library call and
// treats a jump as failure.
struct JpegErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Installs the error routines: messages are not printed, fatal errors jump
// back to `jump`. Returns the error manager for the library object.
jpeg_error_mgr* JpegSetErrorJump(JpegErrorJump& err);
void JpegErrorExit(j_common_ptr cinfo);

// Reads the compressed data from a bounded byte range. An empty source
// fails with the library's empty-input error; data that ends early gets an
// end-of-image marker after a premature-end warning.
void JpegSetStreamSource(j_decompress_ptr cinfo, CByteSource& source);
// Writes the compressed data through 4096-byte buffers into a sink; a sink
// that takes fewer bytes ends the compression with an error.
void JpegSetStreamDest(j_compress_ptr cinfo, IByteSink& sink);

// Progressive data may hold very many scans, each a pass over the image;
// more than this many is taken as damage.
constexpr int kJpegMaxScans = 500;
void JpegLimitScans(j_decompress_ptr cinfo, jpeg_progress_mgr& progress);

// False when the header (already read) promises more pixels than `dataSize`
// bytes of compressed data can plausibly hold. A damaged header can promise
// hundreds of megapixels from a few kilobytes, and the library would spend
// minutes filling them after the data ends. Beyond 16 million pixels at
// most 4096 pixels per byte are accepted: flat pages stay far below that
// even in progressive or arithmetic coding (a white 24-megapixel page is
// about 170 pixels per byte in progressive Huffman coding).
bool JpegDataCanHoldImage(const jpeg_decompress_struct& cinfo, std::uint64_t dataSize);

// Marker saving (0 none, 1 COM, 2 COM and APP0-APP15) and copying from a
// decompressor into a compressor.
void JpegSaveMarkers(j_decompress_ptr cinfo, int mode);
void JpegCopyMarkers(j_decompress_ptr src, j_compress_ptr dst);

} // namespace DOCDRV
