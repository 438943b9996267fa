#pragma once

#include <cstdint>

#include "foundation/drv_stream.h"
#include "image/byte_sink.h"
#include "image/byte_source.h"

namespace DOCDRV {

// Lets an encoder write into an engine stream. The stream stays the
// caller's; a failed or short write reports fewer bytes accepted, which the
// encoders treat as failure.
class CStreamSink : public IByteSink {
 public:
  explicit CStreamSink(CStream& stream) noexcept : m_Stream(stream) {}
  std::uint32_t Write(const void* data, std::uint32_t count) override;
  std::int32_t Reserve(std::uint64_t count) override;

 private:
  CStream& m_Stream;
};

// A read cursor over the bytes of a memory-mode stream (empty for a stream
// that is not in memory). The stream must outlive the cursor and must not
// change while it is read.
CByteSource SourceOfStream(const CStream& stream) noexcept;

} // namespace DOCDRV
