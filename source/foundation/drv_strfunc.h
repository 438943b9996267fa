#pragma once

#include <cstdint>

// Free functions on plain zero-terminated and counted text. Comparisons
// return -1, 0 or 1; case folding is ASCII only; a null text ranks below
// every other text and equals only null.
namespace DOCDRV {

// Length in code units of a zero-terminated text; a null text is empty.
std::uint32_t TextLength(const char* text) noexcept;
std::uint32_t TextLength(const std::uint16_t* text) noexcept;
inline bool IsEmptyText(const char* text) noexcept { return !text || !*text; }
inline bool IsEmptyText(const std::uint16_t* text) noexcept { return !text || !*text; }

int StrComp(const char* a, const char* b) noexcept;
int StrCompWA(const std::uint16_t* a, const char* b) noexcept;
int StrCompW(const std::uint16_t* a, const std::uint16_t* b) noexcept;
int StrICompA(const char* a, const char* b) noexcept;
int StrICompAW(const char* a, const std::uint16_t* b) noexcept;
int StrICompW(const std::uint16_t* a, const std::uint16_t* b) noexcept;
// As StrICompA, passing over spaces while both texts have characters left.
int StrICompNoSpaces(const char* a, const char* b) noexcept;
// A shorter first operand ranks after a longer one; equal lengths compare
// byte by byte.
int MemCompLen(const void* a, std::uint32_t lenA, const void* b, std::uint32_t lenB) noexcept;
// Sort comparator on the first signed 32-bit word of two items (wrapping
// difference, as the CMap writer's sort expects).
int CompareInt32(const void* a, const void* b) noexcept;

bool MemEqualLen(const void* a, std::uint32_t lenA, const void* b, std::uint32_t lenB) noexcept;
bool MemEqual(const void* a, const void* b, std::uint32_t n) noexcept;
bool MemEqualN(const void* a, const void* b, std::uint32_t n) noexcept;

// Index of the entry equal to text, searched from both ends at once
// (entry i, then entry count - 1 - i); -1 when absent.
std::int32_t FindStr(const char* const* table, std::int32_t count, const char* text) noexcept;

// Duplicates n bytes (or units) into a new malloc'd, terminated buffer.
// *out is null and the result 0 for n = 0, no source or no memory.
std::uint32_t DupBytes(const char* src, char** out, std::uint32_t n) noexcept;
std::uint32_t DupBytesN(const std::uint8_t* src, std::uint8_t** out, std::uint32_t n) noexcept;
std::uint32_t DupWChars(const std::uint16_t* src, std::uint16_t** out, std::uint32_t n) noexcept;
// Copy of a C string with one spare byte; null for null or no memory.
char* StrDup(const char* text) noexcept;

// UTF-16 to a new WinAnsi C string ("?" for characters it lacks); null for
// n = 0, no source or no memory.
char* UnicodeToAnsi(const std::uint16_t* units, std::uint32_t n) noexcept;
// n units into dest (n + 1 bytes) through a 256-entry code-point table:
// units below 0x80 are their byte, others the index of their table entry in
// 128-255, byte 0 when absent; a unit 0 becomes "?".
void UnicodeToAnsiWithTable(const std::uint16_t* units, std::uint32_t n, char* dest,
                            const std::uint16_t* table) noexcept;

// 1-based position of the first right-to-left letter or directional control,
// -1 when there is none.
std::int32_t FindRTLChar(const std::uint16_t* text) noexcept;

// The extension of a file name (after the last "."), or null.
const char* FindFileExt(const char* name, std::uint32_t length) noexcept;
const std::uint16_t* FindFileExtW(const std::uint16_t* name, std::uint32_t length) noexcept;
// directory + "/" + file into dest (size bytes); returns the length, or 0
// (with an empty dest) when it does not fit.
std::uint32_t JoinPath(const char* directory, const char* file, char* dest, std::uint32_t size) noexcept;

} // namespace DOCDRV
