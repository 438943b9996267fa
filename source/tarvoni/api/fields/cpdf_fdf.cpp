// FDF import: field data from a file or a buffer merged into the form.
#include <fstream>
#include <iterator>
#include <vector>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/import/forms/fdf_file.h"

namespace Tarvoni {

namespace {
// An FDF file larger than this is not form data a caller means to merge.
constexpr std::uint64_t kMaxFDFSize = 1ull << 30;
}  // namespace

// Common end of the file and buffer entries, which is why its errors carry the name LoadFDFData.
// The reader must have opened the data before it can merge anything into the form.
std::int32_t CPDF::ImportFDF(const std::uint8_t* data, std::uint64_t size, const char* password) {
  return FieldCall("LoadFDFData", [&]() {
    CFDFFile reader(*this);
    FieldCheck(reader.Open(data, size, password));
    FieldCheck(reader.ImportData(Form()));
    return 0;
  });
}

std::int32_t CPDF::LoadFDFDataA(const char* fileName, const char* password, std::uint32_t flags) {
  (void)flags;
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, "LoadFDFData");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return SetError(EngineErr::kCannotOpenFile, "LoadFDFData");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the seek failed; the sign is tested first, because the cast would turn -1
  // into a huge number.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFDFSize) return SetError(EngineErr::kCannotOpenFile, "LoadFDFData");
  in.seekg(0);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  // An empty file skips the read and goes on to the reader with size 0.
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
    return SetError(EngineErr::kCannotOpenFile, "LoadFDFData");
  return ImportFDF(data.data(), data.size(), password);
}

std::int32_t CPDF::LoadFDFDataW(const std::uint16_t* fileName, const char* password) {
  if (!fileName || !*fileName) return SetError(EngineErr::kCannotOpenFile, "LoadFDFData");
  std::uint32_t n = 0;
  while (fileName[n]) ++n;
  DOCDRV::TUnicodeSlot* utf8 = m_UniBuf.UTF16ToUTF8(fileName, n);
  if (!utf8) return SetError(EngineErr::kOutOfMemory, "LoadFDFData");
  // Copied out of the slot, which belongs to the shared buffer m_UniBuf and could be used again by
  // a later conversion.
  const std::string path(utf8->Bytes(), utf8->Length);
  // The flag change below holds for this one call; the caller's flags come back whatever code the
  // load returns.
  const std::uint32_t saved = m_GStateFlags;
  // The password of the UTF-16 form is always Windows text.
  m_GStateFlags &= ~0x20u;
  const std::int32_t rc = LoadFDFDataA(path.c_str(), password, 0);
  m_GStateFlags = saved;
  return rc;
}

std::int32_t CPDF::LoadFDFDataEx(const void* buffer, std::uint32_t bufSize, const char* password, std::uint32_t flags) {
  (void)flags;
  // An empty buffer is refused here, whereas an empty file is left to the reader to judge.
  if (!buffer || bufSize == 0) return SetError(FieldErr::kNullString, "LoadFDFData");
  return ImportFDF(static_cast<const std::uint8_t*>(buffer), bufSize, password);
}

} // namespace Tarvoni
