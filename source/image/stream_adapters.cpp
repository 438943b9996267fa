/*
 * Connects the engine's streams to the byte sink and byte source that the image code works with.
 */
#include "image/stream_adapters.h"

#include "image/image_errors.h"

namespace DOCDRV {

std::uint32_t CStreamSink::Write(const void* data, std::uint32_t count) {
  if (count == 0) return 0;
  std::int32_t written = m_Stream.Write(data, count);
  return written < 0 ? 0 : static_cast<std::uint32_t>(written);
}

std::int32_t CStreamSink::Reserve(std::uint64_t count) {
  if (!m_Stream.IsMemoryMode()) return 0;
  // Refuses a reservation that would take the stream past 2147483647 bytes. The limit is checked
  // in 64 bits, before the count is narrowed.
  if (count > 0x7FFFFFFFu - static_cast<std::uint64_t>(m_Stream.GetSize()))
    return ImgErr::OutOfMemory;
  std::int32_t rc = m_Stream.Reserve(static_cast<std::uint32_t>(count));
  return rc < 0 ? rc : 0;
}

CByteSource SourceOfStream(const CStream& stream) noexcept {
  if (!stream.IsMemoryMode() || stream.GetSize() == 0) return CByteSource(nullptr, 0);
  return CByteSource(stream.GetBuffer(0), stream.GetSize());
}

} // namespace DOCDRV
