#include "foundation/drv_flate_compress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"

namespace DOCDRV {

namespace {
// Below this size zlib's output is smaller (libdeflate spends a few bytes
// more on blocks of a handful of symbols); such buffers are cheap either way.
constexpr std::uint32_t kSmallBuffer = 512;

int ZlibLevel(std::int32_t levelIndex) { return levelIndex == 2 ? 1 : levelIndex == 3 ? 9 : Z_DEFAULT_COMPRESSION; }

int Slot(std::int32_t levelIndex) { return levelIndex == 2 ? 0 : levelIndex == 3 ? 1 : 2; }

// Setting up a compressor allocates its window and hash tables; a document
// compresses many streams, so every thread keeps one per level of each kind.
class CCompressors {
 public:
  CCompressors() = default;
  CCompressors(const CCompressors&) = delete;
  CCompressors& operator=(const CCompressors&) = delete;
  ~CCompressors() {
    for (libdeflate_compressor* c : m_Deflate)
      if (c) libdeflate_free_compressor(c);
    for (TZlib& z : m_Zlib)
      if (z.Live) deflateEnd(&z.Stream);
  }
  libdeflate_compressor* Deflate(std::int32_t levelIndex) {
    libdeflate_compressor*& c = m_Deflate[Slot(levelIndex)];
    if (!c) c = libdeflate_alloc_compressor(FlateCompressorLevel(levelIndex));
    return c;
  }
  // A reset zlib state, or null when zlib fails.
  z_stream* Zlib(std::int32_t levelIndex) {
    TZlib& z = m_Zlib[Slot(levelIndex)];
    if (z.Live) {
      if (deflateReset(&z.Stream) == Z_OK) return &z.Stream;
      deflateEnd(&z.Stream);
      z.Live = false;
    }
    std::memset(&z.Stream, 0, sizeof(z.Stream));
    if (deflateInit(&z.Stream, ZlibLevel(levelIndex)) != Z_OK) return nullptr;
    z.Live = true;
    return &z.Stream;
  }

 private:
  struct TZlib {
    z_stream Stream;
    bool Live = false;
  };
  libdeflate_compressor* m_Deflate[3] = {};
  TZlib m_Zlib[3];
};

CCompressors& ThreadCompressors() {
  thread_local CCompressors compressors;
  return compressors;
}

std::int32_t CompressSmall(const std::uint8_t* data, std::uint32_t size, std::int32_t levelIndex,
                           std::uint8_t** out, std::uint32_t* outSize, std::uint32_t* capacity) {
  z_stream* zs = ThreadCompressors().Zlib(levelIndex);
  if (!zs) return ERR_COMPRESS_STREAM;
  const uLong bound = deflateBound(zs, size);
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(bound));
  if (!buffer) return E_OUT_OF_MEMORY;
  zs->next_in = const_cast<Bytef*>(data);
  zs->avail_in = size;
  zs->next_out = buffer;
  zs->avail_out = static_cast<uInt>(bound);
  if (deflate(zs, Z_FINISH) != Z_STREAM_END) {
    std::free(buffer);
    return ERR_COMPRESS_STREAM;
  }
  *out = buffer;
  *outSize = static_cast<std::uint32_t>(zs->total_out);
  *capacity = static_cast<std::uint32_t>(bound);
  return 0;
}
} // namespace

int FlateCompressorLevel(std::int32_t levelIndex) {
  // Measured on pages of text and of vector graphics (0.3 to 270 KB, alone
  // and joined), font programs, image rows and whole files: each gives
  // output no larger than zlib did at the setting's level (6, 1 and 9).
  // libdeflate's 6 and 9 lose to zlib on repetitive text; 7 is still about
  // twice as fast as zlib's 6, and 10 (its slower, near-optimal parser) is
  // the first to beat zlib's 9 there.
  switch (levelIndex) {
    case 2: return 2;
    case 3: return 10;
    default: return 7;
  }
}

std::uint32_t FlateCompressorMemory(std::int32_t levelIndex) {
  // libdeflate's tables: its greedy and lazy levels hash into about 650 KB,
  // its near-optimal levels (the best setting) keep about 8.6 MB of match
  // state.
  return FlateCompressorLevel(levelIndex) >= 10 ? 9u << 20 : 660u << 10;
}

std::int32_t FlateCompressInto(const std::uint8_t* data, std::uint32_t size, std::int32_t levelIndex,
                               std::uint8_t* dest, std::uint32_t capacity) {
  if (size < kSmallBuffer) {
    z_stream* zs = ThreadCompressors().Zlib(levelIndex);
    if (!zs) return ERR_COMPRESS_STREAM;
    zs->next_in = const_cast<Bytef*>(data);
    zs->avail_in = size;
    zs->next_out = dest;
    zs->avail_out = capacity;
    const int ret = deflate(zs, Z_FINISH);
    if (ret == Z_STREAM_END) return static_cast<std::int32_t>(zs->total_out);
    return ret == Z_OK || ret == Z_BUF_ERROR ? 0 : ERR_COMPRESS_STREAM;
  }
  libdeflate_compressor* compressor = ThreadCompressors().Deflate(levelIndex);
  if (!compressor) return E_OUT_OF_MEMORY;
  return static_cast<std::int32_t>(libdeflate_zlib_compress(compressor, data, size, dest, capacity));
}

std::uint32_t FlateCompressEstimate(std::uint32_t size) {
  // Stored blocks cost 5 bytes each, the zlib frame 6; this leaves room for
  // data that does not compress at all.
  const std::uint64_t estimate = static_cast<std::uint64_t>(size) + size / 256 + 64;
  return estimate > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(estimate);
}

std::int32_t FlateCompressBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t levelIndex,
                                 std::uint8_t** out, std::uint32_t* outSize, std::uint32_t* capacity) {
  *out = nullptr;
  *outSize = *capacity = 0;
  if (size < kSmallBuffer) return CompressSmall(data, size, levelIndex, out, outSize, capacity);
  libdeflate_compressor* compressor = ThreadCompressors().Deflate(levelIndex);
  if (!compressor) return E_OUT_OF_MEMORY;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  if (bound > 0x7FFFFFFFu) return E_OUT_OF_MEMORY;
  // One buffer of the bound takes the whole result in one call.
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(bound));
  if (!buffer) return E_OUT_OF_MEMORY;
  const std::size_t produced = libdeflate_zlib_compress(compressor, data, size, buffer, bound);
  if (produced == 0) {
    std::free(buffer);
    return ERR_COMPRESS_STREAM;
  }
  *out = buffer;
  *outSize = static_cast<std::uint32_t>(produced);
  *capacity = static_cast<std::uint32_t>(bound);
  return 0;
}

} // namespace DOCDRV
