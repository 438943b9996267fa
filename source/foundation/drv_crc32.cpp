/*
 * Computes table-driven CRC-32 keys over raw bytes, integers and text. Every routine advances the
 * caller's running state and, save for an unknown variant, returns its complement, so calls can be
 * chained by passing on the state, not the returned key. The text routines share one template,
 * which filters characters before feeding them.
 */
#include "foundation/drv_crc32.h"

#include "foundation/drv_string.h"

namespace DOCDRV {

namespace {

struct TCRCTable {
  std::uint32_t t[256];
  TCRCTable() noexcept {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
  }
};
const TCRCTable kCRC;

inline void Feed(std::uint32_t& state, std::uint32_t byte) noexcept {
  state = kCRC.t[(state ^ byte) & 0xFF] ^ (state >> 8);
}

template <class T>
std::uint32_t FeedText(std::uint32_t& state, std::int32_t variant, const T* text) noexcept {
  if (variant < 0 || variant > 3) return state;
  bool skipSpaces = variant & 1, fold = variant & 2;
  for (const T* p = text; p && *p; ++p) {
    // The mask keeps a signed or wider unit from adding high bits; an 8-bit unit gets a zero high
    // byte.
    std::uint32_t c = static_cast<std::uint32_t>(*p) & (sizeof(T) == 1 ? 0xFF : 0xFFFF);
    if (skipSpaces && c == 0x20) continue;
    if (fold && c >= 'A' && c <= 'Z') c += 32;
    // High byte first: 'A' under variant 2 becomes 0x61 and feeds 00, then 61.
    Feed(state, c >> 8);
    Feed(state, c & 0xFF);
  }
  return ~state;
}

} // namespace

std::uint32_t CRC32Update(std::uint32_t& state, const void* bytes, std::uint32_t count) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::uint32_t i = 0; p && i < count; ++i) Feed(state, p[i]);
  return ~state;
}

std::uint32_t CRC32Int(std::uint32_t& state, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) Feed(state, (value >> (8 * i)) & 0xFF);
  return ~state;
}

std::uint32_t CRC32Str(std::uint32_t& state, std::int32_t variant, const char* text) noexcept {
  return FeedText(state, variant, reinterpret_cast<const unsigned char*>(text));
}

std::uint32_t CRC32StrW(std::uint32_t& state, std::int32_t variant, const std::uint16_t* text) noexcept {
  return FeedText(state, variant, text);
}

std::uint32_t CRC32Value(std::uint32_t& state, std::int32_t variant, const CString& value) noexcept {
  // An empty value passes null, which feeds nothing and yields the complement of the incoming
  // state.
  if (value.IsUnicode()) return CRC32StrW(state, variant, value.Length() ? value.Units() : nullptr);
  return CRC32Str(state, variant, value.Length() ? value.Bytes() : nullptr);
}

void CRC32Keys(std::uint32_t& state, std::uint32_t keys[4], const CString& value) noexcept {
  for (int v = 0; v < 4; ++v) {
    // Without this reset each key would continue the previous variant's run; the caller's state
    // ends as variant 3's.
    if (v > 0) state = 0xFFFFFFFFu;
    keys[v] = CRC32Value(state, v, value);
  }
}

} // namespace DOCDRV
