// The ICC profile header reader. Bounds: every tag entry must lie inside the
// stream, and the description is read only as far as the data reaches.
#include "tarvoni/colour/pdf_icc_header.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kDamaged = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 286);
constexpr std::int32_t kDeviceClass = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 287);
constexpr std::int32_t kInputSpace = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 288);
constexpr std::int32_t kReadError = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 162);
// A localized description tag without a usable record.
constexpr std::int32_t kNotLocalized = 1;

std::uint32_t BigEndian32(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void Store32(std::uint8_t* p, std::uint32_t v) noexcept { std::memcpy(p, &v, 4); }
void Convert32(std::uint8_t* p) noexcept { Store32(p, BigEndian32(p)); }
void Convert16(std::uint8_t* p) noexcept {
  const std::uint16_t v = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
  std::memcpy(p, &v, 2);
}
bool Sig(const std::uint8_t* p, const char* text) noexcept { return std::memcmp(p, text, 4) == 0; }
} // namespace

void CICCHeader::Init() noexcept {
  std::memset(m_Bytes, 0, sizeof(m_Bytes));
  m_ColorSpace = 2;
  m_Description = nullptr;
  m_DescriptionLength = 0;
  m_ComponentCount = 0;
}

void CICCHeader::Free() noexcept {
  std::free(m_Description);
  m_Description = nullptr;
  m_DescriptionLength = 0;
}

std::uint32_t CICCHeader::Word(std::uint32_t offset) const noexcept {
  std::uint32_t v;
  std::memcpy(&v, m_Bytes + offset, 4);
  return v;
}

void CICCHeader::ConvertFields() noexcept {
  Convert32(m_Bytes + 0);
  for (std::uint32_t i = 0; i < 6; ++i) Convert16(m_Bytes + 24 + 2 * i);
  Convert32(m_Bytes + 44);
  Convert32(m_Bytes + 52);
  Convert32(m_Bytes + 56);
  Convert32(m_Bytes + 60);
  Convert32(m_Bytes + 64);
  Convert32(m_Bytes + 128);
}

std::int32_t CICCHeader::ReadVersion(DOCDRV::CStream& stream) {
  if (stream.Read(m_Bytes, kHeaderSize) < kHeaderSize) return kDamaged;
  return m_Bytes[8];
}

std::int32_t CICCHeader::Read(DOCDRV::CStream& stream) {
  Free();
  if (auto* compressed = dynamic_cast<DOCDRV::CComprStream*>(&stream)) {
    if (!compressed->Filters().IsEmpty() || compressed->GetSource()) {
      try {
        compressed->Decompress();
      } catch (const DOCDRV::CDrvException& e) {
        return e.Code();
      }
    }
  }
  if (stream.Read(m_Bytes, kHeaderSize) < kHeaderSize) return kDamaged;
  ConvertFields();
  if (!Sig(m_Bytes + 36, "acsp")) return kDamaged;
  const std::uint8_t* cls = m_Bytes + 12;
  if (!Sig(cls, "scnr") && !Sig(cls, "mntr") && !Sig(cls, "prtr") && !Sig(cls, "spac")) return kDeviceClass;
  const std::uint8_t* space = m_Bytes + 16;
  if (Sig(space, "CMYK")) {
    m_ColorSpace = 1;
    m_ComponentCount = 4;
  } else if (Sig(space, "RGB ")) {
    m_ColorSpace = 0;
    m_ComponentCount = 3;
  } else if (Sig(space, "GRAY")) {
    m_ColorSpace = 2;
    m_ComponentCount = 1;
  } else if (Sig(space, "Lab ")) {
    m_ColorSpace = 5;
    m_ComponentCount = 3;
  } else {
    return kInputSpace;
  }
  return ReadDescription(stream);
}

std::int32_t CICCHeader::ReadDescription(DOCDRV::CStream& stream) {
  const std::int64_t length = stream.GetLength();
  const std::uint32_t tags = TagCount();
  for (std::uint32_t i = 0; i < tags; ++i) {
    std::uint8_t entry[12];
    if (stream.Read(entry, 12) < 12) return kDamaged;
    const std::uint64_t offset = BigEndian32(entry + 4);
    const std::uint64_t size = BigEndian32(entry + 8);
    if (offset + size > static_cast<std::uint64_t>(length) || size < 12) return kDamaged;
    if (!Sig(entry, "desc")) continue;
    if (stream.Seek(static_cast<std::int64_t>(offset)) < 0) return kReadError;
    std::uint8_t head[12];
    if (stream.Read(head, 12) < 12) return kReadError;
    if (Sig(head, "mluc") && BigEndian32(head + 8) > 0) {  // at least one record
      const std::int32_t rc = ReadLocalizedDescription(stream, offset, size);
      if (rc != kNotLocalized) return rc;
      // A malformed localized tag is read like any other text type.
      if (stream.Seek(static_cast<std::int64_t>(offset + 12)) < 0) return kReadError;
    }
    std::uint64_t count = BigEndian32(head + 8);
    // The count is the profile's word: never more than the data holds.
    const std::uint64_t available = static_cast<std::uint64_t>(length) - offset - 12;
    if (count > available) count = available;
    m_Description = static_cast<char*>(std::malloc(static_cast<std::size_t>(count) + 1));
    if (!m_Description) return DOCDRV::E_OUT_OF_MEMORY;
    const std::uint32_t got = stream.Read(m_Description, static_cast<std::uint32_t>(count));
    if (got < count) {
      Free();
      return kReadError;
    }
    m_Description[count] = '\0';
    m_DescriptionLength = static_cast<std::int32_t>(std::strlen(m_Description));
    return 0;
  }
  return kDamaged;
}

// Version 4 profiles describe themselves in a multi-localized Unicode tag:
// its first record's UTF-16 text becomes the description, characters
// outside ASCII as '?'. Without this every such profile would read as an
// empty description and distinct profiles would be taken as equal.
// kNotLocalized when the tag holds no record whose text lies inside it.
std::int32_t CICCHeader::ReadLocalizedDescription(DOCDRV::CStream& stream, std::uint64_t tagOffset,
                                                 std::uint64_t tagSize) {
  // The stream stands after the tag's type, reserved word and record count.
  if (tagSize < 28) return kNotLocalized;
  std::uint8_t record[12];
  if (stream.Read(record, 4) < 4 || stream.Read(record, 12) < 12) return kReadError;  // record size, first record
  const std::uint64_t textLength = BigEndian32(record + 4);
  const std::uint64_t textOffset = BigEndian32(record + 8);
  if (textOffset + textLength > tagSize) return kNotLocalized;
  if (stream.Seek(static_cast<std::int64_t>(tagOffset + textOffset)) < 0) return kReadError;
  const std::uint64_t chars = textLength / 2;
  m_Description = static_cast<char*>(std::malloc(static_cast<std::size_t>(chars) + 1));
  if (!m_Description) return DOCDRV::E_OUT_OF_MEMORY;
  for (std::uint64_t i = 0; i < chars; ++i) {
    std::uint8_t unit[2];
    if (stream.Read(unit, 2) < 2) {
      Free();
      return kReadError;
    }
    m_Description[i] = unit[0] == 0 && unit[1] < 0x80 ? static_cast<char>(unit[1]) : '?';
  }
  m_Description[chars] = '\0';
  m_DescriptionLength = static_cast<std::int32_t>(std::strlen(m_Description));
  return 0;
}

} // namespace Tarvoni
