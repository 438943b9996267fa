#pragma once

#include <cstdint>

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

// The header of an ICC profile, read by the engine itself whenever it embeds
// a profile: its colour space and component count, its version and its
// description text, which names output intents and identifies equal
// profiles. Multi-byte numeric fields are turned into host order in place.
class CICCHeader {
 public:
  static constexpr std::uint32_t kHeaderSize = 132;  // 128-byte header and the tag count

  CICCHeader() noexcept { Init(); }
  ~CICCHeader() { Free(); }
  CICCHeader(const CICCHeader&) = delete;
  CICCHeader& operator=(const CICCHeader&) = delete;

  // Every header byte 0, colour space gray, no description, no components.
  void Init() noexcept;
  // Reads and checks the header and the description from the stream's
  // current position, which must be the start of the profile; 0 or a
  // negative engine error code. The fields are valid only after 0.
  std::int32_t Read(DOCDRV::CStream& stream);
  // The major version (byte 8) from the first 132 bytes, nothing checked;
  // E_FILE_ERROR 286 when the stream is shorter.
  std::int32_t ReadVersion(DOCDRV::CStream& stream);
  void Free() noexcept;

  const std::uint8_t* Bytes() const noexcept { return m_Bytes; }
  std::uint32_t ProfileSize() const noexcept { return Word(0); }
  std::int32_t MajorVersion() const noexcept { return m_Bytes[8]; }
  std::uint32_t RenderingIntent() const noexcept { return Word(64); }
  std::uint32_t TagCount() const noexcept { return Word(128); }
  // The colour-space kind: 0 RGB, 1 CMYK, 2 gray, 5 Lab.
  std::int32_t ColorSpace() const noexcept { return m_ColorSpace; }
  std::int32_t ComponentCount() const noexcept { return m_ComponentCount; }
  // NUL-terminated, or null.
  const char* Description() const noexcept { return m_Description; }
  std::int32_t DescriptionLength() const noexcept { return m_DescriptionLength; }

 private:
  std::uint32_t Word(std::uint32_t offset) const noexcept;
  void ConvertFields() noexcept;
  std::int32_t ReadDescription(DOCDRV::CStream& stream);
  std::int32_t ReadLocalizedDescription(DOCDRV::CStream& stream, std::uint64_t tagOffset, std::uint64_t tagSize);

  std::uint8_t m_Bytes[kHeaderSize];
  std::int32_t m_ColorSpace;
  char* m_Description;
  std::int32_t m_DescriptionLength;
  std::int32_t m_ComponentCount;
};

} // namespace Tarvoni
