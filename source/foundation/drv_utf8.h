#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace DOCDRV {

// Bytes of a code point in the classic 1 to 6 byte UTF-8 scheme; 0 for code
// points of 0x80000000 and above.
std::uint32_t UTF8CharLength(std::uint32_t codePoint);
// Writes the UTF-8 bytes of a code point; returns their count (0, with
// nothing written, for code points without a form).
std::uint32_t UTF8EncodeChar(std::uint8_t* out, std::uint32_t codePoint);
// UTF-16 text up to its terminator as UTF-8 into out, at most limit bytes: a
// character that would not fit ends the conversion. Surrogate pairs become
// one code point. Returns the bytes written (no terminator).
std::uint32_t UTF16ToUTF8Limited(const std::uint16_t* text, std::uint8_t* out, std::uint32_t limit);
// UTF-16 text as a UTF-8 string: surrogate pairs become one code point, a
// lone surrogate becomes U+FFFD so the result is always valid UTF-8 (file
// names and dictionary keys are made from it).
std::string UTF16ToUTF8String(const std::uint16_t* units, std::size_t count);
// The same for text up to its terminator; null gives an empty string.
std::string UTF16ToUTF8String(const std::uint16_t* text);

} // namespace DOCDRV
