#pragma once

#include <cstdint>

namespace DOCDRV {

// One row of a sorted code-point-to-byte table.
struct TUnicodeToByte {
  std::uint16_t Unicode;
  std::uint8_t Byte;
};

constexpr int kUnicodeToWinAnsiCount = 123;

// PDFDocEncoding to UTF-16 (0x7F and 0x9F have no character and give 0).
extern const std::uint16_t PDFDocToUnicode[256];
// WinAnsiEncoding (code page 1252) to UTF-16; its five undefined codes and
// 0x7F give the bullet U+2022.
extern const std::uint16_t WinAnsiToUnicode[256];
// Code points from U+0020 up that WinAnsiEncoding holds, sorted by code point.
extern const TUnicodeToByte UnicodeToWinAnsi[kUnicodeToWinAnsiCount];
// Byte translations between the two 8-bit encodings.
extern const std::uint8_t WinAnsiToPDFDoc[256];
extern const std::uint8_t PDFDocToWinAnsi[256];

// Binary search in UnicodeToWinAnsi: the byte, or -1 when the code point has
// no WinAnsi byte.
inline int FindWinAnsiByte(std::uint32_t unicode) noexcept {
  int low = 0, high = kUnicodeToWinAnsiCount - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    std::uint32_t u = UnicodeToWinAnsi[mid].Unicode;
    if (u == unicode) return UnicodeToWinAnsi[mid].Byte;
    if (u < unicode) low = mid + 1; else high = mid - 1;
  }
  return -1;
}

// The WinAnsi byte of a UTF-16 unit: itself below 0x80, the table's byte, or
// '?' for a character WinAnsiEncoding lacks.
inline std::uint8_t UnicodeToWinAnsiByte(std::uint32_t unicode) noexcept {
  if (unicode < 0x80) return static_cast<std::uint8_t>(unicode);
  int b = FindWinAnsiByte(unicode);
  return b < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(b);
}

} // namespace DOCDRV
