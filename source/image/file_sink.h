#pragma once

#include <cstdint>
#include <cstdio>

#include "image/byte_sink.h"

namespace DOCDRV {

// Writes encoder output into a file, so that image files need not be built
// in memory first. The file is created (or emptied) by Open and closed by
// Close or the destructor; a write that the file system refuses makes every
// later write fail too, and Close reports it.
class CFileSink : public IByteSink {
 public:
  CFileSink() = default;
  ~CFileSink() override { Close(); }
  CFileSink(const CFileSink&) = delete;
  CFileSink& operator=(const CFileSink&) = delete;

  // Opens the file for writing; 0 or the cannot-open-file error.
  std::int32_t Open(const char* path);
  // Flushes and closes; 0, or the compressing-stream error when a write failed.
  std::int32_t Close();

  std::uint32_t Write(const void* data, std::uint32_t count) override;
  std::int32_t Reserve(std::uint64_t) override { return 0; }
  // The bytes written since the file was opened.
  std::uint64_t Size() const noexcept { return m_Size; }

 private:
  std::FILE* m_File = nullptr;
  bool m_Failed = false;
  std::uint64_t m_Size = 0;
};

} // namespace DOCDRV
