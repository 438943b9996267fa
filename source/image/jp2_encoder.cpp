/*
 * Turns an image buffer or a table of raster rows into a JPEG 2000 codestream through OpenJPEG.
 * Both entry points check the pixel format, settle component count, bit depth and byte order, and
 * hand the shared routine a small function that fetches one row. That routine unpacks the rows
 * into one integer plane per component and runs the codec into a memory block. The block goes to
 * the output sink in a single write, and only after coding has succeeded.
 */
#include <openjpeg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"

namespace DOCDRV {

namespace {

// The coded stream is built in memory; the encoder seeks within it.
struct TMemWrite {
  std::vector<std::uint8_t> Data;
  // Where the next write lands: below the end of Data after a seek back, beyond it after a skip
  // forward.
  std::size_t Pos = 0;
  bool Failed = false;
};

// Grows Data only when the write passes its end, so bytes rewritten after a seek back replace the
// old ones. With 100 bytes held and Pos at 90, a write of 20 grows the block to 110. A gap left by
// a skip is filled with zeros by resize. The exception is caught here because it must not travel
// through the C library's frames.
OPJ_SIZE_T WriteFn(void* buf, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<TMemWrite*>(user);
  try {
    if (m->Pos + n > m->Data.size()) m->Data.resize(m->Pos + n);
  } catch (...) {
    m->Failed = true;
    return static_cast<OPJ_SIZE_T>(-1);
  }
  std::memcpy(m->Data.data() + m->Pos, buf, n);
  m->Pos += n;
  return n;
}

// Moves relative to Pos, backwards when n is negative, and refuses a target before the start. Data
// itself grows at the next write, not here.
OPJ_OFF_T SkipOutput(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<TMemWrite*>(user);
  const std::int64_t target = static_cast<std::int64_t>(m->Pos) + n;
  if (target < 0) return -1;
  m->Pos = static_cast<std::size_t>(target);
  return n;
}

OPJ_BOOL SeekOutput(OPJ_OFF_T pos, void* user) {
  if (pos < 0) return OPJ_FALSE;
  static_cast<TMemWrite*>(user)->Pos = static_cast<std::size_t>(pos);
  return OPJ_TRUE;
}

void IgnoreCodecMessage(const char*, void*) {}

using RowFn = const std::uint8_t* (*)(const void*, std::uint32_t);

// Takes one to four components, the size of params, and order must have an entry for each. With a
// precision of 1 the rows are read as packed bits and order is not used.
std::int32_t Encode(IByteSink& out, std::uint32_t width, std::uint32_t height, std::uint32_t components,
                    std::uint32_t precision, std::int32_t level, std::int32_t rate, const int* order, RowFn rowAt,
                    const void* ctx) {
  if (!width || !height) return ImgErr::PixelFormatNotSupported;
  opj_image_cmptparm_t params[4];
  std::memset(params, 0, sizeof params);
  for (std::uint32_t c = 0; c < components; ++c) {
    // A step of 1 in both directions means no subsampling: each plane holds width times height
    // samples, which the row offset into the plane relies on.
    params[c].dx = params[c].dy = 1;
    params[c].w = width;
    params[c].h = height;
    params[c].prec = precision;
    params[c].sgnd = 0;
  }
  const OPJ_COLOR_SPACE space =
      components == 3 ? OPJ_CLRSPC_SRGB : (components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_UNKNOWN);
  opj_image_t* image = opj_image_create(components, params, space);
  if (!image) return ImgErr::OutOfMemory;
  // opj_image_create sizes the planes but leaves the image area on the reference grid to the
  // caller.
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rowAt(ctx, y);
    for (std::uint32_t c = 0; c < components; ++c) {
      OPJ_INT32* d = image->comps[c].data + static_cast<std::size_t>(y) * width;
      if (precision == 1) {
        // The leftmost pixel sits in the top bit: x = 9 reads byte 1 shifted right by 6.
        for (std::uint32_t x = 0; x < width; ++x) d[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        // order[c] is the byte offset inside a pixel. With {2, 1, 0}, component 0 of pixel 1 comes
        // from row[5].
        for (std::uint32_t x = 0; x < width; ++x) d[x] = row[x * components + static_cast<std::uint32_t>(order[c])];
      }
    }
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  // The rate is the coded size as a multiple of the raw sample bytes: 1
  // caps the stream at the raw size, larger rates leave more room than any
  // coding needs. The codec counts the other way round (raw size over coded
  // size) and reads a ratio of 1 or less as no target, so the cap at the
  // raw size is asked for as the smallest ratio above 1. A rate of 0 or
  // less would leave no bytes for the picture at all: no target then.
  cp.tcp_rates[0] = rate == 1 ? std::nextafter(1.0f, 2.0f) : 0.0f;
  cp.cp_disto_alloc = 1;
  // Level 3 selects the lossy wavelet; other levels use the reversible one. Single-bit samples
  // stay reversible at every level.
  cp.irreversible = level == 3 && precision > 1 ? 1 : 0;
  // The multiple component transform works on three colour planes, so gray and CMYK go without it.
  cp.tcp_mct = components == 3 ? 1 : 0;
  // Every resolution level needs at least one sample in each direction.
  int levels = 1;
  const std::uint32_t smaller = width < height ? width : height;
  while (levels < 6 && (smaller >> levels) > 0) ++levels;
  // A smaller side of 20 gives 5 resolutions, a side of 1 gives 1, and 32 or more reaches the
  // maximum of 6.
  cp.numresolution = levels;

  std::int32_t rc = 0;
  TMemWrite mem;
  // This codec writes the bare codestream without the JP2 boxes around it.
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = codec ? opj_stream_create(64 * 1024, OPJ_FALSE) : nullptr;
  if (!codec || !stream) {
    rc = ImgErr::OutOfMemory;
  } else {
    opj_set_error_handler(codec, IgnoreCodecMessage, nullptr);
    opj_set_warning_handler(codec, IgnoreCodecMessage, nullptr);
    opj_set_info_handler(codec, IgnoreCodecMessage, nullptr);
    // No free function is passed, since mem is a local of this function and must outlive the
    // stream.
    opj_stream_set_user_data(stream, &mem, nullptr);
    opj_stream_set_write_function(stream, WriteFn);
    opj_stream_set_skip_function(stream, SkipOutput);
    opj_stream_set_seek_function(stream, SeekOutput);
    if (!opj_setup_encoder(codec, &cp, image) || !opj_start_compress(codec, image, stream) ||
        !opj_encode(codec, stream) || !opj_end_compress(codec, stream) || mem.Failed)
      rc = ImgErr::OutOfMemory;
  }
  // Success and failure share this cleanup; either object may be null if its creation failed.
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (rc < 0) return rc;
  if (mem.Data.empty()) return ImgErr::Compressing;
  if (out.Write(mem.Data.data(), static_cast<std::uint32_t>(mem.Data.size())) != mem.Data.size())
    return ImgErr::OutOfMemory;
  return 0;
}

} // namespace

// Rows are passed on in their stored order, so BGR buffers are refused here, while EncodeRows can
// reorder them. A 32-bit buffer is accepted only as CMYK.
std::int32_t CJP2Encoder::EncodeImage(CImageBuffer& buffer, std::int32_t, std::int32_t level,
                                      std::int32_t rate) {
  static const int kOrder[4] = {0, 1, 2, 3};
  std::uint32_t components, precision = 8;
  switch (buffer.BitsPerPixel()) {
    case 1: components = 1; precision = 1; break;
    case 8:
      if (buffer.Palette || buffer.ComponentCount != 1) return ImgErr::PixelFormatNotSupported;
      components = 1;
      break;
    case 24:
      if (buffer.BGR) return ImgErr::PixelFormatNotSupported;
      components = 3;
      break;
    case 32:
      if (buffer.BGR || !buffer.CMYK) return ImgErr::PixelFormatNotSupported;
      components = 4;
      break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  return Encode(*OutputStream, buffer.Width(), static_cast<std::uint32_t>(buffer.Height()), components,
                precision, level, rate, kOrder,
                [](const void* c, std::uint32_t r) -> const std::uint8_t* {
                  return static_cast<const CImageBuffer*>(c)->Row(static_cast<std::int32_t>(r));
                },
                &buffer);
}

std::int32_t CJP2Encoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t,
                                     std::int32_t level, std::int32_t rate) {
  static const int kOrder[4] = {0, 1, 2, 3};
  static const int kBGR[3] = {2, 1, 0};
  std::uint32_t components, precision = 8;
  const int* order = kOrder;
  switch (pixelFormat) {
    case pxf1Bit: components = 1; precision = 1; break;
    case pxfGray: components = 1; break;
    case pxfRGB: components = 3; break;
    // Written as R, G, B so that the colours stay right.
    case pxfBGR: components = 3; order = kBGR; break;
    case pxfCMYK: components = 4; break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  return Encode(*OutputStream, rows.Width, rows.Height, components, precision, level, rate, order,
                [](const void* c, std::uint32_t r) -> const std::uint8_t* {
                  return static_cast<const TRasterRows*>(c)->Rows[r];
                },
                &rows);
}

} // namespace DOCDRV
