#pragma once

#include <cstdint>
#include <ctime>

// Scanning of PDF-like syntax straight from byte (and some UTF-16) buffers:
// white space, comments, names, strings, arrays, dictionaries, procedures,
// keywords, numbers, dates. Every function takes a position and an end
// pointer, never reads at or past the end, keeps no state and reports
// failure by its result (the unchanged position, 0, false or -1). Only
// ParsePDFString allocates.
namespace DOCDRV {

class CString;

// --- cursor skipping (cursor arguments are updated in place)
void SkipSpaces(const char*& cursor, const char* end) noexcept;
void SkipSpacesW(const std::uint16_t*& cursor, const std::uint16_t* end) noexcept;
void SkipComment(const char*& cursor, const char* end) noexcept;
const char* SkipSpacesAndComments(const char* cursor, const char* end) noexcept;
void SkipName(const char*& cursor, const char* end) noexcept;
void SkipNumber(const char*& cursor, const char* end) noexcept;
const char* SkipPDFString(const char* pos, const char* end) noexcept;
const char* SkipPDFArray(const char* pos, const char* end) noexcept;
const char* SkipPDFDict(const char* pos, const char* end) noexcept;
const char* SkipToClosing(const char* pos, const char* end) noexcept;
const char* SkipPDFToken(const char* pos, const char* end) noexcept;
const char* SkipKeyAndValue(const char* pos, const char* end) noexcept;
void SkipPDFValue(const char*& cursor, const char* end) noexcept;

// Reads the literal or hexadecimal string token at pos into a new malloc'd,
// terminated buffer (hex text is not decoded). Null for an empty string, a
// position not at "(" or "<", or no memory. length receives the bytes
// stored, hex 1 for a hex string and 0 for a literal, consumed the distance
// from the opening to the closing delimiter.
char* ParsePDFString(const char* pos, const char* end, std::uint32_t* length, int* hex,
                     std::uint32_t* consumed) noexcept;

// --- keywords
bool IsPDFKeyword(const char* keyword, const char* pos, const char* end) noexcept;
bool IsPDFKeywordNoCase(const char* keyword, const char* pos, const char* end) noexcept;
bool MatchToken(const char* keyword, const char*& cursor, const char* end) noexcept;
std::int32_t FindKeyword(const char* const* table, std::int32_t count, const char* pos, const char* end) noexcept;
std::int32_t FindKeywordNoCase(const char* const* table, std::int32_t count, const char* pos, const char* end) noexcept;
std::int32_t FindStrInList(const char* const* table, std::int32_t count, const char*& cursor, const char* end) noexcept;
// Searches the bytes before start (down to limit) for the keyword standing as
// a whole token, skipping bracketed groups; returns the position just after
// it, or null.
const char* FindTokenBackward(const char* keyword, const char* start, const char* limit) noexcept;

// --- numbers
std::uint32_t ParseDigits(const char* pos, const char* end, const char*& cursor, std::uint32_t& value) noexcept;
bool ParseUInt(const char* pos, const char* end, const char*& cursor, std::uint32_t& value) noexcept;
bool ParseInt(const char* pos, const char* end, const char*& cursor, std::int32_t& value) noexcept;
std::int32_t ParseIntPrefix(const char* pos, const char* end, const char*& cursor) noexcept;
std::uint32_t ParseHex(const char* pos, const char* end, const char*& cursor) noexcept;
std::uint32_t ParseOctalEscape(char firstDigit, const char* pos, const char* end, int& count) noexcept;
bool ParseFloat(const char* pos, const char* end, const char*& cursor, float& value) noexcept;
bool ParseDouble(const char* pos, const char* end, const char*& cursor, double& value) noexcept;
std::uint32_t ParseDigitsW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                           std::uint32_t& value) noexcept;
bool ParseUIntW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                std::uint32_t& value) noexcept;
bool ParseIntW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
               std::int32_t& value) noexcept;
bool ParseFloatW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                 float& value) noexcept;
double MakeDecimal(std::uint32_t integerPart, std::uint32_t fraction, std::uint32_t digits) noexcept;
// Hexadecimal text to bytes; output holds at least length / 2 + 1 bytes.
std::uint32_t HexToBin(const char* text, std::uint8_t* output, std::uint32_t length) noexcept;
// A PDF date "D:YYYYMMDDHHmmSS+HH'mm'" into a broken-down time and an
// offset in seconds east of UTC.
bool ParsePDFDate(const CString& date, std::tm* time, std::int32_t* offset) noexcept;

// --- numbers to text (the caller's buffer; the text is terminated)
std::uint32_t IntToStr(char* buffer, std::int32_t value) noexcept;
std::uint32_t IntToStrW(std::uint16_t* buffer, std::int32_t value) noexcept;
std::uint32_t AbsToStr(char* buffer, std::int32_t value) noexcept;
std::uint32_t UIntToStr(char* buffer, std::uint32_t value) noexcept;
// The fraction digits of 100000 + fraction (in units of 1e-5): "." and up
// to five digits without trailing zeros; nothing for a zero fraction.
char* FracDigitsToStr(char* buffer, std::int32_t scaled) noexcept;
std::uint32_t IntToHex(char* buffer, std::uint32_t value, int digits) noexcept;
std::uint32_t IntToHexLower(char* buffer, std::uint32_t value, int digits) noexcept;

// Reads bit fields, most significant bit first.
class CBitReader {
 public:
  CBitReader() noexcept = default;
  CBitReader(const std::uint8_t* data, std::uint32_t length) noexcept { Init(data, length); }
  void Init(const std::uint8_t* data, std::uint32_t length) noexcept {
    m_Buffer = 0;
    m_BitsLeft = 0;
    m_End = data ? data + length : nullptr;
    m_Cursor = data;
  }
  // The next n bits (n up to 32); false when the data ends first.
  bool Read(int n, std::uint32_t& value) noexcept;
  // Skips the rest of a partly read byte: the next value starts on a byte.
  void AlignToByte() noexcept { m_BitsLeft = 0; }

 private:
  std::uint32_t m_Buffer{0};
  std::int32_t m_BitsLeft{0};
  const std::uint8_t* m_End{nullptr};
  const std::uint8_t* m_Cursor{nullptr};
};

} // namespace DOCDRV
