/*
 * Turns JPEG 2000 data held in memory into packed rows of pixels through OpenJPEG. TOpjDecoding
 * joins a memory reader to an OpenJPEG codec and stream and reads the main header; ReadHeader
 * stops there, while Decode goes on to weigh the claimed size against the data, decode the
 * samples, choose a conversion and fill the pixel, alpha and profile members. The size check has
 * to come before opj_decode, and the conversion checks before the pixel loop, which indexes
 * samples without further tests. DecodeJPXFilter wraps Decode for filter data and hands the pixels
 * over to the caller's record.
 */
#include <openjpeg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_decode_stream.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"

namespace DOCDRV {

namespace {

// A borrowed view of the input: nothing here frees Data. The callbacks below keep Pos at or below
// Size, so Size - Pos cannot wrap.
struct TMemRead {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos;
};

// Delivers fewer bytes than asked near the end: with 10 left, a request for 64 returns 10. The
// all-ones value is what OpenJPEG takes as end of stream.
OPJ_SIZE_T ReadFn(void* buf, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<TMemRead*>(user);
  const std::size_t left = m->Size - m->Pos;
  if (!left) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t k = n < left ? n : left;
  std::memcpy(buf, m->Data + m->Pos, k);
  m->Pos += k;
  return k;
}

// Returns the distance really moved: a skip of 100 with 30 bytes left moves and returns 30. A step
// back past the start fails and leaves Pos as it was.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<TMemRead*>(user);
  if (n < 0) {
    if (static_cast<std::uint64_t>(-n) > m->Pos) return -1;
    m->Pos -= static_cast<std::size_t>(-n);
    return n;
  }
  const std::size_t left = m->Size - m->Pos;
  const std::size_t k = static_cast<std::uint64_t>(n) < left ? static_cast<std::size_t>(n) : left;
  m->Pos += k;
  return static_cast<OPJ_OFF_T>(k);
}

// A position equal to Size is valid; the next ReadFn there reports the end.
OPJ_BOOL SeekFn(OPJ_OFF_T pos, void* user) {
  auto* m = static_cast<TMemRead*>(user);
  if (pos < 0 || static_cast<std::uint64_t>(pos) > m->Size) return OPJ_FALSE;
  m->Pos = static_cast<std::size_t>(pos);
  return OPJ_TRUE;
}

// Drops OpenJPEG's message texts; failures still show in the return values of its calls.
void Silent(const char*, void*) {}

// The codec, stream and image of one decoding, released on every way out.
struct TOpjDecoding {
  opj_codec_t* Codec = nullptr;
  opj_stream_t* Stream = nullptr;
  opj_image_t* Image = nullptr;
  // The stream keeps a pointer to this member, so the object must stay at one address once Open
  // has run, and the source's bytes must stay valid as long.
  TMemRead Mem{};
  ~TOpjDecoding() {
    if (Image) opj_image_destroy(Image);
    if (Stream) opj_stream_destroy(Stream);
    if (Codec) opj_destroy_codec(Codec);
  }

  // Opens the data and reads the main header.
  std::int32_t Open(CByteSource& source, bool noPalette) {
    static const std::uint8_t kJP2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const std::uint8_t kJ2K[4] = {0xFF, 0x4F, 0xFF, 0x51};
    Mem = TMemRead{source.Current(), source.Remaining(), 0};
    // The leading bytes alone decide the format. Each size test comes first so that memcmp cannot
    // read past short input.
    OPJ_CODEC_FORMAT format;
    if (Mem.Size >= 12 && std::memcmp(Mem.Data, kJP2, 12) == 0)
      format = OPJ_CODEC_JP2;
    else if (Mem.Size >= 4 && std::memcmp(Mem.Data, kJ2K, 4) == 0)
      format = OPJ_CODEC_J2K;
    else
      return ImgErr::UnsupportedFormat;
    // From here on an early return may leave some of the three objects created; the destructor
    // releases those that are set.
    Codec = opj_create_decompress(format);
    if (!Codec) return ImgErr::OutOfMemory;
    opj_set_error_handler(Codec, Silent, nullptr);
    opj_set_warning_handler(Codec, Silent, nullptr);
    opj_set_info_handler(Codec, Silent, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // Keeps palette indexes as samples instead of expanding them; the channel definitions are left
    // unapplied too.
    if (noPalette) params.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    if (!opj_setup_decoder(Codec, &params)) return ImgErr::ReadingImage;
    Stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    if (!Stream) return ImgErr::OutOfMemory;
    // No release function is passed, because Mem belongs to this object and not to the stream.
    opj_stream_set_user_data(Stream, &Mem, nullptr);
    opj_stream_set_user_data_length(Stream, Mem.Size);
    opj_stream_set_read_function(Stream, ReadFn);
    opj_stream_set_skip_function(Stream, SkipFn);
    opj_stream_set_seek_function(Stream, SeekFn);
    if (!opj_read_header(Stream, Codec, &Image) || !Image || Image->numcomps == 0 || !Image->comps)
      return ImgErr::ReadingImage;
    // The extents are unsigned, so this keeps the width and height computed by the callers from
    // being zero or wrapping.
    if (Image->x1 <= Image->x0 || Image->y1 <= Image->y0) return ImgErr::ReadingImage;
    return 0;
  }
};

// Bytes of sample data that a code stream of this size is taken to describe
// at most; larger claims are damage, not images.
std::uint64_t SampleLimit(std::size_t size) {
  // Works out at 4096 per input byte, held between 2^24 and 2^28: 1,000 bytes get the floor of
  // 16,777,216, 10,000 bytes get 40,960,000, and from 65,536 bytes on the cap applies.
  std::uint64_t limit = static_cast<std::uint64_t>(size) * 4096u;
  if (limit < (16u << 20)) limit = 16u << 20;
  if (limit > (1u << 28)) limit = 1u << 28;
  return limit;
}

} // namespace

std::int32_t CJP2Decoder::ReadResolution(CByteSource&, std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = y = 0;
  return 0;
}

std::int32_t CJP2Decoder::ReadHeader(CByteSource& source, std::int32_t) {
  TOpjDecoding d;
  std::int32_t rc = d.Open(source, false);
  if (rc < 0) return rc;
  m_Width = d.Image->x1 - d.Image->x0;
  m_Height = d.Image->y1 - d.Image->y0;
  // The stored depth, opacity components included. Decode replaces it with the depth of its
  // output: 16-bit gray gives 16 here and 8 there.
  m_BitsPerPixel = static_cast<std::uint16_t>(d.Image->comps[0].prec * d.Image->numcomps);
  return 0;
}

// Returns 0 or an error code. Size and depth members are set along the way, so after an error they
// may already describe the refused image.
std::int32_t CJP2Decoder::Decode(CByteSource& source, std::int32_t index) {
  const bool raw = index == kJP2RawComponents;
  TOpjDecoding d;
  std::int32_t rc = d.Open(source, raw);
  if (rc < 0) return rc;
  opj_image_t* img = d.Image;
  m_Width = img->x1 - img->x0;
  m_Height = img->y1 - img->y0;
  std::uint64_t samples = 0;
  for (OPJ_UINT32 c = 0; c < img->numcomps; ++c) {
    const opj_image_comp_t& k = img->comps[c];
    // Guards the divisions by dx and dy here and in the sampling lambda below.
    if (k.dx == 0 || k.dy == 0) return ImgErr::ReadingImage;
    samples += static_cast<std::uint64_t>((m_Width + k.dx - 1) / k.dx) * ((m_Height + k.dy - 1) / k.dy);
  }
  // Counts one more per pixel on top of the components: 1000 x 1000 with three full-size
  // components makes 4,000,000.
  samples += static_cast<std::uint64_t>(m_Width) * m_Height;
  if (samples > SampleLimit(d.Mem.Size)) return ImgErr::ReadingImage;
  if (!opj_decode(d.Codec, d.Stream, img) || !opj_end_decompress(d.Codec, d.Stream)) return ImgErr::ReadingImage;

  // Colour components in order, opacity apart. The conversions count every
  // component of the image: only the gray one reads its first component
  // alone and may leave an opacity component beside it.
  std::vector<const opj_image_comp_t*> colour;
  const opj_image_comp_t* alpha = nullptr;
  const bool rawComponents = raw && img->numcomps > 4;
  for (OPJ_UINT32 c = 0; c < img->numcomps; ++c) {
    const opj_image_comp_t* k = &img->comps[c];
    if (!k->data) return ImgErr::ReadingImage;
    if (k->alpha && !rawComponents) {
      // The first opacity component wins; further ones are dropped.
      if (!alpha) alpha = k;
    } else {
      colour.push_back(k);
    }
  }
  // Drawing a page reads what the image holds (readers draw an RGB image
  // with opacity, or one placed off the origin, all the same): the
  // refusals below are for images inserted from files.
  const std::size_t all = raw ? colour.size() : img->numcomps;
  // The two counts differ only outside raw mode. RGB plus opacity gives all = 4 and n = 3 there
  // and is refused; in raw mode both are 3 and it is drawn.
  const std::size_t n = colour.size();
  enum { kGray, kRGB, kYCC, kGeneric } kind;
  if (rawComponents) {
    kind = kGeneric;
  } else {
    switch (img->color_space) {
      case OPJ_CLRSPC_SRGB: kind = all == 1 ? kGray : kRGB; break;
      case OPJ_CLRSPC_GRAY: kind = kGray; break;
      case OPJ_CLRSPC_SYCC:
      case OPJ_CLRSPC_EYCC: kind = kYCC; break;
      case OPJ_CLRSPC_CMYK: kind = kGeneric; break;
      default: kind = all <= 2 ? kGray : (all == 3 ? kRGB : kGeneric); break;
    }
  }
  // Reached when every component is an opacity one; colour[0] below needs at least one entry.
  if (n == 0) return ImgErr::UnsupportedDepth;
  const OPJ_UINT32 prec = colour[0]->prec;
  std::size_t used = n;
  switch (kind) {
    case kGray:
      if (prec == 2 || prec == 0 || prec > 31) return ImgErr::UnsupportedDepth;
      used = 1;
      m_BitsPerPixel = prec == 1 ? 1 : 8;
      break;
    case kRGB:
      if (all != 3 || prec < 8 || prec > 31) return ImgErr::UnsupportedDepth;
      m_BitsPerPixel = 24;
      break;
    case kYCC:
      if (all != 3 || prec != 8) return ImgErr::UnsupportedDepth;
      m_BitsPerPixel = 24;
      break;
    case kGeneric:
      // The bound of 32 components keeps 8 * n at 256 or less, well inside the 16-bit depth field.
      if (all > 32 || (prec != 8 && prec != 16)) return ImgErr::UnsupportedDepth;
      m_BitsPerPixel = static_cast<std::uint16_t>(8 * n);
      break;
  }
  // Every component of these conversions is a colour of its own: an
  // opacity component leaves one of them missing.
  if (kind != kGray && n != all) return ImgErr::ReadingImage;
  // Samples are read from the image origin on: a component that starts
  // elsewhere on the reference grid is not read.
  for (std::size_t c = 0; c < used; ++c) {
    const opj_image_comp_t* k = colour[c];
    // One precision serves all components read, since the conversions shift by that of the first.
    // Zero sizes must go because the sampling clamps to w - 1 and h - 1.
    if (k->prec != prec || k->w == 0 || k->h == 0 || k->w > m_Width || k->h > m_Height ||
        (!raw && (k->x0 != 0 || k->y0 != 0)))
      return ImgErr::ReadingImage;
  }
  // Rows are padded to whole bytes only: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24 bits.
  m_Stride = static_cast<std::int32_t>((static_cast<std::uint64_t>(m_BitsPerPixel) * m_Width + 7) >> 3);
  const std::uint64_t size = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_Stride)) * m_Height;
  std::free(m_Pixels);
  // Zeroed memory is required: the 1-bit case only sets bits and never clears them.
  m_Pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(size);

  // The sample of a component at an image position; subsampled components
  // are repeated.
  auto at = [&](const opj_image_comp_t* k, std::uint32_t x, std::uint32_t y) -> std::int64_t {
    // Maps the pixel to the component's own grid, then clamps to its edges. With dx = 2 and
    // origins at 0, pixels 0 and 1 read column 0, pixels 2 and 3 column 1.
    std::uint32_t cx = (img->x0 + x) / k->dx, cy = (img->y0 + y) / k->dy;
    cx = cx >= k->x0 ? cx - k->x0 : 0;
    cy = cy >= k->y0 ? cy - k->y0 : 0;
    if (cx >= k->w) cx = k->w - 1;
    if (cy >= k->h) cy = k->h - 1;
    return k->data[static_cast<std::size_t>(cy) * k->w + cx];
  };
  auto toByte = [](std::int64_t v, OPJ_UINT32 p, bool absolute) -> std::uint8_t {
    // Scales to 8 bits in 64-bit arithmetic: 4095 at precision 12 gives 1048320 >> 12 = 255. With
    // absolute set, negative samples are mirrored, so -100 at precision 8 gives 100.
    std::int64_t b = (v * 256) >> p;
    if (absolute && b < 0) b = -b;
    return static_cast<std::uint8_t>(b > 255 ? 255 : b);
  };
  for (std::uint32_t y = 0; y < m_Height; ++y) {
    std::uint8_t* row = m_Pixels + static_cast<std::size_t>(y) * static_cast<std::uint32_t>(m_Stride);
    for (std::uint32_t x = 0; x < m_Width; ++x) {
      switch (kind) {
        case kGray:
          if (prec == 1) {
            if (at(colour[0], x, y)) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
          } else {
            row[x] = static_cast<std::uint8_t>((at(colour[0], x, y) * 256) >> prec);
          }
          break;
        case kRGB:
        case kGeneric:
          for (std::size_t c = 0; c < n; ++c)
            row[x * n + c] = toByte(at(colour[c], x, y), prec, colour[c]->sgnd != 0);
          break;
        case kYCC: {
          // Goes to RGB, back to YCbCr with luma offset 16, and to RGB again, truncating between
          // steps. This is not an identity: luma 255 with neutral chroma gives y2 = 235 and xx =
          // 254, so merging the steps would change pixel values.
          const float Y = static_cast<float>(at(colour[0], x, y));
          const float Cb = static_cast<float>(at(colour[1], x, y) - 128);
          const float Cr = static_cast<float>(at(colour[2], x, y) - 128);
          const float r1 = std::trunc(Y + 1.371f * Cr);
          const float g1 = std::trunc(Y - 0.698f * Cr - 0.336f * Cb);
          const float b1 = std::trunc(Y + 1.732f * Cb);
          const float y2 = std::trunc(0.257f * r1 + 0.504f * g1 + 0.098f * b1 + 16);
          const float cr2 = std::trunc(0.439f * r1 - 0.368f * g1 - 0.071f * b1 + 128);
          const float cb2 = std::trunc(-0.148f * r1 - 0.291f * g1 + 0.439f * b1 + 128);
          const float xx = std::trunc(1.164f * (y2 - 16));
          const float rgb[3] = {xx + 1.596f * (cr2 - 128), xx - 0.813f * (cr2 - 128) - 0.392f * (cb2 - 128),
                                xx + 2.017f * (cb2 - 128)};
          // Clamps before the cast, as converting an out-of-range float to a byte is undefined.
          for (int c = 0; c < 3; ++c)
            row[3 * x + c] = static_cast<std::uint8_t>(rgb[c] < 0 ? 0 : (rgb[c] > 255 ? 255 : rgb[c]));
          break;
        }
      }
    }
  }
  if (alpha && m_KeepAlpha) {
    // One byte per pixel with no row padding, whatever m_Stride is; opacity is scaled by its own
    // precision, which may differ from that of the colours.
    m_Alpha = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(m_Width) * m_Height));
    if (!m_Alpha) return ImgErr::OutOfMemory;
    for (std::uint32_t y = 0; y < m_Height; ++y)
      for (std::uint32_t x = 0; x < m_Width; ++x)
        m_Alpha[static_cast<std::size_t>(y) * m_Width + x] = toByte(at(alpha, x, y), alpha->prec, true);
  }
  // The profile of a JP2 file says what its samples mean (a wide-gamut RGB,
  // a CMYK or a gray profile with its own curve): inserted images keep it
  // as their ICC-based colour space, without it they would be drawn in the
  // device space with other colours.
  if (img->icc_profile_buf && img->icc_profile_len) {
    if (m_ICCProfile.Write(img->icc_profile_buf, img->icc_profile_len) != img->icc_profile_len)
      return ImgErr::OutOfMemory;
  }
  return 0;
}

// On failure the record, owned and consumed stay untouched. On success the record owns the new
// pixel buffer and the return value is its size in bytes.
std::int32_t DecodeJPXFilter(TDecodeBuffer& r, const TFilterEntry&, bool& owned, bool&,
                             std::uint32_t& consumed) {
  // Opacity is not kept, and index 0 below selects the non-raw path, so palettes are applied and
  // the stricter checks on opacity and origin hold.
  CJP2Decoder dec(false);
  CByteSource src(r.Data, r.Size);
  const std::int32_t rc = dec.Decode(src, 0);
  if (rc < 0) return rc;
  std::uint8_t* pixels = nullptr;
  std::uint32_t size = 0;
  dec.TakePixels(pixels, size);
  // Must be taken before r.Size is overwritten; the whole input counts as used.
  consumed = r.Size;
  // The old data can go only now, since the decoder was reading from it.
  if (owned) std::free(r.Data);
  r.Data = pixels;
  r.Size = size;
  owned = true;
  r.Bits = dec.GetBitsPerPixel();
  r.BytesPerSample = r.Bits / 8;
  r.Width = static_cast<std::int32_t>(dec.GetWidth());
  r.Height = static_cast<std::int32_t>(dec.GetHeight());
  // At 1 bit the division would give 0 components; 24 bits give 3.
  r.Components = r.Bits == 1 ? 1 : r.Bits / 8;
  return static_cast<std::int32_t>(size);
}

void InstallJPXFilterDecoder() { SetImageFilterDecoder(dfJPXDecode, DecodeJPXFilter); }

} // namespace DOCDRV
