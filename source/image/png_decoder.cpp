#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"
#include "image/png_codec.h"
#include "image/png_glue.h"

namespace DOCDRV {

namespace {

const std::uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Tests the signature without consuming it; libpng reads it itself.
bool HasPngSignature(CByteSource& source) {
  const std::size_t start = source.Tell();
  std::uint8_t sig[8];
  const std::uint32_t n = source.Read(sig, 8);
  source.Seek(start);
  return n == 8 && std::memcmp(sig, kPngSignature, 8) == 0;
}

// Walks the chunk list up to IEND (or, when only the header chunks will be
// read, up to the first image-data chunk): every chunk must fit into the
// bytes that remain. The library allocates a chunk's length before it reads
// it, so a damaged length in a tiny file would otherwise cost a gigabyte.
bool ChunksFit(const CByteSource& source, bool headerChunksOnly) {
  const std::uint8_t* p = source.Current();
  std::size_t left = source.Remaining();
  if (left < 8) return false;
  p += 8;
  left -= 8;
  while (left >= 8) {
    const std::uint32_t len = (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    // The header reader stops at the first image-data chunk: a file cut
    // inside its image data still has a sound header.
    if (headerChunksOnly && std::memcmp(p + 4, "IDAT", 4) == 0) return true;
    if (left < 12 || len > 0x7FFFFFFFu || len > left - 12) return false;
    if (std::memcmp(p + 4, "IEND", 4) == 0) return true;
    p += 12 + static_cast<std::size_t>(len);
    left -= 12 + static_cast<std::size_t>(len);
  }
  return false;
}

// Largest block the library may allocate for one chunk. Chunks stored
// uncompressed are already limited by ChunksFit; this bounds what a
// compressed chunk (an ICC profile, text) inflates to. It must not depend on
// the file size: a profile compresses well, so a small file often carries a
// profile larger than itself.
constexpr png_alloc_size_t kMaxChunkAlloc = 64u * 1024u * 1024u;

// The library's read and info structures for one operation.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  std::int32_t Create(CByteSource& source) {
    png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc,
                                   nullptr, PngMallocProc, PngFreeProc);
    if (!png) return ImgErr::OutOfMemory;
    info = png_create_info_struct(png);
    if (!info) return ImgErr::OutOfMemory;
    png_set_read_fn(png, &source, PngReadProc);
    // A damaged length must not make the library allocate (and clear)
    // gigabytes.
    png_set_chunk_malloc_max(png, kMaxChunkAlloc);
    return 0;
  }
};

} // namespace

std::int32_t CPNGDecoder::ReadHeader(CByteSource& source, std::int32_t) {
  if (!HasPngSignature(source) || !ChunksFit(source, true)) return ImgErr::ReadingFile;
  PngReader r;
  std::int32_t rc = r.Create(source);
  if (rc < 0) return rc;
  if (setjmp(png_jmpbuf(r.png))) return ImgErr::ReadingFile;
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  m_Width = w;
  m_Height = h;
  m_BitsPerPixel = static_cast<std::uint16_t>(
      colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 24 : depth);
  if (!m_Width || !m_Height || !m_BitsPerPixel) return ImgErr::ReadingImage;
  return 0;
}

std::int32_t CPNGDecoder::ReadResolution(CByteSource& source, std::int32_t, std::int32_t& x,
                                         std::int32_t& y) {
  x = y = 0;
  if (!HasPngSignature(source) || !ChunksFit(source, true)) return ImgErr::ReadingFile;
  PngReader r;
  std::int32_t rc = r.Create(source);
  if (rc < 0) return rc;
  if (setjmp(png_jmpbuf(r.png))) return ImgErr::ReadingFile;
  png_read_info(r.png, r.info);
  png_uint_32 px = 0, py = 0;
  int unit = 0;
  if (png_get_pHYs(r.png, r.info, &px, &py, &unit)) {
    const std::int32_t rx = static_cast<std::int32_t>(px / 39.37008 + 0.5);
    const std::int32_t ry = static_cast<std::int32_t>(py / 39.37008 + 0.5);
    x = rx < 72 ? 0 : rx;
    y = ry < 72 ? 0 : ry;
  }
  return 0;
}

std::int32_t CPNGDecoder::Decode(CByteSource& source, std::int32_t) {
  if (!HasPngSignature(source) || !ChunksFit(source, false)) return ImgErr::ReadingFile;
  PngReader r;
  std::int32_t rc = r.Create(source);
  if (rc < 0) return rc;
  // Blocks allocated below stay in members, so a jump cannot leak them.
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(r.png))) {
    std::free(rows);
    return ImgErr::ReadingFile;
  }
  png_read_info(r.png, r.info);
  png_set_strip_16(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!w || !h || !depth) return ImgErr::ReadingImage;

  png_uint_32 px = 0, py = 0;
  int unit = 0;
  if (png_get_pHYs(r.png, r.info, &px, &py, &unit)) {
    m_ResX = static_cast<float>(px / 39.37008 + 0.5);
    m_ResY = static_cast<float>(py / 39.37008 + 0.5);
  } else {
    m_ResX = m_ResY = 0.5f;
  }
  m_Width = w;
  m_Height = h;

  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int count = 0;
    if (png_get_PLTE(r.png, r.info, &pal, &count) && count > 0) {
      m_Palette = static_cast<std::uint8_t*>(std::malloc(3u * static_cast<std::uint32_t>(count)));
      if (!m_Palette) return ImgErr::ReadingFile;
      for (int i = 0; i < count; ++i) {
        m_Palette[3 * i] = pal[i].red;
        m_Palette[3 * i + 1] = pal[i].green;
        m_Palette[3 * i + 2] = pal[i].blue;
      }
      m_PaletteCount = static_cast<std::uint32_t>(count);
    }
  }

  const bool rgb = colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA;
  const bool alpha = colorType == PNG_COLOR_TYPE_GRAY_ALPHA || colorType == PNG_COLOR_TYPE_RGB_ALPHA;
  const unsigned colours = rgb ? 3 : 1;
  m_BitsPerPixel = static_cast<std::uint16_t>(rgb ? 24 : depth);
  const std::uint64_t stride = rgb ? 3ull * w : (static_cast<std::uint64_t>(depth) * w + 7) >> 3;
  const std::uint64_t libRowBytes = png_get_rowbytes(r.png, r.info);
  if (libRowBytes < stride) return ImgErr::ReadingImage;
  const std::uint64_t readSize = libRowBytes * h;
  if (readSize > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  // Cleared: the library writes only the pixels of a row, so the bits after
  // the last pixel of a packed row would keep whatever the memory held.
  m_Pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(readSize), 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!rows) return ImgErr::OutOfMemory;
  for (png_uint_32 i = 0; i < h; ++i) rows[i] = m_Pixels + static_cast<std::size_t>(libRowBytes) * i;
  png_read_image(r.png, rows);
  png_read_end(r.png, r.info);
  std::free(rows);
  rows = nullptr;

  if (alpha) {
    std::uint8_t* channel = nullptr;
    if (m_KeepAlpha) {
      channel = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h));
      if (!channel) return ImgErr::OutOfMemory;
    }
    // Compact the rows in place: each pixel moves to a lower address.
    for (png_uint_32 y = 0; y < h; ++y) {
      const std::uint8_t* s = m_Pixels + static_cast<std::size_t>(libRowBytes) * y;
      std::uint8_t* d = m_Pixels + static_cast<std::size_t>(stride) * y;
      std::uint8_t* a = channel ? channel + static_cast<std::size_t>(w) * y : nullptr;
      for (png_uint_32 x = 0; x < w; ++x, s += colours + 1, d += colours) {
        const std::uint32_t av = s[colours];
        if (a) {
          a[x] = static_cast<std::uint8_t>(av);
          for (unsigned c = 0; c < colours; ++c) d[c] = s[c];
        } else if (!av) {
          for (unsigned c = 0; c < colours; ++c) d[c] = 255;
        } else {
          for (unsigned c = 0; c < colours; ++c) d[c] = static_cast<std::uint8_t>((s[c] * av) >> 8);
        }
      }
    }
    std::free(m_Alpha);
    m_Alpha = channel;
  } else if (libRowBytes != stride) {
    for (png_uint_32 y = 1; y < h; ++y)
      std::memmove(m_Pixels + static_cast<std::size_t>(stride) * y,
                   m_Pixels + static_cast<std::size_t>(libRowBytes) * y, static_cast<std::size_t>(stride));
  }
  m_Stride = static_cast<std::int32_t>(stride);
  m_PixelSize = static_cast<std::uint32_t>(stride * h);

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLen = 0;
  if (png_get_iCCP(r.png, r.info, &name, &compression, &profile, &profileLen) && profileLen) {
    if (m_ICCProfile.Reserve(profileLen) < 0 || m_ICCProfile.Write(profile, profileLen) != profileLen)
      return ImgErr::OutOfMemory;
  }
  return 0;
}

} // namespace DOCDRV
