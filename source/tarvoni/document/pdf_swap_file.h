#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/drv_stream.h"
#include "image/image_resource.h"

namespace Tarvoni {

// The swap file of an engine object: the settings chosen by the caller
// (they survive from document to document) and, per document, a temporary
// file that large content can be moved out to.
class CPDFSwapFile {
 public:
  // Threshold in bytes from which content may be swapped out; 0 means never.
  std::uint32_t Threshold() const noexcept { return m_Threshold; }
  void SetThreshold(std::uint32_t kibibytes) noexcept;
  void SetThresholdBytes(std::uint32_t bytes) noexcept { m_Threshold = bytes; }
  // The folder the temporary file is made in; empty for the system's place.
  const std::string& Folder() const noexcept { return m_Folder; }
  void SetFolder(const char* folder) { m_Folder = folder ? folder : ""; }
  // Puts `folder` in place and hands back the previous one; cannot fail.
  void ExchangeFolder(std::string& folder) noexcept { m_Folder.swap(folder); }

  bool HasStream() const noexcept { return m_Record != nullptr; }
  // The temporary file of the document, or null.
  DOCDRV::CStream* Stream() const noexcept { return m_Record ? &m_Record->Stream : nullptr; }
  bool InUse() const noexcept { return m_Record && m_Record->Mode != 0; }
  // The account that the document's images move their encoded data to the
  // temporary file with once more than the threshold is held in memory;
  // null without a temporary file. It lives until Free, after the images.
  DOCDRV::TImageSwap* ImageSwap() noexcept { return m_Record ? &m_Record->Images : nullptr; }
  // Makes the document's temporary file in the folder; 0 or the stream's error code.
  std::int32_t Create(bool use);
  // Closes and removes the temporary file.
  void Free() noexcept { m_Record.reset(); }

 private:
  struct TRecord {
    std::uint32_t Swapped = 0;   // bytes moved out so far
    std::uint32_t Objects = 0;   // objects moved out so far
    std::int32_t Mode = 0;       // 1 while swapping is switched on
    std::uint32_t Threshold = 0;
    DOCDRV::CStream Stream;      // the temporary file, removed when closed
    DOCDRV::TImageSwap Images;   // encoded image bytes in memory, and where the rest goes
  };

  std::uint32_t m_Threshold = 0;
  std::string m_Folder;
  std::unique_ptr<TRecord> m_Record;
};

} // namespace Tarvoni
