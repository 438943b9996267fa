#include "image/file_sink.h"

#include <cstddef>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {
// Encoders write rows and chunks of a few kilobytes: a buffer of this size
// turns them into few large writes.
constexpr std::size_t kFileBufferSize = std::size_t(256) << 10;
} // namespace

std::int32_t CFileSink::Open(const char* path) {
  Close();
  m_Failed = false;
  m_File = path ? std::fopen(path, "wb") : nullptr;
  if (!m_File) return ImgErr::CannotOpenFile;
  std::setvbuf(m_File, nullptr, _IOFBF, kFileBufferSize);
  return 0;
}

std::int32_t CFileSink::Close() {
  if (!m_File) return 0;
  const bool failed = std::fclose(m_File) != 0 || m_Failed;
  m_File = nullptr;
  return failed ? ImgErr::Compressing : 0;
}

std::uint32_t CFileSink::Write(const void* data, std::uint32_t count) {
  if (!m_File || m_Failed || !count) return 0;
  const std::size_t n = std::fwrite(data, 1, count, m_File);
  if (n != count) m_Failed = true;
  return static_cast<std::uint32_t>(n);
}

} // namespace DOCDRV
