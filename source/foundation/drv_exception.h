#pragma once

#include <cstdint>

namespace DOCDRV {

// Engine error categories. An engine error code is the negated value of one
// category bit ORed with a message number, so every error code is negative.
enum TErrCategory : std::uint32_t {
  E_WARNING = 0x02000000,
  E_SYNTAX_ERROR = 0x04000000,
  E_VALUE_ERROR = 0x08000000,
  E_FONT_ERROR = 0x10000000,
  E_FATAL_ERROR = 0x20000000,
  E_FILE_ERROR = 0x40000000,
};

constexpr std::int32_t MakeErrCode(std::uint32_t category, std::uint32_t number) {
  return static_cast<std::int32_t>(0u - (category | number));
}
constexpr std::uint32_t ErrCategory(std::int32_t code) {
  return (0u - static_cast<std::uint32_t>(code)) & 0x7F000000u;
}
constexpr std::uint32_t ErrNumber(std::int32_t code) {
  return (0u - static_cast<std::uint32_t>(code)) & 0x00FFFFFFu;
}

// Frequently used codes.
constexpr std::int32_t E_OUT_OF_MEMORY = MakeErrCode(E_FATAL_ERROR, 113);   // "Out of memory!"
constexpr std::int32_t E_UNKNOWN_ERROR = MakeErrCode(E_FATAL_ERROR, 105);   // "Unknown error!"

static_assert(static_cast<std::uint32_t>(E_OUT_OF_MEMORY) == 0xDFFFFF8Fu, "error code layout");
static_assert(static_cast<std::uint32_t>(MakeErrCode(E_FILE_ERROR, 162)) == 0xBFFFFF5Eu,
              "error code layout");

// The engine exception: carries one engine error code out of the engine's
// parts to the operation that reports it.
class CDrvException {
 public:
  explicit CDrvException(std::int32_t code) noexcept : m_Code(code) {}
  std::int32_t Code() const noexcept { return m_Code; }

 private:
  std::int32_t m_Code;
};

// Throws a negative result as an engine exception, passes others through.
inline std::int32_t ThrowIfError(std::int32_t result) {
  if (result < 0) throw CDrvException(result);
  return result;
}

} // namespace DOCDRV
