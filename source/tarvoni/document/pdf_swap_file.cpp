/*
 * Holds the swap settings and creates the per-document temporary file, whose record takes over the
 * threshold in force at that moment.
 */
#include "tarvoni/document/pdf_swap_file.h"

#include <new>

#include "foundation/drv_exception.h"

namespace Tarvoni {

void CPDFSwapFile::SetThreshold(std::uint32_t kibibytes) noexcept {
  // The threshold is a 32-bit byte count: larger settings mean "as late as possible".
  const std::uint64_t bytes = static_cast<std::uint64_t>(kibibytes) * 1024u;
  // 4194303 KiB still fits, while 4194304 KiB is exactly 2^32 bytes and is capped.
  m_Threshold = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::int32_t CPDFSwapFile::Create(bool use) {
  std::unique_ptr<TRecord> record(new (std::nothrow) TRecord());
  if (!record) return DOCDRV::E_OUT_OF_MEMORY;
  const std::int32_t result = record->Stream.CreateFile(m_Folder.empty() ? nullptr : m_Folder.c_str());
  if (result < 0) return result;
  record->Mode = use ? 1 : 0;
  record->Threshold = m_Threshold;
  record->Images.Limit = m_Threshold;
  record->Images.File = &record->Stream;
  // The record is installed only once complete, so a failure keeps the previous one. Images.File
  // stays valid because the record itself does not move.
  m_Record = std::move(record);
  return 0;
}

} // namespace Tarvoni
