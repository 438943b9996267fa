/*
 * Helpers for decoding a stream in one go: find the loaded input, bound the output size, then
 * reserve memory for it.
 */
#include "image/drv_scanline_whole.h"

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {
namespace CLR {

TStreamBytes StreamBytes(const CComprStream& stream) {
  const std::uint8_t* data = stream.GetBuffer(0);
  // The stream's own size, not the encoded size of its input-file source.
  return {data, data ? stream.CStream::GetSize() : 0};
}

std::uint8_t* ReserveWholeTarget(CComprStream& target, std::uint32_t n) {
  target.SetMemoryMode(1);
  target.Truncate(0);
  // An empty result still needs a non-null buffer to return.
  if (n == 0) n = 1;
  if (target.Reserve(n) < 0) throw CDrvException(E_OUT_OF_MEMORY);
  std::uint8_t* room = target.GetBuffer(0);
  if (!room) throw CDrvException(E_OUT_OF_MEMORY);
  return room;
}

std::uint32_t CapWholeSize(std::uint64_t want, std::uint32_t inputSize, std::uint32_t maxRatio) {
  // The extra 1024 leaves room for tiny inputs: 10 bytes at ratio 64 allow 1664.
  const std::uint64_t most = static_cast<std::uint64_t>(inputSize) * maxRatio + 1024;
  if (want > most) want = most;
  if (want > 0xFFFFFFF0ull) want = 0xFFFFFFF0ull;
  return static_cast<std::uint32_t>(want);
}

} // namespace CLR
} // namespace DOCDRV
