#include "image/file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  m_Size = 0;
  if (!path) return ImgErr::CannotOpenFile;
  // The old content is overwritten in place and cut to the new length at
  // the close, rather than emptied first: on ext4, a file emptied and
  // written again is flushed to disk by its close, which cost the writer
  // about as much as rendering a page in memory.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return ImgErr::CannotOpenFile;
  m_File = ::fdopen(fd, "wb");
  if (!m_File) {
    ::close(fd);
    return ImgErr::CannotOpenFile;
  }
  std::setvbuf(m_File, nullptr, _IOFBF, kFileBufferSize);
  return 0;
}

std::int32_t CFileSink::Close() {
  if (!m_File) return 0;
  bool failed = m_Failed || std::fflush(m_File) != 0;
  // Whatever the old file held beyond what was written now goes; devices
  // and pipes have no length to cut.
  struct stat st;
  const int fd = ::fileno(m_File);
  if (!failed && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t end = ::ftello(m_File);
    failed = end < 0 || (st.st_size > end && ::ftruncate(fd, end) != 0);
  }
  failed = std::fclose(m_File) != 0 || failed;
  m_File = nullptr;
  return failed ? ImgErr::Compressing : 0;
}

std::uint32_t CFileSink::Write(const void* data, std::uint32_t count) {
  if (!m_File || m_Failed || !count) return 0;
  const std::size_t n = std::fwrite(data, 1, count, m_File);
  if (n != count) m_Failed = true;
  m_Size += n;
  return static_cast<std::uint32_t>(n);
}

} // namespace DOCDRV
